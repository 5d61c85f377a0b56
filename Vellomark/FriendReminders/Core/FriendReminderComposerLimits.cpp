/*
 * Measures a message for the composer; the limit test and the counter both use messageLength, so
 * they agree on any text.
 */
#include "FriendReminders/Core/FriendReminderComposerLimits.h"

#include "Core/TextMetrics.h"

namespace vellomark {

qsizetype FriendReminderComposerLimits::messageLength(const QString& message)
{
    return graphemeCount(message);
}

bool FriendReminderComposerLimits::isOverLimit(const QString& message)
{
    // A message of exactly the limit still passes.
    return messageLength(message) > kMaxMessageLength;
}

QString FriendReminderComposerLimits::counterText(const QString& message)
{
    return QStringLiteral("%1 / %2").arg(messageLength(message)).arg(kMaxMessageLength);
}

} // namespace vellomark
