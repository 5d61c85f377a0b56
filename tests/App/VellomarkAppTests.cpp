/*
 * Runs a whole VellomarkApp on fake dependencies, in a home folder of its own, and checks what its
 * windows, stores, log and files show through start, navigation and quit. The main fixture builds
 * the app but leaves start() to the test, which can first prepare settings or fakes; tests of a
 * file in the settings' or database's place close that app and build another. Input goes in
 * through actions, buttons, commands or the process-wide NotificationHub. Much of the work comes
 * on later event-loop turns, so tests wait for it or pump events, and advance the fake clock by
 * hand.
 */
#include "AgentMonitoring/Core/AgentRunStore.h"
#include "App/AppDelegate.h"
#include "App/AppIcons.h"
#include "App/AppTerminationCoordinator.h"
#include "App/FakeAppDependencies.h"
#include "App/MainWindowConfigurator.h"
#include "App/SettingsWindowPresenter.h"
#include "App/VellomarkApp.h"
#include "App/VellomarkCommands.h"
#include "App/VellomarkMainWindow.h"
#include "App/VellomarkMenuBarCommands.h"
#include "CalendarImport/CalendarAccessDialog.h"
#include "Capture/CapturePipelineView.h"
#include "Capture/ScreenCaptureCoordinator.h"
#include "Core/AppSettings.h"
#include "Core/AppTerminationState.h"
#include "Core/CoreDataLocalStore.h"
#include "Core/NotificationHub.h"
#include "FriendReminders/UI/FriendPermissionCard.h"
#include "FriendReminders/UI/FriendReminderComposerPanel.h"
#include "FriendReminders/UI/FriendRemindersContent.h"
#include "MainWindow/OnboardingGuideView.h"
#include "MainWindow/RootSidebar.h"
#include "MainWindow/RootView.h"
#include "MainWindow/SavingProblemNotice.h"
#include "MainWindow/SidebarItemButton.h"
#include "Platform/UserDefaults.h"
#include "Settings/SettingsView.h"
#include "Today/TodayListView.h"
#include "UI/LanguageSource.h"
#include "UI/SheetPresenter.h"
#include "UI/TabOrder.h"
#include "support/AccessibleEventLog.h"
#include "support/BlockedFolder.h"
#include "support/DecorationChecks.h"
#include "support/FakeClock.h"
#include "support/FifoInPlace.h"
#include "support/MemoryLogSink.h"
#include "support/SqliteFullDisk.h"
#include "support/TestEnvironment.h"
#include "support/TextChecks.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

// Each test gets a built but not started app. The interface language and the termination state
// belong to the process, not to the app, so the fixture puts them back itself; otherwise a test
// that switches to Chinese or quits would change the tests after it.
class VellomarkAppTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override
    {
        // Cleared before the app is built, so that the new app does not come up in a process still
        // marked as terminating.
        AppTerminationState::resetForTesting();
        app = std::make_unique<VellomarkApp>(fakes.make());
    }
    void TearDown() override
    {
        // The app goes first, while the fakes it was built from still exist and before the shared
        // language is set back to English.
        app.reset();
        ui::LanguageSource::shared().setLanguage(AppLanguage::English);
        AppTerminationState::resetForTesting();
    }

    test::FakeAppDependencies fakes;
    // Another name for the clock inside fakes, so it has to be declared after fakes. Advancing it
    // moves the time that fakes hands out.
    test::FakeClock& clock = fakes.clock;
    test::MemoryLogSink log;
    // Declared last and therefore destroyed first, before the log and the fakes, should it still
    // be set when the fixture itself goes.
    std::unique_ptr<VellomarkApp> app;
};

// Checks the order of the start: the window and its opener are there from construction, the island
// gets its services only after the first frame, and a capture asked for through the island then
// reaches the capture pipeline.
TEST_F(VellomarkAppTest, StartShowsTheMainWindowAndHandsTheIslandItsServices)
{
    VellomarkMainWindow& window = app->mainWindow();
    EXPECT_EQ(window.objectName(), QStringLiteral("VellomarkMainWindow"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vellomark"));
    EXPECT_TRUE(app->environment().mainWindowOpening().hasOpener());
    EXPECT_FALSE(app->statusIslandController().services()) << "configured after the first frame";
    // Only the sizes are compared here; the pictures themselves are compared in AppIconsTest.
    EXPECT_EQ(QApplication::windowIcon().availableSizes(), AppIcons::applicationIcon().availableSizes());

    // The island's set-up must not hold up the main window's first frame.
    std::optional<bool> islandBeforeFirstFrame;
    // Notes whether the island had its services at the moment of the signal. The optional stays
    // empty if the signal never comes, so the later comparison with false fails both for an island
    // set up too early and for a frame that was never reported.
    QObject::connect(&window, &VellomarkMainWindow::firstPainted, &window,
                     [&] { islandBeforeFirstFrame = app->statusIslandController().services().has_value(); });
    app->start();
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return app->statusIslandController().services().has_value(); }));
    EXPECT_EQ(islandBeforeFirstFrame, std::optional(false));
    const auto& island = app->statusIslandController().services();
    // Checked before island is dereferenced below, as services() gives an optional.
    ASSERT_TRUE(island);
    AppEnvironment& environment = app->environment();
    // Addresses are compared, not contents: the island has to work on the environment's own
    // stores, or a change made in one place would not be seen in the other.
    EXPECT_EQ(island->taskStore, &environment.taskStore());
    EXPECT_EQ(island->settingsStore, &environment.settingsStore());
    EXPECT_EQ(island->agentRunStore, &environment.agentRunStore());
    EXPECT_TRUE(app->statusIslandController().isShown()) << "the island appears with the default settings";
    EXPECT_TRUE(environment.captureHotKeyController().didRegisterHotKey());

    log.clear();
    island->requestCapture();
    EXPECT_EQ(log.lines().value(0), QStringLiteral("event=capture_pipeline_requested metadata_keys=source"));
    EXPECT_TRUE(log.contains(QStringLiteral("event=capture_started metadata_keys=surface")));
}

// Start-up work that waits for the main window's first frame runs once, after that frame (on a
// window drawn already, on the next turn of the event loop), or when the window is not drawn.
TEST_F(VellomarkAppTest, WorkAfterTheFirstFrameRunsOnceAfterItOrWhenTheWindowIsNotDrawn)
{
    VellomarkMainWindow& window = app->mainWindow();
    int undrawnRuns = 0;
    // The window is not shown yet, so no frame can set this work off; it has to run when the
    // one-millisecond limit is over.
    window.afterFirstFrame([&] { ++undrawnRuns; }, std::chrono::milliseconds(1));
    ASSERT_TRUE(test::waitUntil([&] { return undrawnRuns == 1; })) << "the window was never shown";

    int runs = 0;
    std::optional<int> runsAtFirstFrame;
    // With a limit of an hour, a run seen by the wait below must come from the frame and not from
    // the limit.
    window.afterFirstFrame([&] { ++runs; }, std::chrono::hours(1));
    // Connected after the work is registered. Slots run in the order of their connection, so work
    // called straight from the signal would already have made runs 1 here; the expected 0 shows
    // that it comes after the signal.
    QObject::connect(&window, &VellomarkMainWindow::firstPainted, &window, [&] { runsAtFirstFrame = runs; });
    app->start();
    ASSERT_TRUE(test::waitUntil([&] { return runs == 1; }));
    EXPECT_EQ(runsAtFirstFrame, std::optional(0));

    int later = 0;
    // The window has been drawn by now, so no further first frame will come. The work has to be
    // queued for a later turn, neither run inside this call nor left to the limit of an hour.
    window.afterFirstFrame([&] { ++later; }, std::chrono::hours(1));
    EXPECT_EQ(later, 0) << "not in the caller's own turn";
    ASSERT_TRUE(test::waitUntil([&] { return later == 1; }));
    // One more round of events gives a wrong second run the chance to show. undrawnRuns must still
    // be 1 as well: work that ran on its limit is not run again when the frame comes after all.
    QApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(undrawnRuns, 1);
}

// The application icon's pictures drawn on a thread of their own make the icon drawn at once.
TEST(AppIconsTest, TheIconDrawnAheadIsTheIconDrawnAtOnce)
{
    const QIcon atOnce = AppIcons::applicationIcon();
    const QIcon ahead = AppIcons::iconOf(AppIcons::drawApplicationIconAhead().get());
    // Without a size the loop below would compare nothing and the test would pass on two empty
    // icons.
    ASSERT_FALSE(atOnce.availableSizes().isEmpty());
    EXPECT_EQ(ahead.availableSizes(), atOnce.availableSizes());
    for (const QSize size : atOnce.availableSizes()) {
        // Compared as images, pixel by pixel, at each size; the size in the message tells which
        // picture differs.
        EXPECT_EQ(ahead.pixmap(size).toImage(), atOnce.pixmap(size).toImage()) << size.width();
    }
}

// The app is not started here, so the window can only be visible because the tray action showed
// it. The notification that opens the Today list follows after a delay on the fake clock.
TEST_F(VellomarkAppTest, TrayShowItemBringsTheMainWindowForwardOnTheTodayList)
{
    QStringList posted;
    const auto connection =
        QObject::connect(&NotificationHub::defaultHub(), &NotificationHub::posted,
                         [&posted](const QString& name, const QVariant&) { posted << name; });
    app->menuBarCommands().showAction()->trigger();
    // Nothing is posted within the trigger itself; the notification is due only once the clock has
    // moved.
    EXPECT_TRUE(posted.isEmpty());
    clock.advance(80ms);
    QObject::disconnect(connection);
    // The whole list is compared, so a second notification or one of another name fails too.
    EXPECT_EQ(posted, QStringList{NotificationName::openTodayList});
    EXPECT_TRUE(app->mainWindow().isVisible());
}

// Closing the window is not quitting: the same window object stays alive, is hidden, and is shown
// again by reopen(). The test holds a reference to it throughout.
TEST_F(VellomarkAppTest, ClosingTheMainWindowHidesItAndAReopenBringsItBack)
{
    app->start();
    QCoreApplication::processEvents();
    // Lets the checks that follow a launch run out before the window is closed, so that what is
    // tested is a close in normal use.
    clock.advance(1000ms);
    VellomarkMainWindow& window = app->mainWindow();
    // QWidget::close() returns false when the close event was not accepted. The window turns the
    // event down and hides itself instead.
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
    clock.advance(1000ms);
    EXPECT_FALSE(window.isVisible()) << "the launch checks are over";

    app->reopen();
    clock.advance(0ms);
    EXPECT_TRUE(window.isVisible());
}

// Goes through the settings command, not through LanguageSource, so the whole path is covered:
// setting, shared language, then the texts of the main window's commands and of the tray menu.
TEST_F(VellomarkAppTest, LanguageSettingReachesTheViewsAndTheMenus)
{
    app->environment().settingsCommands().updateLanguage(AppLanguage::Chinese);
    EXPECT_EQ(ui::LanguageSource::shared().language(), AppLanguage::Chinese);
    EXPECT_EQ(app->mainWindow().commands().quitAction()->text(), QStringLiteral("退出 Vellomark"));
    // Emitted by hand, since no menu is opened here. The tray menu's text is read only after this
    // signal, while the main window's action has its new text as soon as the command returns.
    emit app->menuBarCommands().menu()->aboutToShow();
    EXPECT_EQ(app->menuBarCommands().quitAction()->text(), QStringLiteral("退出"));
    app->environment().settingsCommands().updateLanguage(AppLanguage::English);
    EXPECT_EQ(app->mainWindow().commands().quitAction()->text(), QStringLiteral("Quit Vellomark"));
}

// The settings window is made once and kept: closing it only hides it, and opening it again gives
// the same object, whether the request comes from the menu action or from openSettings().
TEST_F(VellomarkAppTest, SettingsWindowOpensOnceOnTheGeneralPane)
{
    app->mainWindow().commands().settingsAction()->trigger();
    SettingsView* settings = app->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->selectedSection(), SettingsPane::General);
    // 980 by 660 points, or less to fit the screen's free area.
    const QRect available = settings->screen()->availableGeometry();
    // The expected rectangle comes from the presenter's own function, so it holds on a screen of
    // whatever size. The next check is independent of that function and includes the window frame,
    // which geometry() leaves out.
    EXPECT_EQ(settings->geometry(), SettingsWindowPresenter::fittedGeometry(available, QSize(980, 660)));
    EXPECT_TRUE(available.contains(settings->frameGeometry()));
    settings->close();
    app->openSettings();
    EXPECT_EQ(app->settingsWindow(), settings);
    EXPECT_TRUE(settings->isVisible());
}

// Posts each navigation notification to the hub and reads the section straight afterwards, with no
// events run in between, so the root view has to switch within post().
TEST_F(VellomarkAppTest, RootViewFollowsTheNavigationNotifications)
{
    app->start();
    RootView& root = app->mainWindow().rootView();
    NotificationHub& hub = NotificationHub::defaultHub();
    // The order matters: each section differs from the one before it (diagnostics, today, friend
    // reminders, capture, today), so a notification that did nothing would leave the wrong section
    // and fail.
    const struct {
        QString name;
        RootView::Section section;
    } cases[] = {
        {NotificationName::openDiagnostics, RootView::Section::diagnostics},
        {NotificationName::openTodayList, RootView::Section::today},
        {NotificationName::openFriendReminders, RootView::Section::friendReminders},
        {NotificationName::startCapturePipeline, RootView::Section::capture},
        {NotificationName::openAgentTasks, RootView::Section::today},
    };
    for (const auto& entry : cases) {
        hub.post(entry.name);
        EXPECT_EQ(root.section(), entry.section) << entry.name.toStdString();
    }
    // One startCapturePipeline was posted in the loop, so the count is 1; moving on to the agent
    // tasks must not have raised it.
    EXPECT_EQ(root.captureTriggerCounter(), 1);
    hub.post(NotificationName::muteFlightReminders);
    EXPECT_FALSE(app->environment().settingsStore().settings().flightRemindersEnabled);
    // An unchecked downcast: it holds only as long as the environment's scheduler really is a
    // LocalReminderScheduler. If the dependencies came to supply another type, this line would
    // have to change with them.
    EXPECT_TRUE(static_cast<LocalReminderScheduler&>(app->environment().reminderScheduler()).isMuted());
    // The friend page's first refresh is still on its way: let it end before the test does.
    QElapsedTimer waited;
    waited.start();
    // Runs events in slices of up to 20 ms until the refresh is over. The time limit keeps a
    // refresh that never ends from hanging the test; running into it is not a failure here.
    while (app->environment().friendReminderStore().isLoading() && waited.elapsed() < test::kGenerousWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Settings that cannot be saved never keep a new user in the guide: with a FIFO in the
// settings file's place, or a settings folder that nothing can be written to (as on a full
// disk), Skip ends the guide for the run, a changed setting stays changed, and the window
// says once why settings are not kept.
TEST_F(VellomarkAppTest, SettingsThatCannotBeSavedNeverKeepTheGuideOpen)
{
    const QString settingsFile = UserDefaults::standardFilePath();
    const QString settingsFolder = QFileInfo(settingsFile).absolutePath();
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder that cannot be written");
        // The fixture's app is closed before its settings file is removed and something else put
        // in its place, so only the app built below meets the obstacle.
        app.reset();
        AppTerminationState::resetForTesting();
        // The result is ignored on purpose: there may be no file yet. What counts is that no saved
        // settings are left to say that the guide was done.
        QFile::remove(settingsFile);
        ASSERT_TRUE(QDir().mkpath(settingsFolder));
        // Both are declared outside the branches, as the obstacle has to stay in place for the
        // whole run of the app and not just until the end of the if.
        std::unique_ptr<test::FifoInPlace> inPlace;
        std::unique_ptr<test::BlockedFolder> blocked;
        if (fifo) {
            inPlace = std::make_unique<test::FifoInPlace>(settingsFile);
            ASSERT_TRUE(inPlace->isMade());
        } else {
            blocked = std::make_unique<test::BlockedFolder>(settingsFolder);
            ASSERT_TRUE(blocked->isBlocked());
        }
        // Defaults that use the real path, so that the app meets the FIFO or the blocked folder
        // when it reads and saves. They have to be set before make(), which hands the dependencies
        // to the new app.
        fakes.defaults = std::make_shared<UserDefaults>(settingsFile);
        app = std::make_unique<VellomarkApp>(fakes.make());
        app->start();
        RootView& root = app->mainWindow().rootView();
        ASSERT_TRUE(test::waitUntil([&] { return root.onboardingGuide() != nullptr; }));
        root.onboardingGuide()->skipButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return root.onboardingGuide() == nullptr; }));
        // The guide is not shown again when the window is drawn again, or later.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Hiding and showing the window makes it draw again, the moment at which a guide tied to
        // drawing could come back.
        app->mainWindow().hide();
        app->mainWindow().show();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(root.onboardingGuide(), nullptr);
        // Read from the store in memory: the step counts as done for this run although it could
        // not be written.
        EXPECT_TRUE(app->environment().settingsStore().settings().onboardingCompleted);

        app->environment().settingsCommands().updateStatusIslandMode(StatusIslandMode::Hidden);
        EXPECT_EQ(app->environment().settingsStore().settings().statusIslandMode, StatusIslandMode::Hidden);
        const SavingProblemNotice& notice = app->mainWindow().savingProblemNotice();
        EXPECT_FALSE(notice.isHidden());
        EXPECT_EQ(notice.text(),
                  AppCopy{}.settingsNotKept(app->environment().settingsStore().fileProblem(), settingsFile));
        // The comparison above takes its expected text from the same helper as the window, so the
        // start of the sentence is also checked against a literal.
        EXPECT_TRUE(notice.text().startsWith(QStringLiteral("Settings are not being saved")));
        // The app is closed while the obstacle is still there, so closing is covered too: the FIFO
        // is looked at only afterwards, and must not have been replaced by a plain file.
        app.reset();
        blocked.reset();
        if (fifo) {
            EXPECT_TRUE(inPlace->isStillThere());
        }
    }
}

// A new user sees the guide over the window; once it is done, the sidebar and its pages.
TEST_F(VellomarkAppTest, NewUserSeesTheGuideThenTheSidebarAndPages)
{
    app->start();
    RootView& root = app->mainWindow().rootView();
    // Over the page once its first frame is drawn.
    ASSERT_TRUE(test::waitUntil([&] { return root.onboardingGuide() != nullptr; }));
    EXPECT_TRUE(root.onboardingGuide()->isVisible());
    // X11 grants screen access: the first step goes straight on.
    EXPECT_TRUE(root.onboardingGuide()->screenRecordingGranted());
    // The agent step waits for the detection (it finds nothing here) before it goes on.
    QElapsedTimer waited;
    waited.start();
    // Presses the primary button until the guide is gone, without counting its steps. A press
    // while a step is still waiting does no harm, as the next round presses again; the time limit
    // ends the loop if a step never goes on.
    while (root.onboardingGuide() != nullptr && waited.elapsed() < test::kGenerousWaitMs) {
        root.onboardingGuide()->handlePrimaryAction();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The loop also ends when its time is up, so this check tells a finished guide from one that
    // got stuck.
    EXPECT_EQ(root.onboardingGuide(), nullptr);
    EXPECT_TRUE(app->environment().settingsStore().settings().onboardingCompleted);
    EXPECT_TRUE(root.sidebar()->isVisible());
    root.sidebar()->button(RootView::Section::history)->click();
    EXPECT_EQ(root.section(), RootView::Section::history);
    EXPECT_TRUE(root.currentPage()->isVisible());
    app->mainWindow().commands().openCapturePageAction()->trigger();
    EXPECT_EQ(root.section(), RootView::Section::capture);
    EXPECT_NE(root.capturePage(), nullptr);
}

// A calendar is there at the very first start: its question waits for the guide, whose
// sheet keeps the window to itself (Escape, backdrop), and comes once the guide is done.
TEST_F(VellomarkAppTest, TheCalendarQuestionWaitsForTheFirstStartGuideThenComesOnce)
{
    // Inside the test's own data folder, so the outcome does not depend on the calendars of
    // whoever runs the test. The file is written before start(), in time for the Today page's
    // first refresh.
    const QString folder = home().dataHome() + QStringLiteral("/evolution/calendar/system");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile calendar(folder + QStringLiteral("/calendar.ics"));
    ASSERT_TRUE(calendar.open(QIODevice::WriteOnly));
    calendar.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:plan\r\nSUMMARY:Plan the week\r\n"
                   "DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    calendar.close();
    // Counts only dialogs whose sheet is open, as a dialog object may exist without one. It looks
    // the dialogs up afresh at each call, so one made later is counted too.
    auto questions = [this] {
        int open = 0;
        for (CalendarAccessDialog* dialog : app->mainWindow().findChildren<CalendarAccessDialog*>()) {
            open += dialog->sheet() != nullptr && dialog->sheet()->isOpen() ? 1 : 0;
        }
        return open;
    };
    app->start();
    RootView& root = app->mainWindow().rootView();
    ASSERT_TRUE(test::waitUntil([&] { return root.onboardingGuide() != nullptr; }));
    // The Today page's first refresh has come to the question and held it back.
    ASSERT_TRUE(test::waitUntil([&] {
        return questions() > 0 ||
               log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("status=needs_user_action"));
    }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(questions(), 0);
    EXPECT_EQ(ui::SheetPresenter::sheetsOn(&root).size(), 1) << "the guide alone, with its backdrop";

    QElapsedTimer waited;
    waited.start();
    while (root.onboardingGuide() != nullptr && waited.elapsed() < test::kGenerousWaitMs) {
        // Checked before each press and not after it: the press that ends the guide is allowed to
        // bring the question.
        EXPECT_EQ(questions(), 0) << "nothing over the guide";
        root.onboardingGuide()->handlePrimaryAction();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(root.onboardingGuide(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return questions() == 1; })) << "asked once the guide is done";
    // The wait above stops at the first open question; these further 50 ms let a second one show
    // itself.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(questions(), 1) << "and once only";
}

// The root view does not keep the Today page once another section is shown: it deletes the page
// and builds a new one on return. A pointer to a page is therefore good only until the section
// changes.
TEST_F(VellomarkAppTest, TheTodaySectionShowsTheTodayPageBuiltAnewEachTime)
{
    app->start();
    RootView& root = app->mainWindow().rootView();
    // A QPointer becomes null when its widget is deleted, which makes the deletion visible without
    // touching freed memory.
    QPointer<QWidget> first = root.currentPage();
    ASSERT_NE(qobject_cast<TodayListView*>(first.data()), nullptr);
    NotificationHub::defaultHub().post(NotificationName::openDiagnostics);
    // Deferred deletions are not carried out by a plain processEvents() at this level, so they are
    // sent explicitly. Without this the old page would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(first, nullptr);
    NotificationHub::defaultHub().post(NotificationName::openTodayList);
    EXPECT_NE(qobject_cast<TodayListView*>(root.currentPage()), nullptr);
}

// "Open agent tasks" lands on the Today page's Agent tab with the agent reminders read, from
// whichever page the window shows, also when the Today page is built for the request.
TEST_F(VellomarkAppTest, OpenAgentTasksFromEveryPageShowsTheAgentTabAndReadsTheReminders)
{
    // Set before start(), so that the guide does not come up over the pages.
    app->environment().settingsStore().updateOnboardingCompleted(true);
    app->start();
    RootView& root = app->mainWindow().rootView();
    AgentRunStore& runs = app->environment().agentRunStore();
    // One run serves all the sections. Only its id is needed later, to set its reminder back to
    // unread before each request.
    const AgentRun run = runs.recordRunStart(AgentProvider::Codex, QStringLiteral("s1"), std::nullopt,
                                             std::nullopt, std::nullopt, std::nullopt, clock.now())
                             .run;
    for (const RootView::Section section :
         {RootView::Section::today, RootView::Section::history, RootView::Section::settings,
          RootView::Section::friendReminders, RootView::Section::diagnostics, RootView::Section::capture}) {
        root.select(section);
        // The request before this one marked the reminder as read. Without setting it back, the
        // check for an empty unread list would pass from the second section on whatever the
        // request did.
        runs.updateReminderState(run.id, AgentRunReminderState::Unread);
        NotificationHub::defaultHub().post(NotificationName::openAgentTasks);
        // Looked up after the notification, as the page may have been built for it. No events are
        // run in between: page, tab and reminders all have to be right when post() returns.
        auto* today = qobject_cast<TodayListView*>(root.currentPage());
        ASSERT_NE(today, nullptr) << static_cast<int>(section);
        EXPECT_EQ(today->selectedTab(), TaskSourceTab::Agent) << static_cast<int>(section);
        EXPECT_TRUE(runs.reminderRuns(AgentRunReminderState::Unread).isEmpty()) << static_cast<int>(section);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QElapsedTimer waited;
    waited.start();
    while (app->environment().friendReminderStore().isLoading() && waited.elapsed() < test::kGenerousWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The buttons of the pages draw their fill and outline under themselves: in the main window
// as well as alone, whatever the page paints as its background.
TEST_F(VellomarkAppTest, ModalButtonsKeepTheirLookOnThePagesOfTheMainWindow)
{
    app->environment().settingsStore().updateOnboardingCompleted(true);
    // Set before the capture is asked for: the failed selection gives the page a last error, and
    // with it the button to the privacy settings that is checked below.
    fakes.selection->error = ScreenCaptureCoordinator::permissionError(AppCopy{});
    app->start();
    VellomarkMainWindow& window = app->mainWindow();
    RootView& root = window.rootView();
    NotificationHub::defaultHub().post(NotificationName::startCapturePipeline);
    ASSERT_NE(root.capturePage(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return root.capturePage()->lastError().has_value(); }));
    CapturePipelineView& page = *root.capturePage();
    ASSERT_TRUE(page.startButton()->isVisible());
    ASSERT_TRUE(page.privacySettingsButton()->isVisible());
    // Compared with an empty list instead of a count, so a failure prints which buttons lack their
    // decoration.
    EXPECT_EQ(test::modalButtonsWithoutDecorations(&window), QStringList{});

    // Checks again with the manual text presented, without leaving the capture page.
    page.presentManualText();
    EXPECT_EQ(test::modalButtonsWithoutDecorations(&window), QStringList{});

    for (const RootView::Section section : {RootView::Section::diagnostics, RootView::Section::settings}) {
        root.select(section);
        // The check searches the whole window, so the page just left has to be deleted first or
        // its buttons would be looked at again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(test::modalButtonsWithoutDecorations(&window), QStringList{}) << static_cast<int>(section);
    }
}

// The friend page fits the window's width at its default and smallest sizes in both
// languages: nothing is reached only by scrolling sideways.
TEST_F(VellomarkAppTest, TheFriendPageFitsTheWindowWidthAtItsDefaultAndSmallestSizes)
{
    app->environment().settingsStore().updateOnboardingCompleted(true);
    app->start();
    VellomarkMainWindow& window = app->mainWindow();
    RootView& root = window.rootView();
    root.select(RootView::Section::friendReminders);
    QWidget* page = root.currentPage();
    ASSERT_NE(page, nullptr);
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("friendRemindersScroll"));
    ASSERT_NE(scroll, nullptr);
    // The smallest size is the one the main window's content asks for on a screen of any usual
    // size (the test screen is smaller than that).
    for (const QSize size : {QSize(1180, 904), window.minimumSize().expandedTo(root.minimumSize())}) {
        for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
            // Set straight on the shared source, so the layout alone is tested and no setting is
            // saved. TearDown puts English back.
            ui::LanguageSource::shared().setLanguage(language);
            window.resize(size);
            QCoreApplication::processEvents();
            // New texts and a new size only post layout requests. They are handled here, before
            // anything is measured, or the positions would be those of the previous language or
            // size.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Names the size the window really has, which may differ from the one asked for.
            const std::string where = std::to_string(window.width()) + "x" + std::to_string(window.height()) +
                                      (language == AppLanguage::English ? " en" : " zh");
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << where;
            // A hidden bar alone could also come from a scroll bar policy. A maximum of 0 shows
            // that the content is no wider than the viewport.
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << where;
            // The composer and the permissions sit side by side where there is room for both.
            auto* content = page->findChild<FriendRemindersContent*>();
            ASSERT_NE(content, nullptr);
            // Both corners are mapped into the same widget, so they can be compared even if the
            // two cards have different parents.
            const QPoint composer = content->composer()->mapTo(content, QPoint(0, 0));
            const QPoint permissions = content->permissionCard()->mapTo(content, QPoint(0, 0));
            // From a width of 1180 the cards must share a top edge with the permissions to the
            // right; below that, they must share a left edge with the permissions underneath.
            if (size.width() >= 1180) {
                EXPECT_EQ(permissions.y(), composer.y()) << where;
                EXPECT_GT(permissions.x(), composer.x()) << where;
            } else {
                EXPECT_GT(permissions.y(), composer.y()) << where;
                EXPECT_EQ(permissions.x(), composer.x()) << where;
            }
            if (size.width() >= 1180) {
                EXPECT_EQ(test::cutTexts(page), QStringList{}) << where;
            }
            const int pageWidth = page->width();
            const int viewportWidth = scroll->viewport()->width();
            for (QWidget* control : page->findChildren<QWidget*>()) {
                // Skips controls that are hidden within the page or have no width; neither takes
                // up room, and their positions may be stale.
                if (!control->isVisibleTo(page) || control->width() == 0) {
                    continue;
                }
                // Controls in the scrolled body are measured against the viewport, the others
                // against the page, as the viewport may be narrower than the page.
                const bool inBody = scroll->widget()->isAncestorOf(control);
                const QRect inside =
                    inBody ? QRect(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size())
                           : QRect(control->mapTo(page, QPoint(0, 0)), control->size());
                // QRect::right() is left + width - 1, hence the - 1: a control that fills a
                // viewport 800 wide has its right edge at 799 and just fits.
                EXPECT_LE(inside.right(), (inBody ? viewportWidth : pageWidth) - 1)
                    << where << " " << control->metaObject()->className() << " "
                    << control->objectName().toStdString();
                EXPECT_GE(inside.left(), 0) << where << " " << control->metaObject()->className();
            }
        }
    }
    QElapsedTimer waited;
    waited.start();
    while (app->environment().friendReminderStore().isLoading() && waited.elapsed() < test::kGenerousWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Created before the application opens its database, so every connection can run out of disk.
class VellomarkAppFullDiskTest : public ::testing::Test {
protected:
    // The app is built but not started, as in the other fixture, and the disk still has room, so
    // its database can be opened.
    void SetUp() override { app = std::make_unique<VellomarkApp>(fakes.make()); }

    // The order of these members matters: the home and the disk control exist before SetUp builds
    // an app that opens a database, and the app, being last, is destroyed before them.
    test::ScopedHome home;
    test::SqliteFullDisk disk;
    test::FakeAppDependencies fakes;
    std::unique_ptr<VellomarkApp> app;
};

// Follows the notice through a failed save and a good one: hidden at first, shown with the reason
// when the write fails, and hidden again by the next save that works, without anyone closing it.
TEST_F(VellomarkAppFullDiskTest, TheMainWindowSaysTasksAreNotSavedUntilASaveWorks)
{
    app->start();
    const SavingProblemNotice& notice = app->mainWindow().savingProblemNotice();
    EXPECT_TRUE(notice.isHidden());

    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = QStringLiteral("Report");
    task.createdAt = fakes.clock.now();
    task.updatedAt = task.createdAt;
    disk.setFull(true);
    app->environment().taskStore().setTasks({task});
    EXPECT_TRUE(test::waitUntil([&] { return !notice.isHidden(); }));
    EXPECT_EQ(notice.text(), AppCopy{}.localStoreSavingProblem(LocalStoreSavingProblem::WriteFailed));

    disk.setFull(false);
    // A new title tells the second save from the first, so the check at the end proves that the
    // later version was stored.
    task.title = QStringLiteral("Report, second draft");
    app->environment().taskStore().setTasks({task});
    EXPECT_TRUE(test::waitUntil([&] { return notice.isHidden(); }));
    // Read back through the local store and not from the task store, whose list in memory would
    // have the title even if nothing had been written. The size is checked before first(), which
    // needs a list that is not empty.
    const auto stored = app->environment().localStore().load();
    ASSERT_TRUE(stored && stored->size() == 1);
    EXPECT_EQ(stored->first().title, task.title);
}

// A task made while the data disk is full is not lost at quit: a quit from the menu asks
// first, and once space is free Try Again stores it and quits; SIGTERM after space was freed
// stores it with its last save. Either way the next start has it.
TEST_F(VellomarkAppFullDiskTest, AQuitKeepsATaskMadeWhileTheDiskWasFull)
{
    for (const bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu ? "Quit from the menu" : "SIGTERM");
        // The pass before ended in a quit and left the process marked as terminating.
        AppTerminationState::resetForTesting();
        // Closed explicitly, because assigning a new app would build it before destroying the old
        // one, and for a while two apps would have the same database open.
        app.reset();
        app = std::make_unique<VellomarkApp>(fakes.make());
        app->start();
        TodoTask task;
        task.id = QUuid::createUuid();
        task.title = fromMenu ? QStringLiteral("Made on a full disk") : QStringLiteral("Made before SIGTERM");
        task.createdAt = fakes.clock.now();
        task.updatedAt = task.createdAt;
        disk.setFull(true);
        // setTasks() replaces the whole list, so the new task is added to the tasks already there;
        // passing it alone would drop the others.
        TodoTaskList tasks = app->environment().taskStore().tasks();
        tasks.append(task);
        app->environment().taskStore().setTasks(tasks);
        // No wait is needed: the failed write is already known when setTasks() returns.
        ASSERT_EQ(app->environment().localStore().savingProblem(), LocalStoreSavingProblem::WriteFailed);

        if (fromMenu) {
            // Captured by the save callback below, so it must not be used after app.reset().
            AppEnvironment* environment = &app->environment();
            QList<UnsavedWork> asked;
            // Puts a scripted answer where the question to the user would be. The first question
            // gets Try Again while the disk is still full, so the save fails and the question
            // comes back; the second frees the disk before it answers Try Again, so the save works
            // and the quit goes on. That makes two questions.
            AppTerminationCoordinator::setLastSave(
                {[environment] { return environment->saveAgainBeforeQuit(); },
                 [&](const UnsavedWork& unsaved) {
                     asked.append(unsaved);
                     if (asked.size() == 1) {
                         return AppTerminationCoordinator::UnsavedAnswer::TryAgain; // still full
                     }
                     disk.setFull(false); // the user freed some space
                     return AppTerminationCoordinator::UnsavedAnswer::TryAgain;
                 }});
            app->mainWindow().commands().quitAction()->trigger();
            // The quit has run to its end inside trigger(), questions included. The count is
            // asserted because first() below needs an entry.
            ASSERT_EQ(asked.size(), 2);
            EXPECT_EQ(asked.first().tasksChanged, 1) << "the new task; the sample tasks come back anyway";
            EXPECT_TRUE(asked.first().retryable);
        } else {
            // No signal is sent to the process: the quit sequence is called directly, with space
            // freed and no save in between, so its own last save has to store the task.
            disk.setFull(false);
            AppTerminationCoordinator::runQuitSequence(false);
        }
        EXPECT_TRUE(AppTerminationState::isTerminating());
        app.reset();
        // A second store opened after the app is gone reads what is on disk, just as the next
        // start would, and not a list still held in memory.
        CoreDataLocalStore reopened(QString(), false,
                                    std::make_shared<UserDefaults>(UserDefaults::standardFilePath()));
        const std::optional<TodoTaskList> stored = reopened.load();
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(std::any_of(stored->cbegin(), stored->cend(),
                                [&](const TodoTask& kept) { return kept.title == task.title; }));
    }
    // This fixture has no TearDown of its own to do this, and the last pass has just quit.
    AppTerminationState::resetForTesting();
}

// A symbolic link where the database, its write-ahead log or the log's index belongs: the
// window says why nothing is saved from the start, in the interface language, naming the link,
// and what the link leads to is never touched.
TEST_F(VellomarkAppTest, ADatabaseThatIsASymbolicLinkIsToldAtStartAndLeftAlone)
{
    const QString database = CoreDataLocalStore::defaultStorePath();
    const QString target = home().path() + QStringLiteral("/elsewhere.sqlite");
    // The empty suffix is the database file itself; the other two are the files SQLite keeps
    // beside it.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        SCOPED_TRACE(suffix.toStdString());
        app.reset(); // closes the database, which takes its -wal and -shm files away
        QFile elsewhere(target);
        ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
        // The text is 20 bytes long, so this asserts that all of it was written before it serves
        // as the reference further down.
        ASSERT_EQ(elsewhere.write("the user's own bytes"), 20);
        elsewhere.close();
        // Read and write for the owner, nothing for the group, read for others: 0604. So unusual a
        // mode makes it easy to notice if the app sets its own permissions through the link.
        ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        if (suffix.isEmpty()) {
            // QFile::link() does not replace a file, so the database has to make way for the link.
            // In the other two cases the name is free already, since closing the database removed
            // its side files.
            ASSERT_TRUE(QFile::remove(database));
        }
        QByteArray stored;
        // Keeps the database's bytes for the comparison at the end. When the database itself is
        // replaced there is no file to read and stored stays empty; it is not used in that case.
        if (QFile file(database); file.open(QIODevice::ReadOnly)) {
            stored = file.readAll();
        }
        const QString linked = database + suffix;
        ASSERT_TRUE(QFile::link(target, linked));

        app = std::make_unique<VellomarkApp>(fakes.make());
        app->start();
        const SavingProblemNotice& notice = app->mainWindow().savingProblemNotice();
        EXPECT_FALSE(notice.isHidden());
        EXPECT_EQ(notice.text(),
                  AppCopy{}.localStoreSavingProblem(LocalStoreSavingProblem::NotAPlainFile, linked));
        EXPECT_TRUE(notice.text().contains(linked));
        app->environment().settingsCommands().updateLanguage(AppLanguage::Chinese);
        EXPECT_EQ(notice.text(), AppCopy{AppLanguage::Chinese}.localStoreSavingProblem(
                                     LocalStoreSavingProblem::NotAPlainFile, linked));

        TodoTask task;
        task.id = QUuid::createUuid();
        task.title = QStringLiteral("Report");
        task.createdAt = clock.now();
        task.updatedAt = task.createdAt;
        // Tries to save a task, which must neither write through the link nor change the notice.
        app->environment().taskStore().setTasks({task});
        EXPECT_EQ(notice.text(), AppCopy{AppLanguage::Chinese}.localStoreSavingProblem(
                                     LocalStoreSavingProblem::NotAPlainFile, linked))
            << "no promise of a retry";
        app->environment().settingsCommands().updateLanguage(AppLanguage::English);
        // Closed before the files are examined, so that whatever the app does while closing is
        // covered as well.
        app.reset();

        EXPECT_TRUE(QFileInfo(linked).isSymLink());
        // Only when a side file is the link: in the first case the database's name is the link
        // itself, and reading it would read the target.
        if (!suffix.isEmpty()) {
            QFile file(database);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), stored) << "the database itself untouched";
        }
        ASSERT_TRUE(elsewhere.open(QIODevice::ReadOnly));
        EXPECT_EQ(elsewhere.readAll(), QByteArray("the user's own bytes"));
        elsewhere.close();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
        // The mask 07777 drops the file type bits from st_mode and keeps the permission and
        // special bits, which leaves 0604 for the mode set above.
        EXPECT_EQ(info.st_mode & 07777, 0604u) << "its mode is the user's";
        // Also catches files made beside the target: a database opened through the link could have
        // left an elsewhere.sqlite-wal there.
        EXPECT_EQ(QDir(home().path()).entryList({QStringLiteral("elsewhere*")}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("elsewhere.sqlite")});
        // The link and its target go before the new app is built, which then finds a free name and
        // makes plain files of its own.
        ASSERT_TRUE(QFile::remove(linked));
        ASSERT_TRUE(QFile::remove(target));
        app = std::make_unique<VellomarkApp>(fakes.make()); // makes a database again
    }
}

// A FIFO or a folder where the settings file belongs: the application starts on the default
// settings without waiting on it, and the window says from the start, in the interface
// language, that settings are not kept and which file stands in the way.
TEST_F(VellomarkAppTest, ASettingsFileThatIsNoPlainFileIsToldAtStartAndLeftAlone)
{
    const QString settingsFile = UserDefaults::standardFilePath();
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        app.reset();
        QFile::remove(settingsFile);
        ASSERT_FALSE(QFileInfo::exists(settingsFile));
        std::unique_ptr<test::FifoInPlace> inPlace;
        if (fifo) {
            inPlace = std::make_unique<test::FifoInPlace>(settingsFile);
            ASSERT_TRUE(inPlace->isMade());
        } else {
            // A folder at the very path of the settings file, not the folder that holds it.
            ASSERT_TRUE(QDir().mkdir(settingsFile));
        }
        // Wrapped in a lambda so that the same start can be run directly or under the check that
        // it does not wait. Opening a FIFO for reading normally blocks until someone opens it for
        // writing, which would freeze the start.
        const auto start = [&] {
            fakes.defaults = std::make_shared<UserDefaults>(settingsFile);
            app = std::make_unique<VellomarkApp>(fakes.make());
            app->start();
        };
        if (inPlace) {
            ASSERT_TRUE(inPlace->runWithoutWaiting(start)) << "the start waited on the FIFO";
        } else {
            start();
        }
        EXPECT_EQ(app->environment().settingsStore().settings(), AppSettings{}) << "the default settings";
        const SavingProblemNotice& notice = app->mainWindow().savingProblemNotice();
        EXPECT_FALSE(notice.isHidden());
        EXPECT_EQ(notice.text(), AppCopy{}.settingsFileNotAPlainFile(settingsFile));
        EXPECT_FALSE(app->environment().settingsCommands().updateLanguage(AppLanguage::Chinese))
            << "a change cannot be kept";
        EXPECT_EQ(app->environment().settingsStore().settings().language, AppLanguage::Chinese)
            << "but stands for the run";
        EXPECT_EQ(notice.text(), AppCopy{AppLanguage::Chinese}.settingsFileNotAPlainFile(settingsFile));
        // The next pass expects its notice in English, and the shared language outlives the app.
        // It is set directly, without another attempt to save a setting.
        ui::LanguageSource::shared().setLanguage(AppLanguage::English);
        app.reset();
        EXPECT_TRUE(fifo ? inPlace->isStillThere() : QFileInfo(settingsFile).isDir());
        if (!fifo) {
            // An empty folder shows that no file was written into it. It is also what rmdir()
            // needs, which refuses a folder with content, and the pass has to leave the path free.
            EXPECT_TRUE(QDir(settingsFile).isEmpty());
            ASSERT_TRUE(QDir().rmdir(settingsFile));
        }
    }
}

// With a settings file that is a FIFO, the notice is at the top of the window, yet the window's
// first focus is where it is without the notice; the notice's close button is a named Tab stop,
// and a screen reader is alerted to the notice once, with its text, when the window appears.
TEST_F(VellomarkAppTest, TheNoticeAtStartIsHeardOnceAndTakesNoFirstFocus)
{
    // Shows and activates the window, then asks it which of its widgets has the focus. It reads
    // app at each call, so the same lambda serves both the app without the notice and the one with
    // it.
    const auto firstFocus = [this] {
        app->mainWindow().show();
        QApplication::setActiveWindow(&app->mainWindow());
        return app->mainWindow().focusWidget();
    };
    app->start();
    const QWidget* withoutNotice = firstFocus();
    ASSERT_NE(withoutNotice, nullptr);
    // Class name and accessible name together identify a widget across two apps, where comparing
    // pointers would mean nothing. The const_cast is there because Qt's query takes a pointer to a
    // non-const object.
    const auto described = [](const QWidget* view) {
        return QString::fromLatin1(view->metaObject()->className()) + QLatin1Char(' ') +
               QAccessible::queryAccessibleInterface(const_cast<QWidget*>(view))->text(QAccessible::Name);
    };
    // Taken as text now, since the reset on the next line deletes the widget.
    const QString focusWithoutNotice = described(withoutNotice);
    app.reset();

    const QString settingsFile = UserDefaults::standardFilePath();
    QFile::remove(settingsFile);
    test::FifoInPlace inPlace(settingsFile);
    ASSERT_TRUE(inPlace.isMade());
    // Listening starts before the app is built, so an alert raised early in the start is not
    // missed.
    test::AccessibleEventLog heard;
    ASSERT_TRUE(inPlace.runWithoutWaiting([&] {
        fakes.defaults = std::make_shared<UserDefaults>(settingsFile);
        app = std::make_unique<VellomarkApp>(fakes.make());
        app->start();
    }));
    const SavingProblemNotice& notice = app->mainWindow().savingProblemNotice();
    ASSERT_FALSE(notice.isHidden());
    auto* close = notice.findChild<QAbstractButton*>();
    ASSERT_NE(close, nullptr);
    const QWidget* first = firstFocus();
    ASSERT_NE(first, nullptr);
    // Checked apart from the comparison below, so a notice that takes the focus is named as the
    // cause.
    EXPECT_NE(first, close);
    EXPECT_EQ(described(first), focusWithoutNotice);
    EXPECT_TRUE(ui::tabStopsWithin(&app->mainWindow(), true).contains(close)) << "reachable by Tab";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(close)->text(QAccessible::Name),
              QStringLiteral("Close Notice"));

    // Waits for the first alert, then hides and shows the window, with events run on both sides,
    // so that a repeated alert would be in the log before the entries are counted.
    ASSERT_TRUE(test::waitUntil([&] { return !heard.of(QAccessible::Alert).isEmpty(); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    app->mainWindow().hide();
    app->mainWindow().show();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QList<test::AccessibleEventLog::Entry> alerts = heard.of(QAccessible::Alert);
    ASSERT_EQ(alerts.size(), 1) << "once, not again as the window shows again";
    EXPECT_EQ(alerts.front().role, QAccessible::AlertMessage);
    // The alert has to carry the whole text of the notice, so that someone who only hears it
    // learns the same as someone who reads it.
    EXPECT_EQ(alerts.front().name, notice.text());
    EXPECT_TRUE(alerts.front().name.startsWith(QStringLiteral("Settings are not being saved")));
    app.reset();
    EXPECT_TRUE(inPlace.isStillThere());
}

} // namespace
} // namespace vellomark
