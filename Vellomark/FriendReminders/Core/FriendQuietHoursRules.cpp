/*
 * Builds the quiet-hours line from the settings and checks the two times typed in the editor.
 * check() trims both, tests each with isValidTime and returns either the pair or a message, not
 * both. Equal times pass the check, and summary() then shows them as off.
 */
#include "FriendReminders/Core/FriendQuietHoursRules.h"

#include "Core/TextMetrics.h"

#include <QRegularExpression>

namespace vellomark {

QString FriendQuietHoursRules::summary(const FriendReminderSettings& settings, const AppCopy& copy)
{
    // Each end falls back on its own: a start of 23:00 with no end reads "23:00 - 08:00".
    const QString start = settings.quietStartLocalTime.value_or(kDefaultStart);
    const QString end = settings.quietEndLocalTime.value_or(kDefaultEnd);
    if (start == end) {
        return copy.pick("Off \u00b7 Receive reminders anytime", "未启用 \u00b7 全天接收提醒");
    }
    return start + QStringLiteral(" - ") + end + QStringLiteral(" \u00b7 ") +
           copy.pick("No reminders", "不接收提醒");
}

bool FriendQuietHoursRules::isValidTime(const QString& text)
{
    // ASCII digits only, and the whole text: "$" alone would also accept a final line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([01][0-9]|2[0-3]):[0-5][0-9]")));
    // The static pattern is built once and reused; 09:30 matches, 9:30 and 24:00 do not.
    return pattern.match(text).hasMatch();
}

FriendQuietHoursRules::SaveResult FriendQuietHoursRules::check(const QString& start, const QString& end,
                                                               const AppCopy& copy)
{
    const QString trimmedStart = trimmedText(start);
    const QString trimmedEnd = trimmedText(end);
    if (!isValidTime(trimmedStart) || !isValidTime(trimmedEnd)) {
        return {std::nullopt, copy.pick("Enter time as HH:mm, between 00:00 and 23:59.",
                                        "请输入 HH:mm 格式，范围为 00:00 到 23:59。")};
    }
    return {std::make_pair(trimmedStart, trimmedEnd), std::nullopt};
}

} // namespace vellomark
