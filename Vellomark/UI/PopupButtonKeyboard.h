#pragma once

class QComboBox;

namespace vellomark::ui {

// Lets Space in the open list of the pop-up button `popup` choose the row the keyboard is on,
// as Return does: a pop-up button chooses with either key. Call once, in the owner's constructor.
void chooseWithSpaceInList(QComboBox* popup);

} // namespace vellomark::ui
