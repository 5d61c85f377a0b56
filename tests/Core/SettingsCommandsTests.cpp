#include "Core/LocalSettingsStore.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "FlightReminders/Core/FlightReminderRequests.h"
#include "FlightReminders/Core/ReminderScheduler.h"
#include "Settings/Core/SettingsCommands.h"
#include "support/BlockedFolder.h"
#include "support/FakeClock.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace vellomark;

namespace {

// Shows nothing; remembers whether reminders were muted.
class MutePresenter final : public ReminderScheduler {
public:
    std::optional<bool> muted;

    QCoro::Task<ReminderScheduleOutcome> scheduleReminder(TodoTask, FlightReminderActions,
                                                          ReminderScheduleOptions) override
    {
        co_return ReminderScheduleOutcome::shown();
    }
    void muteAllReminders(bool isMuted) override { muted = isMuted; }
};

class SettingsCommandsTest : public test::IsolatedHomeTest {
protected:
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    LocalSettingsStore store{defaults};
    TaskStore tasks{TodoTaskList{}};
    test::FakeClock clock;
    MutePresenter presenter;
    LocalTelemetryClient telemetry;
    FlightReminderRequests flights{tasks,           store, presenter,          telemetry,
                                   PrivacyLogger(), clock, [](const QUuid&) {}};
    SettingsCommands commands{store, flights, PrivacyLogger()};
};

// Each command returns whether its change was saved. One that was not stands for the run all
// the same: the setting changes, everything that goes with it happens (reminders muted, the
// line in the log), and the commands tell it, in the language of the interface.
TEST_F(SettingsCommandsTest, AChangeThatCannotBeSavedStandsForTheRunAndIsTold)
{
    using Command = std::function<bool(SettingsCommands&)>;
    const struct {
        const char* name;
        Command command;
        std::function<bool(const AppSettings&)> holds;
        const char* logged;
    } cases[] = {
        {"island", [](auto& c) { return c.updateStatusIslandMode(StatusIslandMode::Hidden); },
         [](const AppSettings& s) { return s.statusIslandMode == StatusIslandMode::Hidden; },
         "status_island_mode_updated"},
        {"sort", [](auto& c) { return c.updateDefaultTodaySortMode(DefaultTodaySortMode::Due); },
         [](const AppSettings& s) { return s.defaultTodaySortMode == DefaultTodaySortMode::Due; },
         "today_default_sort_updated"},
        {"flights", [](auto& c) { return c.updateFlightRemindersEnabled(false); },
         [](const AppSettings& s) { return !s.flightRemindersEnabled; }, "event=reminder"},
        {"frequency", [](auto& c) { return c.updateFlightReminderFrequency(FlightReminderFrequency::High); },
         [](const AppSettings& s) { return s.flightReminderFrequency == FlightReminderFrequency::High; },
         "flight_reminder_frequency_updated"},
        {"lead time", [](auto& c) { return c.updateFlightReminderLeadTime(FlightReminderLeadTime::OneHour); },
         [](const AppSettings& s) { return s.flightReminderLeadTime == FlightReminderLeadTime::OneHour; },
         "flight_reminder_lead_time_updated"},
        {"sound", [](auto& c) { return c.updateFlightReminderSoundEnabled(false); },
         [](const AppSettings& s) { return !s.flightReminderSoundEnabled; }, "flight_reminder_sound_updated"},
    };
    QSignalSpy told(&commands, &SettingsCommands::changeNotSaved);
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ASSERT_TRUE(commands.updateLanguage(language));
        // Every setting back where it started, saved: each command below is a change.
        store.updateStatusIslandMode(StatusIslandMode::Centered);
        store.updateDefaultTodaySortMode(DefaultTodaySortMode::Priority);
        store.updateFlightReminderFrequency(FlightReminderFrequency::Medium);
        store.updateFlightReminderLeadTime(FlightReminderLeadTime::TenMinutes);
        store.updateFlightReminderSoundEnabled(true);
        ASSERT_TRUE(store.updateFlightRemindersEnabled(true));
        presenter.muted.reset();
        const test::BlockedFolder blocked(QFileInfo(defaults->filePath()).absolutePath());
        ASSERT_TRUE(blocked.isBlocked());
        for (const auto& entry : cases) {
            SCOPED_TRACE(entry.name);
            test::MemoryLogSink log;
            told.clear();
            EXPECT_FALSE(entry.command(commands));
            EXPECT_TRUE(entry.holds(store.settings()));
            ASSERT_EQ(told.count(), 1);
            EXPECT_EQ(told.at(0).at(0).toString(), LocalSettingsStore::notSavedMessage(language));
            EXPECT_TRUE(log.contains(QStringLiteral("event=settings_change_not_saved metadata_keys=")));
            if (std::string(entry.name) != "flights") {
                EXPECT_TRUE(log.contains(QString::fromLatin1(entry.logged)));
            }
        }
        EXPECT_EQ(presenter.muted, true) << "reminders were switched off for the run";
    }
    EXPECT_EQ(LocalSettingsStore::notSavedMessage(AppLanguage::English),
              QStringLiteral("This change applies until Vellomark quits: settings are not being saved."));
    EXPECT_EQ(LocalSettingsStore::notSavedMessage(AppLanguage::Chinese),
              QString::fromUtf8("此更改在 Vellomark 退出前有效：设置目前无法保存。"));
    // Saved again once the file can be written.
    told.clear();
    EXPECT_TRUE(commands.updateFlightRemindersEnabled(true));
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(
        LocalSettingsStore(std::make_shared<UserDefaults>(defaults->filePath())).settings().statusIslandMode,
        StatusIslandMode::Hidden);
}

} // namespace
