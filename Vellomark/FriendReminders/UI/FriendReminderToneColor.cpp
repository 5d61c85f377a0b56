/*
 * Maps a tone to a RootTheme colour; secondaryText leaves the switch and shares the final return,
 * so a value outside the cases gets that colour too.
 */
#include "FriendReminders/UI/FriendReminderToneColor.h"

#include "UI/RootTheme.h"

namespace vellomark {

const QColor& friendToneColor(FriendReminderTone tone)
{
    switch (tone) {
    case FriendReminderTone::accent:
        return RootTheme::accent();
    case FriendReminderTone::warning:
        return RootTheme::warning();
    case FriendReminderTone::success:
        return RootTheme::success();
    case FriendReminderTone::secondaryText:
        break;
    }
    return RootTheme::secondaryText();
}

} // namespace vellomark
