/*
 * Checks the short texts on task pills: elapsed time, agent run labels, due times and source
 * names, in English and Chinese. The current time is an argument, but dueText takes its time zone
 * from the process, so the due tests first switch that zone with ZoneScope and then pass UTC
 * times. Expected days are calendar days in that zone, which is why several cases sit on clock
 * changes or near midnight.
 */
#include "Today/Core/TaskPillTexts.h"
#include "support/TestEnvironment.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace vellomark {
namespace {

const AppCopy kEnglish{AppLanguage::English};
const AppCopy kChinese{AppLanguage::Chinese};

// Puts the process in a time zone for one test and back afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        // tzset() loads whatever TZ holds when it is called, so the variable has to be set first;
        // reversed, the test would run in the old zone.
        environment_.set("TZ", QString::fromLatin1(zone));
        tzset();
    }

private:
    // Members are destroyed in reverse order, so this destructor runs last, on the restored TZ.
    // Swapping the two members would reload the test's zone and leave later tests running in it.
    struct Reset {
        ~Reset() { tzset(); }
    };
    Reset reset_; // destroyed after `environment_` has put TZ back
    test::ScopedEnvironment environment_;
};

TEST(TaskPillTextsTest, ElapsedTimeTable)
{
    // Values are cut to one whole unit, never rounded: 59.9 stays 59s and 7199, a second short of
    // two hours, is 1h. Negative and non-finite input reads as 0s. The last case, 3.6e22 / 3600 =
    // 1e19 hours, exceeds the signed 64-bit maximum of about 9.2e18, so a conversion to such an
    // integer would overflow.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0s"},
        {59.9, "59s"},
        {60, "1m"},
        {3599, "59m"},
        {3600, "1h"},
        {7199, "1h"},
        {-5, "0s"},
        {std::numeric_limits<double>::quiet_NaN(), "0s"},
        {std::numeric_limits<double>::infinity(), "0s"},
        {-std::numeric_limits<double>::infinity(), "0s"},
        {3.6e22, "10000000000000000000h"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TaskPillTexts::elapsedText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    }
}

TEST(TaskPillTextsTest, AgentRunLabels)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    AgentRun run;
    run.provider = AgentProvider::Codex;
    run.startedAt = now.addSecs(-300);
    EXPECT_EQ(TaskPillTexts::agentRunLabel(run, now, kEnglish), QString::fromUtf8("Codex · 5m"));
    EXPECT_EQ(TaskPillTexts::agentRunLabel(run, now, kChinese), QString::fromUtf8("Codex · 5m"));
    // A start in the future gives a negative elapsed time and a null start gives none; both show
    // 0s and keep the label's shape.
    run.startedAt = now.addSecs(30);
    EXPECT_EQ(TaskPillTexts::agentRunLabel(run, now, kEnglish), QString::fromUtf8("Codex · 0s"));
    run.startedAt = QDateTime();
    EXPECT_EQ(TaskPillTexts::agentRunLabel(run, now, kEnglish), QString::fromUtf8("Codex · 0s"));

    // Once the run is terminal the elapsed time goes: with no outcome only the provider name is
    // left, and with one the outcome's name takes the place after the dot.
    run.state = AgentRunState::Terminal;
    EXPECT_EQ(TaskPillTexts::agentRunLabel(run, now, kEnglish), QStringLiteral("Codex"));
    run.outcome = AgentRunOutcome::Lost;
    EXPECT_EQ(TaskPillTexts::agentRunLabel(run, now, kChinese), QString::fromUtf8("Codex · 已失联"));
    run.provider = AgentProvider::Cursor;
    run.outcome = AgentRunOutcome::Completed;
    EXPECT_EQ(TaskPillTexts::agentRunLabel(run, now, kEnglish), QString::fromUtf8("Cursor · Completed"));
    EXPECT_EQ(TaskPillTexts::agentRunLabel(run, now, kChinese), QString::fromUtf8("Cursor · 已完成"));
    run.provider = AgentProvider::ClaudeCode;
    run.outcome = AgentRunOutcome::Failed;
    EXPECT_EQ(TaskPillTexts::agentRunLabel(run, now, kEnglish), QString::fromUtf8("Claude Code · Failed"));
    run.outcome = AgentRunOutcome::Cancelled;
    EXPECT_EQ(TaskPillTexts::agentRunLabel(run, now, kChinese), QString::fromUtf8("Claude Code · 已取消"));
}

TEST(TaskPillTextsTest, DueTextsInTheLocalZone)
{
    ZoneScope zone("Asia/Shanghai");
    const QTimeZone shanghai("Asia/Shanghai");
    const QDateTime current(QDate(2026, 3, 4), QTime(10, 0), shanghai);
    const auto text = [&](QDate day, QTime time, TodoTaskDeadlineState state, const AppCopy& copy) {
        return TaskPillTexts::dueText(QDateTime(day, time, shanghai).toUTC(), state, copy, current.toUTC());
    };
    using S = TodoTaskDeadlineState;
    // Overdue texts carry no date, even three days late. The other states are worded by calendar
    // day against 4 March.
    EXPECT_EQ(text(QDate(2026, 3, 1), QTime(14, 0), S::Overdue, kEnglish), QStringLiteral("Overdue 14:00"));
    EXPECT_EQ(text(QDate(2026, 3, 1), QTime(14, 0), S::Overdue, kChinese), QString::fromUtf8("已逾期 14:00"));
    EXPECT_EQ(text(QDate(2026, 3, 4), QTime(23, 30), S::Scheduled, kEnglish), QStringLiteral("Today 23:30"));
    EXPECT_EQ(text(QDate(2026, 3, 4), QTime(11, 0), S::DueSoon, kChinese), QString::fromUtf8("今天 11:00"));
    EXPECT_EQ(text(QDate(2026, 3, 5), QTime(9, 0), S::Scheduled, kEnglish), QStringLiteral("Tomorrow 09:00"));
    EXPECT_EQ(text(QDate(2026, 3, 5), QTime(9, 0), S::Scheduled, kChinese), QString::fromUtf8("明天 09:00"));
    EXPECT_EQ(text(QDate(2026, 3, 7), QTime(9, 5), S::Scheduled, kEnglish), QStringLiteral("3/7 09:05"));
    EXPECT_EQ(text(QDate(2026, 3, 7), QTime(9, 5), S::Scheduled, kChinese), QStringLiteral("3/7 09:05"));
    // A closed task's scheduled state on an earlier day still reads as a date.
    EXPECT_EQ(text(QDate(2026, 3, 3), QTime(8, 0), S::Scheduled, kEnglish), QStringLiteral("3/3 08:00"));
}

TEST(TaskPillTextsTest, DueTextsAcrossADaylightSavingChange)
{
    ZoneScope zone("America/New_York");
    const QTimeZone newYork("America/New_York");
    using S = TodoTaskDeadlineState;
    // 2026-03-08: 02:00 EST becomes 03:00 EDT, so the day has 23 hours.
    const QDateTime saturdayNight(QDate(2026, 3, 7), QTime(22, 0), newYork);
    // From 22:00 EST to 03:30 EDT is only four and a half hours, yet the calendar day has changed,
    // so the text says tomorrow; counting in 24-hour steps would say today.
    EXPECT_EQ(TaskPillTexts::dueText(QDateTime(QDate(2026, 3, 8), QTime(3, 30), newYork).toUTC(),
                                     S::Scheduled, kEnglish, saturdayNight.toUTC()),
              QStringLiteral("Tomorrow 03:30"));
    const QDateTime sundayEarly(QDate(2026, 3, 8), QTime(0, 30), newYork);
    EXPECT_EQ(TaskPillTexts::dueText(QDateTime(QDate(2026, 3, 8), QTime(23, 30), newYork).toUTC(),
                                     S::Scheduled, kEnglish, sundayEarly.toUTC()),
              QStringLiteral("Today 23:30"));
    // 24 hours after Sunday 00:30 EST is Monday 01:30 EDT: tomorrow, not two days on.
    EXPECT_EQ(TaskPillTexts::dueText(sundayEarly.toUTC().addSecs(24 * 3600), S::Scheduled, kEnglish,
                                     sundayEarly.toUTC()),
              QStringLiteral("Tomorrow 01:30"));
    // 2026-11-01: 02:00 EDT becomes 01:00 EST; 01:30 happens twice and reads the same.
    const QDateTime firstPass(QDate(2026, 11, 1), QTime(5, 30), Qt::UTC);
    const QDateTime secondPass = firstPass.addSecs(3600);
    EXPECT_EQ(TaskPillTexts::dueText(firstPass, S::Overdue, kEnglish, secondPass),
              QStringLiteral("Overdue 01:30"));
    EXPECT_EQ(TaskPillTexts::dueText(secondPass, S::Scheduled, kEnglish, firstPass),
              QStringLiteral("Today 01:30"));
}

TEST(TaskPillTextsTest, DueTextsFollowTheZoneAtTheMomentOfTheCall)
{
    // The same two instants go through three zones, and each block ends its ZoneScope before the
    // next begins. In Tokyo (UTC+9) they are 10:00 on 5 March against 21:00 on 4 March, in Los
    // Angeles (UTC-8) 17:00 against 04:00 on the same day. A zone remembered from the first call
    // would fail the later blocks.
    const QDateTime due(QDate(2026, 3, 5), QTime(1, 0), Qt::UTC);
    const QDateTime current(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
    {
        ZoneScope zone("UTC");
        EXPECT_EQ(TaskPillTexts::dueText(due, TodoTaskDeadlineState::Scheduled, kEnglish, current),
                  QStringLiteral("Tomorrow 01:00"));
    }
    {
        ZoneScope zone("Asia/Tokyo");
        EXPECT_EQ(TaskPillTexts::dueText(due, TodoTaskDeadlineState::Scheduled, kEnglish, current),
                  QStringLiteral("Tomorrow 10:00"));
    }
    {
        ZoneScope zone("America/Los_Angeles");
        EXPECT_EQ(TaskPillTexts::dueText(due, TodoTaskDeadlineState::Scheduled, kEnglish, current),
                  QStringLiteral("Today 17:00"));
    }
}

TEST(TaskPillTextsTest, SourceLabels)
{
    EXPECT_EQ(TaskPillTexts::sourceLabel(TodoTaskSource::Manual, kChinese), QString::fromUtf8("自建"));
    EXPECT_EQ(TaskPillTexts::sourceLabel(TodoTaskSource::LocalCalendar, kEnglish),
              QStringLiteral("Local Calendar"));
    EXPECT_EQ(TaskPillTexts::sourceLabel(TodoTaskSource::FriendReminder, kChinese),
              QString::fromUtf8("好友提醒"));
    EXPECT_EQ(TaskPillTexts::sourceLabel(TodoTaskSource::CodeAgent, kChinese), QStringLiteral("Agent"));
}

} // namespace
} // namespace vellomark
