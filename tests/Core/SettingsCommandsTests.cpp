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

// Each command returns whether its change was saved. One that was not leaves the setting,
// does nothing else (no mute, no success line in the log) and is told once, in the language
// of the interface, by the commands.
TEST_F(SettingsCommandsTest, AChangeThatCannotBeSavedIsTakenBackAndToldOnce)
{
    using Command = std::function<bool(SettingsCommands&)>;
    const struct {
        const char* name;
        Command command;
        const char* logged;
    } cases[] = {
        {"island", [](auto& c) { return c.updateStatusIslandMode(StatusIslandMode::Hidden); },
         "status_island_mode_updated"},
        {"sort", [](auto& c) { return c.updateDefaultTodaySortMode(DefaultTodaySortMode::Due); },
         "today_default_sort_updated"},
        {"flights", [](auto& c) { return c.updateFlightRemindersEnabled(false); }, "reminder"},
        {"frequency", [](auto& c) { return c.updateFlightReminderFrequency(FlightReminderFrequency::High); },
         "flight_reminder_frequency_updated"},
        {"lead time", [](auto& c) { return c.updateFlightReminderLeadTime(FlightReminderLeadTime::OneHour); },
         "flight_reminder_lead_time_updated"},
        {"sound", [](auto& c) { return c.updateFlightReminderSoundEnabled(false); },
         "flight_reminder_sound_updated"},
    };
    const AppSettings start = store.settings();
    QSignalSpy told(&commands, &SettingsCommands::changeNotSaved);
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ASSERT_TRUE(commands.updateLanguage(language));
        const AppSettings before = store.settings();
        const test::BlockedFolder blocked(QFileInfo(defaults->filePath()).absolutePath());
        ASSERT_TRUE(blocked.isBlocked());
        for (const auto& entry : cases) {
            SCOPED_TRACE(entry.name);
            test::MemoryLogSink log;
            told.clear();
            EXPECT_FALSE(entry.command(commands));
            EXPECT_EQ(store.settings(), before);
            ASSERT_EQ(told.count(), 1);
            EXPECT_EQ(told.at(0).at(0).toString(), LocalSettingsStore::notSavedMessage(language));
            EXPECT_FALSE(presenter.muted) << "reminders stay as they were";
            EXPECT_FALSE(log.contains(QString::fromLatin1(entry.logged)));
            EXPECT_TRUE(log.contains(QStringLiteral("event=settings_change_not_saved metadata_keys=")));
        }
    }
    EXPECT_EQ(LocalSettingsStore::notSavedMessage(AppLanguage::English),
              QStringLiteral("This change could not be saved. The previous setting is kept."));
    EXPECT_EQ(LocalSettingsStore::notSavedMessage(AppLanguage::Chinese),
              QString::fromUtf8("此更改未能保存，已恢复原设置。"));
    // Saved again once the file can be written.
    told.clear();
    EXPECT_TRUE(commands.updateFlightRemindersEnabled(false));
    EXPECT_EQ(presenter.muted, true);
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(
        LocalSettingsStore(std::make_shared<UserDefaults>(defaults->filePath())).settings().statusIslandMode,
        start.statusIslandMode);
}

} // namespace
