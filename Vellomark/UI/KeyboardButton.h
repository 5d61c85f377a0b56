#pragma once

#include "UI/FocusRing.h"

class QAbstractButton;

namespace vellomark::ui {

// Makes a painted button a keyboard control: Tab reaches it (a click still leaves the focus
// where it was), Space and Return or Enter press it, and it shows the application's focus ring
// of `shape` while the keyboard brought the focus there.
void makeKeyboardButton(QAbstractButton* button, const RingShape& shape);

// Lets a keyboard button take input, or not. A button that stops taking input while its
// window's keyboard focus is on it (active window or not) keeps the focus: it takes no click or
// key, Tab passes it by, and it looks and reads unavailable. Qt would hand a disabled view's
// focus to the next control, where a repeated Space acts on something else. Once the focus
// leaves it, it is disabled as usual.
void setButtonAvailable(QAbstractButton* button, bool available);
// Whether the button takes clicks and keys now.
bool isButtonAvailable(const QAbstractButton* button);

} // namespace vellomark::ui
