#pragma once

class QComboBox;

namespace vellomark::ui {

// Makes a screen reader name the pop-up button `popup` after what it sets (its accessible
// name: "Sort", "Reminder frequency") and read the chosen option as its value, and as its
// description when it has none of its own. Without it, Qt on Linux reads the chosen option as
// the button's name. Call before the pop-up is first shown (in its owner's constructor).
void namePopupByWhatItSets(QComboBox* popup);

// The open list of `popup` and the window that holds it, named after the box.
void namePopupList(QComboBox* popup);

// Puts the list of `popup` in order while it is closed: no row has the keyboard on it, and the
// row of the option shown is the selected one. Does nothing while the list is open.
void settleClosedPopupList(QComboBox* popup);

} // namespace vellomark::ui
