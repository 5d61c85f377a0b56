#pragma once

#include "UI/FocusRing.h"

class QAbstractButton;

namespace vellomark::ui {

// Makes a painted button a keyboard control: Tab reaches it (a click still leaves the focus
// where it was), Space and Return or Enter press it, and it shows the application's focus ring
// of `shape` while the keyboard brought the focus there.
void makeKeyboardButton(QAbstractButton* button, const RingShape& shape);

} // namespace vellomark::ui
