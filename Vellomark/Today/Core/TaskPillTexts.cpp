/*
 * Turns task sources, agent runs and due times into the short texts of the Today list. The
 * functions keep no state: language and current time come in as arguments, and agentRunLabel
 * combines outcomeWord and elapsedText depending on whether the run has ended.
 */
#include "Today/Core/TaskPillTexts.h"

#include "Core/InterfaceLocale.h"

#include <QLocale>

#include <cmath>

namespace vellomark::TaskPillTexts {

QString sourceLabel(TodoTaskSource source, const AppCopy& copy)
{
    switch (source) {
    case TodoTaskSource::Manual:
        return copy.pick("Self-created", "自建");
    case TodoTaskSource::LocalCalendar:
        return copy.pick("Local Calendar", "本机日历");
    case TodoTaskSource::FriendReminder:
        return copy.pick("Friend Reminder", "好友提醒");
    case TodoTaskSource::CodeAgent:
        break;
    }
    return QStringLiteral("Agent");
}

QString outcomeWord(AgentRunOutcome outcome, const AppCopy& copy)
{
    switch (outcome) {
    case AgentRunOutcome::Completed:
        return copy.pick("Completed", "已完成");
    case AgentRunOutcome::Failed:
        return copy.pick("Failed", "失败");
    case AgentRunOutcome::Cancelled:
        return copy.pick("Cancelled", "已取消");
    case AgentRunOutcome::Lost:
        break;
    }
    return copy.pick("Lost", "已失联");
}

QString elapsedText(double seconds)
{
    // The finite test is needed besides the sign test: NaN compares false with everything, so it
    // would otherwise fall through to the hours branch.
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    // Written from the truncated double, so no value can overflow an integer conversion.
    const auto whole = [](double value) { return QString::number(std::trunc(value), 'f', 0); };
    if (seconds < 60) {
        return whole(seconds) + QLatin1Char('s');
    }
    if (seconds < 3600) {
        return whole(seconds / 60) + QLatin1Char('m');
    }
    // Values are cut, not rounded: 59.9 gives "59s", 3599 gives "59m" and 7199 gives "1h". Hours
    // have no upper limit, so two days read "48h".
    return whole(seconds / 3600) + QLatin1Char('h');
}

QString agentRunLabel(const AgentRun& run, const QDateTime& now, const AppCopy& copy)
{
    const QString name = displayName(run.provider);
    const QString separator = QStringLiteral(" \u00B7 ");
    if (run.state == AgentRunState::Terminal) {
        return run.outcome ? name + separator + outcomeWord(*run.outcome, copy) : name;
    }
    // An invalid start or current time counts as no time elapsed, and a start later than now gives
    // a negative value that elapsedText turns into "0s".
    const double elapsed = run.startedAt.isValid() && now.isValid()
                               ? static_cast<double>(run.startedAt.msecsTo(now)) / 1000.0
                               : 0.0;
    return name + separator + elapsedText(elapsed);
}

QString dueText(const QDateTime& dueAt, TodoTaskDeadlineState state, const AppCopy& copy,
                const QDateTime& currentDate)
{
    const QLocale locale = interfaceLocale(copy.language);
    const QDateTime local = dueAt.toLocalTime();
    const QString time = timeOfDayText(dueAt, copy.language);
    // Tested before the days, so an overdue task due earlier today reads "Overdue", not "Today".
    if (state == TodoTaskDeadlineState::Overdue) {
        return copy.pick("Overdue", "已逾期") + QLatin1Char(' ') + time;
    }
    const QDate today = currentDate.toLocalTime().date();
    if (local.date() == today) {
        return copy.pick("Today", "今天") + QLatin1Char(' ') + time;
    }
    if (local.date() == today.addDays(1)) {
        return copy.pick("Tomorrow", "明天") + QLatin1Char(' ') + time;
    }
    return locale.toString(local, QStringLiteral("M/d HH:mm"));
}

} // namespace vellomark::TaskPillTexts
