#pragma once

class QComboBox;

namespace vellomark::ui {

// Makes a screen reader name the pop-up button `popup` after what it sets (its accessible
// name: "Sort", "Reminder frequency") and read the chosen option as its value, and as its
// description when it has none of its own. Without it, Qt on Linux reads the chosen option as
// the button's name. Call before the pop-up is first shown (in its owner's constructor).
void namePopupByWhatItSets(QComboBox* popup);

} // namespace vellomark::ui
