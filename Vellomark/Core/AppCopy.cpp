#include "Core/AppCopy.h"

#include <QLocale>

namespace vellomark {

namespace {

QString number(qint64 value)
{
    return QString::number(value);
}

} // namespace

QString AppCopy::shortcutAlreadyInUse(const QString& shortcut) const
{
    return isChinese()
               ? QStringLiteral(u"快捷键“") + shortcut + QStringLiteral(u"”已被其他应用或系统快捷键占用。")
               : shortcut + QStringLiteral(" is already used by another app or system shortcut.");
}

QString AppCopy::openDoneSummary(int open, int done) const
{
    return isChinese()
               ? number(open) + QStringLiteral(u" 个未完成，") + number(done) + QStringLiteral(u" 个已完成")
               : number(open) + QStringLiteral(" open, ") + number(done) + QStringLiteral(" done");
}

QString AppCopy::copiedTasks(int count) const
{
    return isChinese() ? QStringLiteral(u"已复制 ") + number(count) + QStringLiteral(u" 个任务。")
                       : QStringLiteral("Copied ") + number(count) + QStringLiteral(" tasks.");
}

QString AppCopy::calendarImported(int count) const
{
    return isChinese()
               ? QStringLiteral(u"已导入 ") + number(count) + QStringLiteral(u" 条本机日历任务。")
               : QStringLiteral("Imported ") + number(count) + QStringLiteral(" local calendar tasks.");
}

QString AppCopy::aiExtractionTextTooLong(int max) const
{
    return isChinese() ? QStringLiteral(u"文本超过 AI 提取上限。请控制在 ") + number(max) +
                             QStringLiteral(u" 字以内，或用本地文本确认任务。")
                       : QStringLiteral("Text is too long for AI extraction. Keep it under ") + number(max) +
                             QStringLiteral(" characters, or review it locally as a task.");
}

QString AppCopy::sortedBy(const QString& name) const
{
    return isChinese() ? QStringLiteral(u"已切换为") + name + QStringLiteral(u"。")
                       : QStringLiteral("Sorted ") + name + QStringLiteral(".");
}

QString AppCopy::snoozedTask(const QString& title) const
{
    return isChinese() ? QStringLiteral(u"已将 ") + title + QStringLiteral(u" 稍后 10 分钟提醒。")
                       : QStringLiteral("Snoozed ") + title + QStringLiteral(" for 10 minutes.");
}

QString AppCopy::taskListTitle(const QString& tab) const
{
    return isChinese() ? QStringLiteral(u"全部任务（") + tab + QStringLiteral(u"）")
                       : QStringLiteral("All Tasks (") + tab + QStringLiteral(")");
}

QString AppCopy::lastFetchAt(const QDateTime& date) const
{
    const QLocale locale(isChinese() ? QStringLiteral("zh_CN") : QStringLiteral("en_US"));
    const QString time = locale.toString(date.toLocalTime(), QStringLiteral("HH:mm"));
    return pick("Last fetch ", "上次获取 ") + time;
}

QString AppCopy::demoFlightSkipped(ReminderSkipReason reason) const
{
    switch (reason) {
    case ReminderSkipReason::Muted:
        return pick("Flight reminders are muted.", "飞行提醒已关闭。");
    case ReminderSkipReason::ConservativePause:
        return pick("Flight reminders paused during meetings or mirrored display.",
                    "会议或镜像投屏时会暂停飞行提醒。");
    case ReminderSkipReason::RateLimited:
        return pick("Flight reminders are rate-limited for now.", "飞行提醒暂时触发过于频繁。");
    case ReminderSkipReason::UnsupportedTrigger:
        return pick("This action does not trigger a flight reminder.", "这个操作不会触发飞行提醒。");
    }
    return {};
}

QString AppCopy::localStoreSavingProblem(LocalStoreSavingProblem problem) const
{
    switch (problem) {
    case LocalStoreSavingProblem::None:
        return {};
    case LocalStoreSavingProblem::WriteFailed:
        return pick("Tasks are not being saved. Vellomark keeps your changes and tries again with the next "
                    "change.",
                    "任务目前无法保存。Vellomark 会保留你的更改，并在下次更改时重试。");
    case LocalStoreSavingProblem::NewerVersion:
        return pick("Your tasks were saved by a newer version of Vellomark. They are shown read-only; "
                    "changes are not saved.",
                    "你的任务由更新版本的 Vellomark 保存，当前只读显示，更改不会被保存。");
    }
    return {};
}

} // namespace vellomark
