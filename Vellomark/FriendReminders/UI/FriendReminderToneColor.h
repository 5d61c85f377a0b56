#pragma once

#include "FriendReminders/Core/FriendReminderTone.h"

#include <QColor>

namespace vellomark {

// The main window's colour of a friend-page tone.
const QColor& friendToneColor(FriendReminderTone tone);

} // namespace vellomark
