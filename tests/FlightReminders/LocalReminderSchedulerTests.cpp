/*
 * Exercises the scheduler that decides whether a reminder flight may be shown and hands accepted
 * ones to a panel. Each request is awaited to its outcome, then compared with what the fake panel
 * recorded, what the limiter counted and how often the window source was read. Time, the frontmost
 * window and display mirroring are all fakes, so a test sets up a mute, a meeting or a full
 * limiter by hand. A last test covers the value types that requests are built from.
 */
#include "FlightReminders/Core/LocalReminderScheduler.h"
#include "FlightReminders/FlightReminderTestSupport.h"
#include "support/AwaitTask.h"
#include "support/FakeClock.h"
#include "support/FakeDisplayMirroringSource.h"
#include "support/FakeFrontmostApplicationSource.h"
#include "support/MemoryLogSink.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

using Reason = ReminderSkipReason;

// Member order matters: the presenter is built from the panel record, the two sources and the
// clock, so these are declared before it and outlive it. The panel itself moves into the
// presenter, and the tests follow it through the shared record.
class LocalReminderSchedulerTest : public ::testing::Test {
protected:
    LocalReminderSchedulerTest()
        : presenter(PrivacyLogger(), std::make_unique<test::FakeFlightReminderPanel>(panel),
                    ConservativeReminderContext(frontmost, mirroring), clock)
    {
    }

    // Runs the request to its end and returns the outcome, so a test can look at the panel and
    // limiter on the next line.
    ReminderScheduleOutcome request(const TodoTask& task, ReminderScheduleOptions options,
                                    FlightReminderActions actions = {})
    {
        return test::awaitTask(presenter.scheduleReminder(task, std::move(actions), options));
    }

    // The three flags follow the order of the checks: mute, silence, limiter. Fields not set here
    // keep their defaults, and a test that cares about sound or banner style changes them
    // afterwards.
    static ReminderScheduleOptions options(bool bypassMute, bool bypassPause, bool bypassLimiter,
                                           FlightReminderFrequency frequency = FlightReminderFrequency::Low)
    {
        ReminderScheduleOptions options;
        options.bypassMute = bypassMute;
        options.bypassConservativePause = bypassPause;
        options.bypassLimiter = bypassLimiter;
        options.frequency = frequency;
        return options;
    }

    test::FakeClock clock;
    std::shared_ptr<test::PanelRecord> panel = std::make_shared<test::PanelRecord>();
    std::shared_ptr<FakeFrontmostApplicationSource> frontmost =
        std::make_shared<FakeFrontmostApplicationSource>();
    std::shared_ptr<FakeDisplayMirroringSource> mirroring = std::make_shared<FakeDisplayMirroringSource>();
    LocalReminderScheduler presenter;
    TodoTask first = test::dueTask(QStringLiteral("First"), std::nullopt, clock.now());
    TodoTask second = test::dueTask(QStringLiteral("Second"), std::nullopt, clock.now());
};

// The checks run in the order mute, silence, limiter; the first refusal decides and the
// later checks are not consulted.
TEST_F(LocalReminderSchedulerTest, ChecksRunInOrderAndStopAtTheFirstRefusal)
{
    // Each refusal row also switches on conditions that later checks would refuse, where that
    // tells the order apart: with mute, meeting and full limiter together only the mute may be
    // reported. The recorded shows include the one that fills the limiter, so a bypassed limiter
    // leaves the count at 1 although a second flight is shown, while a limiter with room goes from
    // 0 to 1.
    const struct {
        const char* name;
        bool muted;
        bool meeting;
        bool limiterFull; // one low-frequency flight already shown this hour
        ReminderScheduleOptions options;
        ReminderScheduleOutcome outcome;
        bool silenceConsulted;
        int recordedShows; // in the limiter afterwards
    } cases[] = {
        {"muted", true, true, true, options(false, false, false),
         ReminderScheduleOutcome::skipped(Reason::Muted), false, 1},
        {"muted, mute bypassed: the meeting decides", true, true, false, options(true, false, false),
         ReminderScheduleOutcome::skipped(Reason::ConservativePause), true, 0},
        {"meeting with the limiter full", false, true, true, options(false, false, false),
         ReminderScheduleOutcome::skipped(Reason::ConservativePause), true, 1},
        {"limiter full", false, false, true, options(false, false, false),
         ReminderScheduleOutcome::skipped(Reason::RateLimited), true, 1},
        {"silence bypassed during a meeting", false, true, false, options(false, true, false),
         ReminderScheduleOutcome::shown(), false, 1},
        {"limiter has room", false, false, false, options(false, false, false),
         ReminderScheduleOutcome::shown(), true, 1},
        {"limiter bypassed", false, false, true, options(false, false, true),
         ReminderScheduleOutcome::shown(), true, 1},
        {"demo: everything bypassed while muted, in a meeting, limiter full", true, true, true,
         options(true, true, true), ReminderScheduleOutcome::shown(), false, 1},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Every row gets its own clock, panel record and window source, so limiter history and
        // read counts do not leak between rows. The mirroring source is shared, as no row changes
        // it.
        test::FakeClock caseClock;
        auto record = std::make_shared<test::PanelRecord>();
        auto caseFrontmost = std::make_shared<FakeFrontmostApplicationSource>();
        LocalReminderScheduler scheduler(std::nullopt,
                                         std::make_unique<test::FakeFlightReminderPanel>(record),
                                         ConservativeReminderContext(caseFrontmost, mirroring), caseClock);
        // The filling request has to come before the meeting and the mute are set, or it would be
        // refused itself and the limiter would stay empty.
        if (entry.limiterFull) {
            ASSERT_EQ(test::awaitTask(scheduler.scheduleReminder(first, {}, options(false, false, false))),
                      ReminderScheduleOutcome::shown());
        }
        if (entry.meeting) {
            caseFrontmost->setWindowClass(QStringLiteral("zoom"));
        }
        scheduler.muteAllReminders(entry.muted);
        // Both counts are taken after the filling request, which reads the window source and shows
        // a flight of its own.
        const int readsBefore = caseFrontmost->readCount();
        const size_t showsBefore = record->shows.size();
        // A minute later the first flight still counts against the low frequency, so a full
        // limiter is still full.
        caseClock.advance(60s);

        EXPECT_EQ(test::awaitTask(scheduler.scheduleReminder(second, {}, entry.options)), entry.outcome);
        // Only whether the source was read matters, not how many times. An unchanged count proves
        // that the silence check was skipped.
        EXPECT_EQ(caseFrontmost->readCount() > readsBefore, entry.silenceConsulted);
        EXPECT_EQ(scheduler.limiter().allShownAt.size(), entry.recordedShows);
        EXPECT_EQ(record->shows.size() - showsBefore, entry.outcome.isShown() ? 1u : 0u);
    }
}

TEST_F(LocalReminderSchedulerTest, ShownFlightGetsTheOptionsAndLogsItsCourse)
{
    // The sink is created after the fixture has built the presenter with its logger, and still
    // receives the lines.
    test::MemoryLogSink log;
    ReminderScheduleOptions chosen = options(false, false, false, FlightReminderFrequency::Medium);
    chosen.playSound = false;
    chosen.bannerStyle = FlightReminderBannerStyle::Deadline;
    FlightReminderActions actions;
    actions.completeTitle = QStringLiteral("Done");

    EXPECT_EQ(request(first, chosen, actions), ReminderScheduleOutcome::shown());
    ASSERT_EQ(panel->shows.size(), 1u);
    EXPECT_EQ(panel->shows[0].task, first);
    EXPECT_EQ(panel->shows[0].actions.completeTitle, QStringLiteral("Done"));
    EXPECT_FALSE(panel->shows[0].playSound);
    EXPECT_EQ(panel->shows[0].bannerStyle, FlightReminderBannerStyle::Deadline);

    // A meeting window turns the second request into a skip, so the log holds both endings of a
    // request: completed and skipped. The lines carry the names of the metadata keys, not their
    // values.
    frontmost->setWindowClass(QStringLiteral("zoom"));
    request(second, chosen);
    EXPECT_EQ(log.lines(),
              (QStringList{
                  QStringLiteral("event=flight_reminder_schedule_started metadata_keys=bypass_limiter"),
                  QStringLiteral("event=flight_reminder_schedule_completed metadata_keys=duration_ms"),
                  QStringLiteral("event=flight_reminder_schedule_started metadata_keys=bypass_limiter"),
                  QStringLiteral("event=flight_reminder_schedule_skipped metadata_keys=reason"),
              }));
}

TEST_F(LocalReminderSchedulerTest, FlightsShownPastTheLimiterNeverCountTowardItsCaps)
{
    const auto limited = options(false, false, false, FlightReminderFrequency::Low);
    const auto friendDelivery = options(false, false, true, FlightReminderFrequency::Low);
    EXPECT_EQ(request(first, limited), ReminderScheduleOutcome::shown());
    clock.advance(30s);
    EXPECT_EQ(request(second, friendDelivery), ReminderScheduleOutcome::shown());
    // This count is the real proof that the bypassing flight was not recorded. The refusal below
    // would happen either way, because the first flight alone fills the low cap.
    EXPECT_EQ(presenter.limiter().allShownAt.size(), 1);
    clock.advance(30s);
    EXPECT_EQ(request(second, limited), ReminderScheduleOutcome::skipped(Reason::RateLimited));
}

TEST_F(LocalReminderSchedulerTest, MutingTakesTheFlightDownAndUnmutingShowsNothing)
{
    bool dismissed = false;
    FlightReminderActions actions;
    actions.dismiss = [&](const QString&) { dismissed = true; };
    ASSERT_EQ(request(first, options(false, false, false), actions), ReminderScheduleOutcome::shown());
    // The record reads 0 while the first flight is up and −1 once it has been taken down.
    ASSERT_EQ(panel->onScreen, 0);

    presenter.muteAllReminders(true);
    EXPECT_TRUE(presenter.isMuted());
    EXPECT_EQ(panel->onScreen, -1);
    EXPECT_EQ(panel->closes, 1);
    presenter.muteAllReminders(false);
    EXPECT_FALSE(presenter.isMuted());
    // Unmuting neither closes anything again nor brings the flight back, so the closes and the
    // shows both stay at 1.
    EXPECT_EQ(panel->closes, 1);
    EXPECT_EQ(panel->shows.size(), 1u);
    EXPECT_FALSE(dismissed) << "a flight taken down is not told";
}

TEST(FlightReminderTypesTest, PresentationNamesEachAgentOnceInTheFixedOrder)
{
    const FlightReminderPresentation presentation(
        QStringLiteral("Open"), FlightReminderPresentation::Kind::AgentSuccess,
        FlightReminderFlagTheme::MixedAgents,
        {AgentProvider::Cursor, AgentProvider::ClaudeCode, AgentProvider::Cursor});
    // The input names one provider twice and puts it first. The result drops the repeat and
    // follows the fixed order, not the order of first appearance.
    EXPECT_EQ(presentation.agentProviders(),
              (QList<AgentProvider>{AgentProvider::ClaudeCode, AgentProvider::Cursor}));

    ReminderScheduleOptions a;
    ReminderScheduleOptions b;
    b.bannerStyle = FlightReminderBannerStyle::Deadline;
    // The two differ in banner style alone, so the comparison must take that field into account.
    EXPECT_NE(a, b);
    EXPECT_EQ(toRaw(ReminderSkipReason::ConservativePause), QStringLiteral("conservativePause"));
    // Raw names are matched by exact spelling: the enumerator's own form with a capital R is not
    // accepted, and an unknown name gives no value instead of a default reason.
    EXPECT_EQ(reminderSkipReasonFromRaw(QStringLiteral("RateLimited")), std::nullopt);
}

} // namespace
} // namespace vellomark
