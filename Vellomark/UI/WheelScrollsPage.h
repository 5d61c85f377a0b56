#pragma once

class QWidget;

namespace vellomark::ui {

// Makes a control that chooses a value (pop-up button, combo box, segmented control, stepper,
// date or time field) take the mouse wheel only while it has the keyboard focus. Without the
// focus a wheel over it changes nothing and goes on to what holds it, so the page under the
// pointer scrolls; nor does the wheel give the control the focus. Calling it again on the
// same control does nothing.
void wheelScrollsPage(QWidget* control);

// Whether wheelScrollsPage() was applied to `control`.
bool wheelScrollsPageApplied(const QWidget* control);

} // namespace vellomark::ui
