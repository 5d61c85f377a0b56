#pragma once

#include "FriendReminders/Service/FriendReminderModels.h"

#include <QString>

namespace vellomark {

// The composer's message limit, counted in characters as the user sees them (an emoji or a
// Chinese character is one). Typing is never blocked; past the limit the counter turns red
// and the send button is disabled.
struct FriendReminderComposerLimits {
    static constexpr qsizetype kMaxMessageLength = kFriendMessageMaxLength;

    static qsizetype messageLength(const QString& message);
    static bool isOverLimit(const QString& message);
    // "<n> / 160", the same in both languages.
    static QString counterText(const QString& message);
};

} // namespace vellomark
