#include "Core/AppCopy.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

const AppCopy kEnglish{AppLanguage::English};
const AppCopy kChinese{AppLanguage::Chinese};

bool hasHan(const QString& text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Han) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(AppCopyTests, ParameterisedTextsInBothLanguages)
{
    const struct {
        QString english;
        QString chinese;
        QString expectedEnglish;
        QString expectedChinese;
    } cases[] = {
        {kEnglish.shortcutAlreadyInUse("⌘ Command + ⇧ Shift + 1"),
         kChinese.shortcutAlreadyInUse("⌘ Command + 1"),
         "⌘ Command + ⇧ Shift + 1 is already used by another app or system shortcut.",
         "快捷键“⌘ Command + 1”已被其他应用或系统快捷键占用。"},
        {kEnglish.openDoneSummary(0, 3), kChinese.openDoneSummary(0, 3), "0 open, 3 done",
         "0 个未完成，3 个已完成"},
        {kEnglish.copiedTasks(1), kChinese.copiedTasks(1), "Copied 1 tasks.", "已复制 1 个任务。"},
        {kEnglish.calendarImported(12), kChinese.calendarImported(12), "Imported 12 local calendar tasks.",
         "已导入 12 条本机日历任务。"},
        {kEnglish.aiExtractionTextTooLong(12000), kChinese.aiExtractionTextTooLong(12000),
         "Text is too long for AI extraction. Keep it under 12000 characters, or review it locally as a "
         "task.",
         "文本超过 AI 提取上限。请控制在 12000 字以内，或用本地文本确认任务。"},
        {kEnglish.sortedBy("by due date"), kChinese.sortedBy("按截止时间"), "Sorted by due date.",
         "已切换为按截止时间。"},
        {kEnglish.snoozedTask("Pay rent"), kChinese.snoozedTask("交房租"), "Snoozed Pay rent for 10 minutes.",
         "已将 交房租 稍后 10 分钟提醒。"},
        {kEnglish.taskListTitle("Today"), kChinese.taskListTitle("今天"), "All Tasks (Today)",
         "全部任务（今天）"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.english, c.expectedEnglish);
        EXPECT_EQ(c.chinese, c.expectedChinese);
    }
}

TEST(AppCopyTests, SkippedFlightTextsByReason)
{
    const struct {
        ReminderSkipReason reason;
        const char* english;
        const char* chinese;
    } cases[] = {
        {ReminderSkipReason::Muted, "Flight reminders are muted.", "飞行提醒已关闭。"},
        {ReminderSkipReason::ConservativePause,
         "Flight reminders paused during meetings or mirrored display.", "会议或镜像投屏时会暂停飞行提醒。"},
        {ReminderSkipReason::RateLimited, "Flight reminders are rate-limited for now.",
         "飞行提醒暂时触发过于频繁。"},
        {ReminderSkipReason::UnsupportedTrigger, "This action does not trigger a flight reminder.",
         "这个操作不会触发飞行提醒。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kEnglish.demoFlightSkipped(c.reason), QString::fromUtf8(c.english));
        EXPECT_EQ(kChinese.demoFlightSkipped(c.reason), QString::fromUtf8(c.chinese));
        EXPECT_FALSE(hasHan(kEnglish.demoFlightSkipped(c.reason)));
    }
}

TEST(AppCopyTests, LastFetchUsesTheLocalTwentyFourHourClock)
{
    test::ScopedEnvironment environment;
    environment.set("TZ", QStringLiteral("Asia/Shanghai"));
    // 13:05 UTC is five past nine in the evening in Shanghai.
    const QDateTime evening(QDate(2026, 3, 1), QTime(13, 5), Qt::UTC);
    EXPECT_EQ(kEnglish.lastFetchAt(evening), QStringLiteral("Last fetch 21:05"));
    EXPECT_EQ(kChinese.lastFetchAt(evening), QStringLiteral(u"上次获取 21:05"));
    const QDateTime morning(QDate(2026, 3, 1), QTime(0, 7), Qt::UTC);
    EXPECT_EQ(kEnglish.lastFetchAt(morning), QStringLiteral("Last fetch 08:07"));
}

TEST(AppCopyTests, EnglishNeverReturnsChineseAndTheReverse)
{
    const QStringList english{kEnglish.copiedTasks(2),
                              kEnglish.openDoneSummary(1, 2),
                              kEnglish.taskListTitle("x"),
                              kEnglish.pick("Capture", "截图"),
                              kEnglish.localStoreSavingProblem(LocalStoreSavingProblem::WriteFailed),
                              kEnglish.localStoreSavingProblem(LocalStoreSavingProblem::NewerVersion),
                              kEnglish.localStoreSavingProblem(LocalStoreSavingProblem::NotAPlainFile)};
    for (const QString& text : english) {
        EXPECT_FALSE(hasHan(text)) << text.toStdString();
    }
    const QStringList chinese{kChinese.copiedTasks(2),
                              kChinese.openDoneSummary(1, 2),
                              kChinese.taskListTitle("x"),
                              kChinese.pick("Capture", "截图"),
                              kChinese.localStoreSavingProblem(LocalStoreSavingProblem::WriteFailed),
                              kChinese.localStoreSavingProblem(LocalStoreSavingProblem::NewerVersion),
                              kChinese.localStoreSavingProblem(LocalStoreSavingProblem::NotAPlainFile)};
    for (const QString& text : chinese) {
        EXPECT_TRUE(hasHan(text)) << text.toStdString();
    }
    EXPECT_TRUE(kChinese.localStoreSavingProblem(LocalStoreSavingProblem::None).isEmpty());
}

TEST(AppCopyTests, AgentHookProblemsNameTheFileAndTheReason)
{
    using Reason = AgentHookProblem::Reason;
    const QString path = QStringLiteral("/home/ann/.codex/hooks.json");
    const struct {
        Reason reason;
        const char* english;
        const char* chinese;
    } cases[] = {
        {Reason::ReadOnly,
         "/home/ann/.codex/hooks.json is read-only, so Vellomark left it unchanged. Give yourself write "
         "permission on it, then try again.",
         "/home/ann/.codex/hooks.json 是只读文件，Vellomark 未做改动。请先为自己开启它的写权限，再重试。"},
        {Reason::NotOwned,
         "/home/ann/.codex/hooks.json belongs to another user, so Vellomark left it unchanged.",
         "/home/ann/.codex/hooks.json 属于其他用户，Vellomark 未做改动。"},
        {Reason::NotValidJson,
         "/home/ann/.codex/hooks.json is not valid JSON, so Vellomark left it unchanged. Fix the file, then "
         "try "
         "again.",
         "/home/ann/.codex/hooks.json 不是有效的 JSON，Vellomark 未做改动。请修正该文件后重试。"},
        {Reason::DiskFull,
         "The disk holding /home/ann/.codex/hooks.json is full; the file was left unchanged. Free some "
         "space, "
         "then try again.",
         "/home/ann/.codex/hooks.json 所在的磁盘已满，该文件未做改动。请释放空间后重试。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kEnglish.agentHookProblem({c.reason, path, {}}), QString::fromUtf8(c.english));
        EXPECT_EQ(kChinese.agentHookProblem({c.reason, path, {}}), QString::fromUtf8(c.chinese));
    }
    // Every reason has its own text in both languages, naming the file.
    QSet<QString> texts;
    for (const Reason reason : {Reason::HelperMissing, Reason::NotValidJson, Reason::IncompatibleValue,
                                Reason::ReadOnly, Reason::NotOwned, Reason::BrokenLink, Reason::DiskFull,
                                Reason::PermissionDenied, Reason::WriteFailed, Reason::EditedEntryKept,
                                Reason::DuplicateKeys, Reason::NotRegularFile, Reason::TooLarge}) {
        const AgentHookProblem problem{reason, path, QStringLiteral("hooks.Stop")};
        const QString english = kEnglish.agentHookProblem(problem);
        const QString chinese = kChinese.agentHookProblem(problem);
        EXPECT_TRUE(english.contains(path) && chinese.contains(path)) << english.toStdString();
        EXPECT_FALSE(hasHan(english));
        EXPECT_TRUE(hasHan(chinese));
        texts.insert(english);
        texts.insert(chinese);
    }
    EXPECT_EQ(texts.size(), 26);
    // The size limit is stated.
    EXPECT_TRUE(kEnglish.agentHookProblem({Reason::TooLarge, path, {}}).contains(QStringLiteral("16 MB")));
    EXPECT_TRUE(kChinese.agentHookProblem({Reason::TooLarge, path, {}}).contains(QStringLiteral("16 MB")));
    EXPECT_TRUE(kEnglish.agentHookProblem({Reason::IncompatibleValue, path, QStringLiteral("hooks.Stop")})
                    .contains(QStringLiteral("hooks.Stop")));
}
