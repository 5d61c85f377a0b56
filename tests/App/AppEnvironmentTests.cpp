/*
 * Checks the composition root: what start-up registers, loads and logs, how the stores share one
 * database, and how it copes with a taken hot key, an unreadable settings file or a newer schema.
 * Each test prepares the fakes and stored settings, boots an environment and reads the result from
 * its services, the fake hot key system and the log. Because settings are read during start-up,
 * they must be written before boot. The last group covers opening the main window, where a request
 * finds or creates the window and posts its notification 80 ms later on the fake clock.
 */
#include "App/AppEnvironment.h"
#include "App/FakeAppDependencies.h"
#include "Capture/Core/HTTPAIClient.h"
#include "Capture/Core/MockAIClient.h"
#include "Core/NotificationHub.h"
#include "support/BlockedFolder.h"
#include "support/FakeClock.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

using test::FakeGlobalHotKeyBackend;
using test::FakeHotKeySystem;

// The two modifier bits combine to 0x300, the value the tests below use when they mark or look up
// this chord. On screen it reads Super + Shift + K.
const CaptureHotKey kCommandShiftK{40, 0x100 | 0x200, QStringLiteral("K"), std::nullopt};

class AppEnvironmentTest : public test::IsolatedHomeTest {
protected:
    // The new environment is built before the assignment destroys the old one, so for a moment
    // both exist. A test that needs a clean hand-over, such as reading back the database, calls
    // environment.reset() first.
    AppEnvironment& boot()
    {
        environment = AppEnvironment::bootstrap(fakes.make());
        return *environment;
    }

    // Counts lines equal to the whole text. It is stricter than log.contains, so a line with
    // different metadata keys is not counted.
    int linesWith(const QString& text) const
    {
        int count = 0;
        for (const QString& line : log.lines()) {
            count += line == text ? 1 : 0;
        }
        return count;
    }

    test::FakeAppDependencies fakes;
    // These are aliases into fakes, not copies: assigning a new object to hotKeys or defaults
    // changes what the next fakes.make() hands out. They need fakes to be declared first.
    std::shared_ptr<FakeHotKeySystem>& hotKeys = fakes.hotKeys;
    FixedProcessEnvironment& processEnvironment = fakes.processEnvironment;
    test::FakeClock& clock = fakes.clock;
    std::shared_ptr<UserDefaults>& defaults = fakes.defaults;
    test::MemoryLogSink log;
    std::unique_ptr<AppEnvironment> environment;
};

TEST_F(AppEnvironmentTest, StartUpRegistersTheSavedHotKeyAndRunsTheServices)
{
    AppEnvironment& env = boot();
    EXPECT_TRUE(env.captureHotKeyController().didRegisterHotKey());
    EXPECT_FALSE(env.captureHotKeyController().registrationError());
    // Key 49 with modifiers 6144 is the default chord, shown to the user as Ctrl + Alt + Space.
    EXPECT_TRUE(hotKeys->isRegistered(49, 6144));
    EXPECT_FALSE(env.stoppedForTestHost());
    EXPECT_TRUE(env.hasAgentLifecycleObservers());
    EXPECT_EQ(env.agentDetectionGeneration(), 1);
    ASSERT_NE(env.dueTaskReminderScheduler(), nullptr);
    EXPECT_EQ(env.friendReminderPollingScheduler(), nullptr) << "no backend session is stored";
    // The complete list is compared, so an extra line or a changed order at start-up fails the
    // test as well.
    EXPECT_EQ(log.lines(),
              (QStringList{QStringLiteral("event=app_first_open metadata_keys=mode"),
                           QStringLiteral("event=capture_hotkey_registered metadata_keys=kind"),
                           QStringLiteral("event=due_task_reminder_scheduler_started metadata_keys=")}));
    EXPECT_EQ(env.taskStore().tasks().size(), TodoTask::previewTasks().size())
        << "a new installation gets the samples";
}

TEST_F(AppEnvironmentTest, StoresShareTheDatabaseAndAgentTaskOverridesReachTheRunStore)
{
    AppEnvironment& env = boot();
    const AgentRun run =
        env.agentRunStore()
            .recordRunStart(AgentProvider::Codex, QStringLiteral("session-hash"), std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, clock.now())
            .run;
    // The run needs its task in the store first; otherwise completing run.taskID would have no
    // task to act on.
    env.taskStore().ensureCodeAgentTask(run, QStringLiteral("Agent turn"), std::nullopt);
    // Only the task store is told. The override reaches the run store through the connection the
    // environment makes between the two.
    env.taskStore().complete(run.taskID);
    EXPECT_EQ(env.agentRunStore().run(run.taskID)->userOverride, AgentRunUserOverride::Completed);

    // Ends the first environment before the second one opens the same database.
    environment.reset();
    AppEnvironment& again = boot();
    EXPECT_EQ(again.agentRunStore().run(run.taskID)->userOverride, AgentRunUserOverride::Completed)
        << "runs and tasks come back from the database";
    // One more than the samples: the agent's task came back, and the samples were not added a
    // second time.
    EXPECT_EQ(again.taskStore().tasks().size(), TodoTask::previewTasks().size() + 1);
    EXPECT_EQ(defaults->integerValue(QStringLiteral("storage.schemaVersion")), 1) << "the schema gate ran";
}

TEST_F(AppEnvironmentTest, DatabaseReadAheadOnAnotherThreadIsTakenOverWhole)
{
    // A fixed creation time makes the list independent of the moment the test runs.
    TodoTaskList stored = TodoTask::makePreviewTasks(QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC));
    // The changed title tells the stored list apart from the samples a new installation would
    // receive.
    stored.first().title = QStringLiteral("Stored before the launch");
    // Puts the list into the database before the launch, so that the background reader finds it.
    PreloadedDatabase::load(defaults, PrivacyLogger()).database->save(stored);

    AppEnvironment::Dependencies dependencies = fakes.make();
    dependencies.preloadedDatabase = PreloadedDatabase::loadInBackground(defaults, PrivacyLogger());
    environment = AppEnvironment::bootstrap(std::move(dependencies));
    EXPECT_EQ(environment->taskStore().tasks(), stored);
    // A QObject belongs to the thread that created it, here the reader's, unless it is moved. Left
    // there, its timers and queued calls would have no running event loop.
    EXPECT_EQ(environment->localStore().thread(), environment->thread())
        << "the store belongs to the GUI thread, not to the ended reader";

    environment->taskStore().complete(stored.first().id);
    const TodoTaskList changed = environment->taskStore().tasks();
    // The environment ends before the database is read again, so pending changes have been written
    // by then.
    environment.reset();
    EXPECT_EQ(PreloadedDatabase::load(defaults, PrivacyLogger()).tasks, changed)
        << "changes reach the database";
}

TEST_F(AppEnvironmentTest, ASettingsFileThatCannotBeReadIsLoggedAndLeftAlone)
{
    const QString path = UserDefaults::standardFilePath();
    // A new home may not have the settings folder yet, and the link cannot be made without it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(QFile::link(path, path)); // a link to itself cannot be opened
    // Replaces the shared settings object before boot, so the environment meets the unreadable
    // file from its first read.
    fakes.defaults = std::make_shared<UserDefaults>(path);
    AppEnvironment& env = boot();
    EXPECT_TRUE(env.captureHotKeyController().didRegisterHotKey());
    EXPECT_EQ(linesWith(QStringLiteral("event=user_defaults_read_failed metadata_keys=")), 1);
    // At least one, because how often start-up tries to write is not what matters here; the read
    // failure, in contrast, must be reported exactly once.
    EXPECT_GE(linesWith(QStringLiteral("event=user_defaults_write_failed metadata_keys=")), 1);
    // A write that replaced the path with a regular file would have destroyed what the user had
    // there.
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    // The task database is separate from the settings file and must not report a problem because
    // of it.
    EXPECT_EQ(env.localStore().savingProblem(), LocalStoreSavingProblem::None);
}

TEST_F(AppEnvironmentTest, NewerStoredSchemaDoesNotStopStartUp)
{
    // Start-up itself records version 1, so 2 stands for data from a later release.
    defaults->setInteger(QStringLiteral("storage.schemaVersion"), 2);
    AppEnvironment& env = boot();
    EXPECT_TRUE(env.captureHotKeyController().didRegisterHotKey());
    // The number must not be lowered to 1, or the stored data would pass for the older layout.
    EXPECT_EQ(defaults->integerValue(QStringLiteral("storage.schemaVersion")), 2);
    EXPECT_FALSE(log.contains(QStringLiteral("schema")));
}

TEST_F(AppEnvironmentTest, TestHostStopsStartUpRightAfterTheHotKey)
{
    {
        log.clear();
        AppEnvironment::Dependencies dependencies = fakes.make();
        dependencies.stopAfterHotKey = true;
        // Monitoring is switched on in the settings, so the missing observers below can only come
        // from the early stop.
        defaults->setBool(QStringLiteral("agentMonitoring.enabled"), true);
        environment = AppEnvironment::bootstrap(std::move(dependencies));
        AppEnvironment& env = *environment;
        EXPECT_TRUE(env.stoppedForTestHost());
        EXPECT_TRUE(env.captureHotKeyController().didRegisterHotKey()) << "the hot key is still registered";
        EXPECT_EQ(linesWith(QStringLiteral("event=app_first_open metadata_keys=mode")), 1);
        EXPECT_FALSE(env.hasAgentLifecycleObservers());
        // A normal start-up reaches 1; zero means that detection was never begun.
        EXPECT_EQ(env.agentDetectionGeneration(), 0);
        EXPECT_EQ(env.dueTaskReminderScheduler(), nullptr);
        // Gives a start-up task that was merely queued the chance to run, so the null check after
        // it means something.
        QCoreApplication::processEvents();
        EXPECT_EQ(env.friendReminderPollingScheduler(), nullptr) << "not even from the start-up task";
        EXPECT_FALSE(log.contains(QStringLiteral("due_task_reminder_scheduler_started")));
    }
}

TEST_F(AppEnvironmentTest, FirstOpenIsLoggedAtEveryLaunch)
{
    boot();
    // The settings survive the reset, so the second line shows that no stored mark holds it back.
    environment.reset();
    boot();
    EXPECT_EQ(linesWith(QStringLiteral("event=app_first_open metadata_keys=mode")), 2);
}

TEST_F(AppEnvironmentTest, OfflineExtractionUnlessABackendAddressIsConfigured)
{
    const QString base = QStringLiteral("VELLOMARK_API_BASE_URL");
    const QString development = QStringLiteral("http://127.0.0.1:8001/vellomark/api/v1/ai/extract-tasks");
    const struct {
        std::optional<QString> mockValue;
        std::optional<QString> baseValue;
        // Nothing: the offline client.
        std::optional<QString> endpoint;
    } cases[] = {
        // No address anywhere: nobody runs the development endpoint, so the text stays here.
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, QStringLiteral("$(VELLOMARK_API_BASE_URL)"), std::nullopt},
        {std::nullopt, QStringLiteral("   "), std::nullopt},
        {QStringLiteral("0"), std::nullopt, std::nullopt},
        // The development endpoint is used when it is named.
        {std::nullopt, QStringLiteral("http://127.0.0.1:8001/vellomark/api"), development},
        {std::nullopt, QStringLiteral("  https://api.example.test/base/  "),
         QStringLiteral("https://api.example.test/base/v1/ai/extract-tasks")},
        // Only the exact value "1" selects the offline client over a configured address.
        {QString(), QStringLiteral("https://api.example.test"),
         QStringLiteral("https://api.example.test/v1/ai/extract-tasks")},
        {QStringLiteral("true"), QStringLiteral("https://api.example.test"),
         QStringLiteral("https://api.example.test/v1/ai/extract-tasks")},
        {QStringLiteral(" 1"), QStringLiteral("https://api.example.test"),
         QStringLiteral("https://api.example.test/v1/ai/extract-tasks")},
        {QStringLiteral("1"), QStringLiteral("https://api.example.test"), std::nullopt},
    };
    for (const auto& entry : cases) {
        // Starts from no variables at all, or an address set by one case would leak into the next.
        processEnvironment = FixedProcessEnvironment();
        if (entry.mockValue) {
            processEnvironment.set(AppEnvironment::kMockAIVariable, *entry.mockValue);
        }
        if (entry.baseValue) {
            processEnvironment.set(base, *entry.baseValue);
        }
        // Names the case in each failure message, as all of them share the same checks.
        const std::string label = entry.mockValue.value_or(QStringLiteral("<unset>")).toStdString() + " / " +
                                  entry.baseValue.value_or(QStringLiteral("<unset>")).toStdString();
        AIClient& client = boot().aiClient();
        // An expected endpoint means the backend. Without one, the exact mock value "1" counts as
        // the user's request, and the remaining cases, such as mock "0" with no address, stay here
        // for lack of a backend.
        const ExtractionPlace expectedPlace = entry.endpoint ? ExtractionPlace::Backend
                                              : entry.mockValue == QStringLiteral("1")
                                                  ? ExtractionPlace::ThisComputerOnRequest
                                                  : ExtractionPlace::ThisComputerWithoutBackend;
        EXPECT_EQ(client.extractionPlace(), expectedPlace) << label;
        if (entry.endpoint) {
            auto* http = dynamic_cast<HTTPAIClient*>(&client);
            // Asserted, because the next line dereferences the result of the cast.
            ASSERT_NE(http, nullptr) << label;
            EXPECT_EQ(http->endpoint().toString(), *entry.endpoint) << label;
        } else {
            EXPECT_NE(dynamic_cast<MockAIClient*>(&client), nullptr) << label;
        }
    }
}

TEST_F(AppEnvironmentTest, RefusedSavedHotKeyIsReportedAndTriedAgainUntilItWorks)
{
    // Taken before boot, so the registration during start-up is the one that fails.
    hotKeys->takenChords.insert({49, 6144});
    AppEnvironment& env = boot();
    EXPECT_FALSE(env.captureHotKeyController().didRegisterHotKey());
    EXPECT_EQ(env.captureHotKeyController().registrationError(),
              QStringLiteral("Ctrl + Alt + Space is already used by another app or system shortcut."));
    EXPECT_EQ(linesWith(QStringLiteral("event=capture_hotkey_registration_failed metadata_keys=")), 1)
        << "the start-up failure line carries no metadata";
    ASSERT_NE(env.dueTaskReminderScheduler(), nullptr) << "start-up goes on";

    // A repeated attempt while the chord is still taken must fail quietly and leave the controller
    // ready for another.
    env.captureHotKeyController().registerConfiguredHotKeyIfNeeded(); // shown again, still taken
    EXPECT_FALSE(env.captureHotKeyController().didRegisterHotKey());

    hotKeys->takenChords.clear();
    // The spy is set up after the failed attempts, so it counts only the change from an error to
    // none.
    QSignalSpy errorChanged(&env.captureHotKeyController(),
                            &CaptureHotKeyController::registrationErrorChanged);
    env.captureHotKeyController().registerConfiguredHotKeyIfNeeded();
    EXPECT_TRUE(env.captureHotKeyController().didRegisterHotKey());
    EXPECT_FALSE(env.captureHotKeyController().registrationError());
    EXPECT_EQ(errorChanged.size(), 1);

    // Compared with the count so far rather than a fixed number, because the failed attempts may
    // be counted too.
    const int registrations = hotKeys->registerCount;
    env.captureHotKeyController().registerConfiguredHotKeyIfNeeded();
    EXPECT_EQ(hotKeys->registerCount, registrations) << "nothing happens once registered";
}

TEST_F(AppEnvironmentTest, WithoutX11TheHotKeyIsUnavailableAndTheApplicationRunsOn)
{
    // The test process runs on the offscreen platform, as under Wayland: no key grabs.
    AppEnvironment::Dependencies dependencies = fakes.make();
    // Uses the application's own backend choice in place of the fake hot key system.
    dependencies.makeHotKeyBackend = [] { return GlobalHotKeyBackend::createForApplication(); };
    environment = AppEnvironment::bootstrap(std::move(dependencies));
    EXPECT_FALSE(environment->captureHotKeyController().didRegisterHotKey());
    EXPECT_EQ(environment->captureHotKeyController().registrationError(),
              QStringLiteral("Unable to enable global shortcuts. Restart Vellomark and try again."));
    EXPECT_NE(environment->dueTaskReminderScheduler(), nullptr);
}

TEST_F(AppEnvironmentTest, FailureMessagesFollowTheLanguage)
{
    // The chord is taken in all four cases. When the handler is unavailable as well, that message
    // wins, since no other chord would help either.
    const struct {
        const char* language;
        bool handlerAvailable;
        QString message;
    } cases[] = {
        {"en", true, QStringLiteral("Ctrl + Alt + Space is already used by another app or system shortcut.")},
        {"zh-Hans", true, QStringLiteral("快捷键“Ctrl + Alt + Space”已被其他应用或系统快捷键占用。")},
        {"en", false, QStringLiteral("Unable to enable global shortcuts. Restart Vellomark and try again.")},
        {"zh-Hans", false, QStringLiteral("无法启用全局快捷键。请重启 Vellomark 后再试。")},
    };
    for (const auto& entry : cases) {
        defaults->setString(QStringLiteral("app.language"), QString::fromLatin1(entry.language));
        // Each case gets its own hot key system, because the environment of the previous case is
        // still alive while the next one boots.
        hotKeys = std::make_shared<FakeHotKeySystem>();
        hotKeys->handlerAvailable = entry.handlerAvailable;
        hotKeys->takenChords.insert({49, 6144});
        EXPECT_EQ(boot().captureHotKeyController().registrationError(), entry.message) << entry.language;
    }
}

TEST_F(AppEnvironmentTest, UpdatingToATakenKeyKeepsTheSavedKeyAndReportsIt)
{
    AppEnvironment& env = boot();
    // Marked after boot: the default chord is registered normally and only the new one is refused.
    hotKeys->takenChords.insert({40, 0x300});
    // Drops the start-up lines, so the comparison below sees the update alone.
    log.clear();

    EXPECT_FALSE(env.captureHotKeyController().update(kCommandShiftK));
    EXPECT_EQ(env.captureHotKeyController().registrationError(),
              QStringLiteral("Super + Shift + K is already used by another app or system shortcut."));
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("event=capture_hotkey_registration_failed metadata_keys=kind")});
    // A default-constructed CaptureHotKey is the default chord, so the setting is unchanged in
    // memory, and the next check shows it is unchanged in the store.
    EXPECT_EQ(env.settingsStore().settings().captureHotKey, CaptureHotKey{});
    EXPECT_FALSE(defaults->contains(QStringLiteral("capture.hotKey.kind")));
    EXPECT_TRUE(hotKeys->isRegistered(49, 6144)) << "the previous chord keeps working";
    EXPECT_TRUE(env.captureHotKeyController().didRegisterHotKey());
}

TEST_F(AppEnvironmentTest, UpdatingToAFreeKeyRegistersAndSavesIt)
{
    AppEnvironment& env = boot();
    log.clear();
    // Success has four visible parts, checked in turn: the setting, its stored form, the
    // registered chord and the release of the old one.
    EXPECT_TRUE(env.captureHotKeyController().update(kCommandShiftK));
    EXPECT_EQ(env.settingsStore().settings().captureHotKey, kCommandShiftK);
    EXPECT_EQ(defaults->stringValue(QStringLiteral("capture.hotKey.kind")), QStringLiteral("custom"));
    EXPECT_EQ(defaults->integerValue(QStringLiteral("capture.hotKey.keyCode")), 40);
    EXPECT_TRUE(hotKeys->isRegistered(40, 0x300));
    // The old chord must be released, or two chords would start a capture.
    EXPECT_FALSE(hotKeys->isRegistered(49, 6144));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("event=capture_hotkey_registered metadata_keys=kind")});
}

// A key that cannot be written to the settings file works for the run: it stays registered
// and chosen, the old one is released, and the log says it was not saved.
TEST_F(AppEnvironmentTest, UpdatingWhileTheSettingsCannotBeWrittenKeepsTheNewKeyForTheRun)
{
    AppEnvironment& env = boot();
    // Suspending releases the old chord first, so the update starts with nothing registered.
    env.captureHotKeyController().suspendForEditing();
    QSignalSpy notSaved(&env.settingsStore(), &LocalSettingsStore::writeFailed);
    log.clear();
    {
        // Writing fails only inside this block. The folder is usable again before the file is read
        // back below.
        const test::BlockedFolder blocked(QFileInfo(defaults->filePath()).absolutePath());
        // Ends the test where the folder can still be written to, since the update would then be
        // saved and the later checks would mislead.
        ASSERT_TRUE(blocked.isBlocked());
        EXPECT_TRUE(env.captureHotKeyController().update(kCommandShiftK));
    }
    EXPECT_EQ(notSaved.count(), 1);
    EXPECT_EQ(env.settingsStore().settings().captureHotKey, kCommandShiftK);
    // Opens the file afresh, because the running settings object could answer from memory with a
    // value that never reached the disk.
    EXPECT_FALSE(UserDefaults(defaults->filePath()).contains(QStringLiteral("capture.hotKey.kind")));
    EXPECT_TRUE(hotKeys->isRegistered(40, 0x300)) << "the new chord works";
    EXPECT_FALSE(hotKeys->isRegistered(49, 6144));
    EXPECT_TRUE(env.captureHotKeyController().didRegisterHotKey());
    EXPECT_EQ(env.captureHotKeyController().registrationError(), std::nullopt);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("event=capture_hotkey_not_saved metadata_keys=kind")));
}

TEST_F(AppEnvironmentTest, SuspendThenRestoreRegistersTheSavedKeyWithoutWritingIt)
{
    AppEnvironment& env = boot();
    // The chord is marked as taken although it is already registered here. The next call must
    // leave it alone, since a new attempt would now fail.
    hotKeys->takenChords.insert({49, 6144});
    env.captureHotKeyController().registerConfiguredHotKeyIfNeeded();
    hotKeys->takenChords.clear();

    env.captureHotKeyController().suspendForEditing();
    EXPECT_FALSE(env.captureHotKeyController().didRegisterHotKey());
    EXPECT_TRUE(hotKeys->registrations.empty());
    // With no chord registered the press finds no receiver, which is what lets an editor take the
    // same keys as input.
    EXPECT_FALSE(hotKeys->press(49, 6144));

    log.clear();
    // Restoring takes the chord from the settings in memory and registers it again; it must not
    // store the default as if the user had chosen it.
    env.captureHotKeyController().restoreAfterEditing();
    EXPECT_TRUE(env.captureHotKeyController().didRegisterHotKey());
    EXPECT_TRUE(hotKeys->isRegistered(49, 6144));
    EXPECT_FALSE(defaults->contains(QStringLiteral("capture.hotKey.kind"))) << "nothing is saved";
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("event=capture_hotkey_registered metadata_keys=kind")});

    env.captureHotKeyController().suspendForEditing();
    // Second round: another program takes the chord while it is released for editing, so restoring
    // it fails and has to be reported.
    hotKeys->takenChords.insert({49, 6144});
    log.clear();
    env.captureHotKeyController().restoreAfterEditing();
    EXPECT_FALSE(env.captureHotKeyController().didRegisterHotKey());
    EXPECT_TRUE(env.captureHotKeyController().registrationError());
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("event=capture_hotkey_registration_failed metadata_keys=kind")});
}

TEST_F(AppEnvironmentTest, SettingsSettersNotifyWriteAndLog)
{
    AppEnvironment& env = boot();
    QSignalSpy willChange(&env.settingsCommands(), &SettingsCommands::willChange);
    log.clear();
    env.settingsCommands().updateStatusIslandMode(StatusIslandMode::Hidden);
    env.settingsCommands().updateDefaultTodaySortMode(DefaultTodaySortMode::Due);
    env.settingsCommands().updateLanguage(AppLanguage::Chinese);
    // One announcement for each of the three setters, even though they change unrelated settings.
    EXPECT_EQ(willChange.size(), 3);
    EXPECT_EQ(env.settingsStore().settings().statusIslandMode, StatusIslandMode::Hidden);
    EXPECT_EQ(env.settingsStore().settings().defaultTodaySortMode, DefaultTodaySortMode::Due);
    EXPECT_EQ(env.settingsStore().settings().language, AppLanguage::Chinese);
    // The language is stored by its code, not by the name of the enum value.
    EXPECT_EQ(defaults->stringValue(QStringLiteral("app.language")), QStringLiteral("zh-Hans"));
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("event=status_island_mode_updated metadata_keys=mode"),
                                        QStringLiteral("event=today_default_sort_updated metadata_keys=mode"),
                                        QStringLiteral("event=language_updated metadata_keys=language")}));
}

TEST_F(AppEnvironmentTest, HotKeyPressRequestsACaptureUnlessCaptureIsSwitchedOff)
{
    // A request reaches the floating capture road, whose selection the fake user cancels.
    const QStringList captured = {QStringLiteral("event=capture_pipeline_requested metadata_keys=source"),
                                  QStringLiteral("event=capture_started metadata_keys=surface"),
                                  QStringLiteral("event=capture_pipeline_cancelled metadata_keys=source")};
    // The settings persist from case to case, so the unset case has to come first: once a value is
    // written, the default can no longer be observed. It behaves like true.
    const struct {
        std::optional<bool> captureEnabled;
        QStringList lines;
    } cases[] = {
        {std::nullopt, captured},
        {true, captured},
        {false, {QStringLiteral("event=capture_pipeline_request_skipped metadata_keys=reason,source")}},
    };
    for (const auto& entry : cases) {
        if (entry.captureEnabled) {
            defaults->setBool(QStringLiteral("capture.enabled"), *entry.captureEnabled);
        }
        // A fresh system makes sure that the press reaches the environment booted next, not the
        // one it replaces.
        hotKeys = std::make_shared<FakeHotKeySystem>();
        boot();
        log.clear();
        ASSERT_TRUE(hotKeys->press(49, 6144));
        // The press only queues the request, so nothing is logged until the event loop has run.
        QCoreApplication::processEvents();
        EXPECT_EQ(log.lines(), entry.lines);
        // The cancelled capture must leave the pipeline idle, or a later press would find it busy.
        EXPECT_FALSE(environment->floatingCapturePipelineController().isRunning());
    }
}

TEST_F(AppEnvironmentTest, HotKeyPressAfterTheEnvironmentIsGoneDoesNothing)
{
    boot();
    // A copy of the callback outlives the environment, like a key event that is still on its way
    // when the application ends.
    const auto handler = hotKeys->handler;
    environment.reset();
    log.clear();
    handler(1);
    // Runs whatever the late call might have queued, so an empty log afterwards is conclusive.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.lines().isEmpty());
}

// Adds a boot, a record of the posted notification names and a counting opener. The booting comes
// before the connection, so posts made during start-up do not end up in the record.
class OpenMainWindowTest : public AppEnvironmentTest {
protected:
    void SetUp() override
    {
        boot();
        connection = QObject::connect(&NotificationHub::defaultHub(), &NotificationHub::posted,
                                      [this](const QString& name, const QVariant&) { posted << name; });
        environment->mainWindowOpening().setOpener([this] { ++openerCalls; });
    }
    // The connection has no context object and the default hub outlives the test. Left connected,
    // it would write to the list of a destroyed fixture at the next post.
    void TearDown() override { QObject::disconnect(connection); }

    QMetaObject::Connection connection;
    QStringList posted;
    int openerCalls = 0;
};

TEST_F(OpenMainWindowTest, HiddenMainWindowIsShownAndTheNotificationPostedAfterTheDelay)
{
    // A QWidget starts hidden, which is the state this test needs.
    QWidget window;
    window.setObjectName(QStringLiteral("VellomarkMainWindow"));
    window.setWindowTitle(QStringLiteral("Vellomark"));
    environment->mainWindowOpening().open(NotificationName::openTodayList);
    EXPECT_EQ(openerCalls, 0) << "a hidden window still counts as the main window";
    // Stops 1 ms before the 80 ms delay is over, so the following step shows that the window and
    // the notification both wait for it.
    clock.advance(79ms);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(posted.isEmpty());
    clock.advance(1ms);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(posted, QStringList{NotificationName::openTodayList});
}

TEST_F(OpenMainWindowTest, MinimisedMainWindowIsRestored)
{
    QWidget window;
    // No object name is set here: the title alone is enough for the window to be recognised.
    window.setWindowTitle(QStringLiteral("Vellomark"));
    window.showMinimized();
    environment->mainWindowOpening().open(NotificationName::openDiagnostics);
    clock.advance(80ms);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(posted, QStringList{NotificationName::openDiagnostics});
}

TEST_F(OpenMainWindowTest, WithoutAMainWindowTheOpenerIsCalledAndEachRequestPostsItsOwnName)
{
    // It carries the main window's object name on purpose, so only its tool window type can rule
    // it out.
    QWidget panel(nullptr, Qt::Tool);
    panel.setObjectName(QStringLiteral("VellomarkMainWindow"));
    environment->mainWindowOpening().open(NotificationName::openTodayList);
    environment->mainWindowOpening().open(NotificationName::openFriendReminders);
    EXPECT_EQ(openerCalls, 2) << "panels are no main windows";
    // Both requests were made at the same moment and come due together; they keep their order, and
    // neither replaces the other.
    clock.advance(80ms);
    EXPECT_EQ(posted, (QStringList{NotificationName::openTodayList, NotificationName::openFriendReminders}));
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(OpenMainWindowTest, RequestToOpenAgentTasksOpensTheMainWindowOnTheAgentTasks)
{
    // Start-up has already set up the observation. If this call added another, the single post
    // below would call the opener twice.
    environment->configureAgentLifecycleObservation(); // a second call adds nothing
    // The request is answered in two stages: the opener runs within the post, and openAgentTasks
    // follows after the delay, when the window can be expected to listen.
    NotificationHub::defaultHub().post(NotificationName::requestOpenAgentTasks);
    EXPECT_EQ(openerCalls, 1);
    clock.advance(80ms);
    EXPECT_EQ(posted,
              (QStringList{NotificationName::requestOpenAgentTasks, NotificationName::openAgentTasks}));
}

} // namespace
} // namespace vellomark
