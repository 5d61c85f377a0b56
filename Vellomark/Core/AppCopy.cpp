/*
 * Builds the interface messages that carry values or explain a problem, in English or Simplified
 * Chinese. The language held by the AppCopy object decides the wording, through isChinese where a
 * value sits inside the sentence and through pick where the text is fixed. The methods are const
 * and only return text, so showing it is up to the caller. Messages about problems switch on a
 * reason and give it its own sentence, with advice where the user can act. dataFolderProblem and
 * settingsNotKept both take the cause of a failed write from writeRefusal, so an edit there
 * changes both messages.
 */
#include "Core/AppCopy.h"

#include <QLocale>

namespace vellomark {

namespace {

// Widens an int without loss and formats it with QString::number, which ignores the locale: 12000
// comes out as "12000" in both languages.
QString number(qint64 value)
{
    return QString::number(value);
}

} // namespace

QString AppCopy::shortcutAlreadyInUse(const QString& shortcut) const
{
    // Each language has its own whole sentence because the shortcut stands in a different place:
    // inside quotation marks in Chinese, at the very start in English.
    return isChinese()
               ? QStringLiteral(u"快捷键“") + shortcut + QStringLiteral(u"”已被其他应用或系统快捷键占用。")
               : shortcut + QStringLiteral(" is already used by another app or system shortcut.");
}

QString AppCopy::openDoneSummary(int open, int done) const
{
    // With open 3 and done 12 the English text is "3 open, 12 done". The spaces belong to the
    // literals, since number adds none.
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
    // The limit comes from the caller, so the message follows whatever limit was applied: 4000
    // gives "Keep it under 4000 characters".
    return isChinese() ? QStringLiteral(u"文本超过 AI 提取上限。请控制在 ") + number(max) +
                             QStringLiteral(u" 字以内，或用本地文本确认任务。")
                       : QStringLiteral("Text is too long for AI extraction. Keep it under ") + number(max) +
                             QStringLiteral(" characters, or review it locally as a task.");
}

QString AppCopy::sortedBy(const QString& name) const
{
    // The name goes in as it is, so it must already be in this object's language. In English it
    // directly follows "Sorted ", so it has to bring its own preposition: "by due date" gives
    // "Sorted by due date."
    return isChinese() ? QStringLiteral(u"已切换为") + name + QStringLiteral(u"。")
                       : QStringLiteral("Sorted ") + name + QStringLiteral(".");
}

QString AppCopy::snoozedTask(const QString& title) const
{
    // The ten minutes are part of both texts, not an argument. A different snooze length needs
    // both sentences changed, or the message will state the wrong delay.
    return isChinese() ? QStringLiteral(u"已将 ") + title + QStringLiteral(u" 稍后 10 分钟提醒。")
                       : QStringLiteral("Snoozed ") + title + QStringLiteral(" for 10 minutes.");
}

QString AppCopy::taskListTitle(const QString& tab) const
{
    // Chinese uses full-width brackets, which need no space before them; the English literal has
    // the space and ASCII brackets.
    return isChinese() ? QStringLiteral(u"全部任务（") + tab + QStringLiteral(u"）")
                       : QStringLiteral("All Tasks (") + tab + QStringLiteral(")");
}

QString AppCopy::lastFetchAt(const QDateTime& date) const
{
    // The locale follows the interface language, not the system's. The conversion to local time
    // must come before formatting: 13:05 UTC on a machine at UTC+8 shows as 21:05.
    const QLocale locale(isChinese() ? QStringLiteral("zh_CN") : QStringLiteral("en_US"));
    const QString time = locale.toString(date.toLocalTime(), QStringLiteral("HH:mm"));
    // Both prefixes end in a space, so the time is appended directly, as in "Last fetch 21:05".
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
    // Reached by a reason that has no case above. Without a default label, compilers that check
    // enum switches can warn when a new reason is added without a text.
    return {};
}

QString AppCopy::localStoreSavingProblem(LocalStoreSavingProblem problem, const QString& file) const
{
    switch (problem) {
    case LocalStoreSavingProblem::None:
        return {};
    case LocalStoreSavingProblem::WriteFailed:
        // The file is not named in this text or the next one, as neither asks the user to do
        // anything to it; a caller may leave the argument out for them.
        return pick("Tasks are not being saved. Vellomark keeps your changes and tries again with the next "
                    "change.",
                    "任务目前无法保存。Vellomark 会保留你的更改，并在下次更改时重试。");
    case LocalStoreSavingProblem::NewerVersion:
        return pick("Your tasks were saved by a newer version of Vellomark. They are shown read-only; "
                    "changes are not saved.",
                    "你的任务由更新版本的 Vellomark 保存，当前只读显示，更改不会被保存。");
    case LocalStoreSavingProblem::NotAPlainFile:
        // This case does need the file argument. With the default empty string the sentence would
        // have a gap where the user should read which file to replace.
        return isChinese()
                   ? QStringLiteral(u"任务不会被保存：数据库 ") + file +
                         QStringLiteral(u" 是符号链接或不是普通文件，Vellomark 不会使用它，也不会改动它。"
                                        u"请将其换成普通文件（或删除它），然后重新启动 Vellomark。")
                   : QStringLiteral("Tasks are not being saved: the database ") + file +
                         QStringLiteral(
                             " is a symbolic link or not a plain file, so Vellomark does not use it "
                             "and leaves it as it is. Put a plain file in its place (or remove it), "
                             "then start Vellomark again.");
    }
    // An unhandled value gives the same empty text as None, so a problem added without a case
    // would look to the caller like no problem at all.
    return {};
}

QString AppCopy::agentHookProblem(const AgentHookProblem& problem) const
{
    using Reason = AgentHookProblem::Reason;
    // A reference into the caller's report, valid for the length of this call; the returned text
    // holds its own characters.
    const QString& path = problem.path;
    switch (problem.reason) {
    case Reason::HelperMissing:
        // Here path is the place where the helper was expected. In the cases below it is the
        // location that could not be changed or that still holds an entry.
        return isChinese() ? QStringLiteral(u"找不到 Vellomark Agent Hook 辅助程序（") + path +
                                 QStringLiteral(u"），请重新安装 Vellomark。")
                           : QStringLiteral("The Vellomark Agent Hook helper is missing at ") + path +
                                 QStringLiteral("; reinstall Vellomark.");
    case Reason::NotValidJson:
        return isChinese()
                   ? path + QStringLiteral(u" 不是有效的 JSON，Vellomark 未做改动。请修正该文件后重试。")
                   : path + QStringLiteral(" is not valid JSON, so Vellomark left it unchanged. Fix the "
                                           "file, then try again.");
    case Reason::IncompatibleValue:
        // The only reason that reads problem.key, so a report with this reason has to fill in both
        // the path and the key.
        return isChinese()
                   ? path + QStringLiteral(u" 中的 ") + problem.key +
                         QStringLiteral(u" 值无法容纳 Hook，Vellomark 未做改动。")
                   : path + QStringLiteral(" has a ") + problem.key +
                         QStringLiteral(" value that cannot hold hooks, so Vellomark left it unchanged.");
    // Kept apart from PermissionDenied because the advice differs: here the user can add write
    // permission, while that text only reports that the system refused.
    case Reason::ReadOnly:
        return isChinese()
                   ? path + QStringLiteral(
                                u" 是只读文件，Vellomark 未做改动。请先为自己开启它的写权限，再重试。")
                   : path + QStringLiteral(" is read-only, so Vellomark left it unchanged. Give "
                                           "yourself write permission on it, then try again.");
    case Reason::NotOwned:
        return isChinese()
                   ? path + QStringLiteral(u" 属于其他用户，Vellomark 未做改动。")
                   : path + QStringLiteral(" belongs to another user, so Vellomark left it unchanged.");
    case Reason::BrokenLink:
        return isChinese()
                   ? path + QStringLiteral(u" 所经过的链接指向不存在的文件夹（或链接循环），Vellomark "
                                           u"未在那里创建任何内容。")
                   : path + QStringLiteral(" goes through a link to a missing folder (or a loop of "
                                           "links), so Vellomark created nothing there.");
    case Reason::DiskFull:
        return isChinese()
                   ? path + QStringLiteral(u" 所在的磁盘已满，该文件未做改动。请释放空间后重试。")
                   : QStringLiteral("The disk holding ") + path +
                         QStringLiteral(" is full; the file was left unchanged. Free some space, then "
                                        "try again.");
    case Reason::PermissionDenied:
        return isChinese() ? QStringLiteral(u"系统不允许 Vellomark 写入 ") + path +
                                 QStringLiteral(u"，该文件未做改动。")
                           : QStringLiteral("The system does not let Vellomark write ") + path +
                                 QStringLiteral("; it was left unchanged.");
    case Reason::WriteFailed:
        return isChinese() ? QStringLiteral(u"Vellomark 无法写入 ") + path +
                                 QStringLiteral(u"，该文件未做改动。请重试。")
                           : QStringLiteral("Vellomark could not write ") + path +
                                 QStringLiteral("; it was left unchanged. Try again.");
    // JSON's grammar permits a repeated key, so such a file can parse and is not covered by
    // NotValidJson; the user needs to be told what to remove.
    case Reason::DuplicateKeys:
        return isChinese()
                   ? path + QStringLiteral(u" 的同一对象中有重复的键，Agent 只会读取其中一个，因此 Vellomark "
                                           u"未做改动。请删除重复的键后重试。")
                   : path + QStringLiteral(" repeats a key within one object; the agent reads only one of "
                                           "them, so Vellomark left it unchanged. Remove the repeated key, "
                                           "then try again.");
    case Reason::NotRegularFile:
        return isChinese()
                   ? path + QStringLiteral(u" 不是普通文件（而是文件夹、管道或设备），Vellomark 未做改动。")
                   : path + QStringLiteral(" is not a regular file (a folder, a pipe or a device), so "
                                           "Vellomark left it unchanged.");
    case Reason::TooLarge:
        // The call to arg binds tighter than +, so it fills %1 in the literal alone before the
        // path is joined. Applied to the whole text, it would also replace a "%1" occurring in the
        // path. The number comes from the shared constant, so the message follows a changed limit.
        return isChinese()
                   ? path + QStringLiteral(u" 超过 %1 MB，Vellomark 不读取也不改动它。")
                                .arg(AgentHookProblem::kMaximumConfigurationMegabytes)
                   : path +
                         QStringLiteral(" is larger than %1 MB, so Vellomark neither reads nor changes it.")
                             .arg(AgentHookProblem::kMaximumConfigurationMegabytes);
    case Reason::EditedEntryKept:
        // Unlike the other reasons, this one describes a removal that was left partly done: the
        // helper stays because an entry still runs it, and the user finishes by deleting that
        // entry.
        return isChinese()
                   ? path + QStringLiteral(
                                u" 中有一个你改过的条目仍在运行 Vellomark 辅助程序，因此保留了该程序。"
                                u"删除这个条目即可完成卸载。")
                   : QStringLiteral("An entry you changed in ") + path +
                         QStringLiteral(" still runs the Vellomark helper, so the helper was kept. Remove "
                                        "that entry to finish.");
    }
    return {};
}

// Gives one complete sentence without surrounding spaces. Its "it" and "there" refer to the file
// or folder the caller has just named, so the sentence has to follow that name.
QString AppCopy::writeRefusal(DataFolderProblem::Cause cause) const
{
    using Cause = DataFolderProblem::Cause;
    switch (cause) {
    case Cause::ReadOnly:
        return pick("It is on a read-only disk.", "它所在的磁盘是只读的。");
    case Cause::Full:
        return pick("The disk holding it is full.", "它所在的磁盘已满。");
    case Cause::PermissionDenied:
        return pick("You do not have permission to write there.", "你没有写入该位置的权限。");
    case Cause::NotAFolder:
        return pick("A file stands where a folder of its path should be.",
                    "其路径中本应是文件夹的位置是一个文件。");
    // Has no specific explanation to offer, so it leaves the switch for the general sentence,
    // which also serves a value outside the enum.
    case Cause::WriteFailed:
        break;
    }
    return pick("The system refused the write.", "系统拒绝了写入。");
}

QString AppCopy::dataFolderProblem(const DataFolderProblem& problem) const
{
    const QString& folder = problem.folder;
    QString cause = writeRefusal(problem.cause);
    // The advice to start again is added here and not in writeRefusal, because settingsNotKept
    // uses that sentence too, while the application is running and will retry by itself. The
    // English addition starts with a space to separate it from the cause; Chinese needs none.
    if (problem.cause == DataFolderProblem::Cause::Full) {
        cause += pick(" Free some space, then start Vellomark again.", "请释放空间后再启动 Vellomark。");
    }
    // For a full disk and folder /data the English text reads "Vellomark cannot start: its data
    // folder /data cannot be written. The disk holding it is full. Free some space, then start
    // Vellomark again."
    return isChinese() ? QStringLiteral(u"Vellomark 无法启动：数据文件夹 ") + folder +
                             QStringLiteral(u" 无法写入。") + cause
                       : QStringLiteral("Vellomark cannot start: its data folder ") + folder +
                             QStringLiteral(" cannot be written. ") + cause;
}

QString AppCopy::settingsFileNotAPlainFile(const QString& file) const
{
    return isChinese()
               ? QStringLiteral(u"设置不会被保存：设置文件 ") + file +
                     QStringLiteral(u" 不是普通文件，Vellomark 使用默认设置，不会读取或改动它。"
                                    u"更改在 Vellomark 退出前有效。"
                                    u"请将其换成普通文件（或删除它），然后重新启动 Vellomark。")
               : QStringLiteral("Settings are not being saved: the settings file ") + file +
                     QStringLiteral(" is not a plain file, so Vellomark uses its default settings and "
                                    "leaves the file as it is. Changes apply until Vellomark quits. Put a "
                                    "plain file in its place (or remove it), then start Vellomark again.");
}

QString AppCopy::settingsNotKept(const SettingsFileProblem& problem, const QString& file) const
{
    using Kind = SettingsFileProblem::Kind;
    // The first cases return finished messages for a file that is left alone until the user acts.
    // Only WriteFailed goes on below the switch, where the system's error number is needed.
    switch (problem.kind) {
    case Kind::None:
        return {};
    case Kind::NotAPlainFile:
        // Shares the public method's text, so the notice reads the same whether a caller has a
        // full report or just the file name.
        return settingsFileNotAPlainFile(file);
    case Kind::Unreadable:
        return isChinese()
                   ? QStringLiteral(u"设置不会被保存：设置文件 ") + file +
                         QStringLiteral(u" 无法读取，Vellomark 使用默认设置，不会改动它。"
                                        u"更改在 Vellomark 退出前有效。请让该文件可读（或删除它），"
                                        u"然后重新启动 Vellomark。")
                   : QStringLiteral("Settings are not being saved: the settings file ") + file +
                         QStringLiteral(" cannot be read, so Vellomark uses its default settings and leaves "
                                        "the file as it is. Changes apply until Vellomark quits. Make the "
                                        "file readable (or remove it), then start Vellomark again.");
    case Kind::TooLarge:
        // The 8 MB is written into both texts, unlike the limit in agentHookProblem, which is
        // filled in from a constant. A change of the limit must be made here as well.
        return isChinese()
                   ? QStringLiteral(u"设置不会被保存：设置文件 ") + file +
                         QStringLiteral(u" 大于 8 MB，远超任何设置文件的大小，Vellomark 不会读取或改动它，"
                                        u"并使用默认设置。更改在 Vellomark 退出前有效。"
                                        u"请将该文件移走（或删除它），然后重新启动 Vellomark。")
                   : QStringLiteral("Settings are not being saved: the settings file ") + file +
                         QStringLiteral(" is larger than 8 MB, far larger than settings ever are, so "
                                        "Vellomark does not read it, uses its default settings and leaves "
                                        "the file as it is. Changes apply until Vellomark quits. Move the "
                                        "file away (or remove it), then start Vellomark again.");
    case Kind::WriteFailed:
        break;
    }
    // Turns the error number into the same causes the data folder uses, so one set of sentences
    // explains both. The number is read for no other kind.
    const QString cause = writeRefusal(DataFolderProblem::causeOf(problem.errorNumber));
    // The cause ends in a full stop and no space, so the English text after it begins with a
    // space. This message asks for no restart, because saving is tried again with the next change
    // and on quitting.
    return isChinese() ? QStringLiteral(u"设置目前无法保存：设置文件 ") + file +
                             QStringLiteral(u" 无法写入。") + cause +
                             QStringLiteral(u"更改在 Vellomark 退出前有效；Vellomark 会在下次更改和退出时"
                                            u"再次尝试保存。")
                       : QStringLiteral("Settings are not being saved: the settings file ") + file +
                             QStringLiteral(" cannot be written. ") + cause +
                             QStringLiteral(" Changes apply until Vellomark quits; it tries to save them "
                                            "again with the next change and when it quits.");
}

QString AppCopy::instanceLockNotAPlainFile(const QString& file) const
{
    // Removing the file is the only remedy given; the database and settings notices also offer
    // putting a plain file in its place.
    return isChinese()
               ? QStringLiteral(u"Vellomark 无法启动：实例锁文件 ") + file +
                     QStringLiteral(u" 是符号链接或不是普通文件，Vellomark 不会使用它，也不会改动它。"
                                    u"请删除它，然后重新启动 Vellomark。")
               : QStringLiteral("Vellomark cannot start: its instance lock ") + file +
                     QStringLiteral(" is a symbolic link or not a plain file, so Vellomark does not use "
                                    "it and leaves it as it is. Remove it, then start Vellomark again.");
}

} // namespace vellomark
