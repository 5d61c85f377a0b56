/*
 * Drives a whole root view through notifications, sidebar clicks and its onboarding guide, and
 * checks which page is shown, when pages are built and when they go. The fixture owns the
 * settings, hot key controller, task store and fakes that makeRoot wires into a view, and the page
 * factories record their calls there. Screen capture is replaced by a coroutine that waits on a
 * gate, so a test decides when a selection ends. Old pages are deleted and the first-launch guide
 * appears through the event loop, so tests run events or wait before checking either.
 */
#include "App/FakeAppDependencies.h"
#include "Capture/CapturePipelineView.h"
#include "Capture/Core/CaptureHotKeyController.h"
#include "Core/AppTerminationState.h"
#include "Core/NotificationHub.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "MainWindow/DiagnosticsView.h"
#include "MainWindow/HistoryView.h"
#include "MainWindow/RootSidebar.h"
#include "MainWindow/RootView.h"
#include "MainWindow/SidebarItemButton.h"
#include "MainWindowTestSupport.h"
#include "UI/SheetPresenter.h"
#include "support/FakeClock.h"
#include "support/FakeGlobalHotKeyBackend.h"
#include "support/FakeScreenRecordingPermission.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using Section = RootView::Section;

// Turns a plain call into a signal that a coroutine can await. The signal is not remembered:
// opening the gate while nothing waits does not release a later wait, so a new selection needs a
// new open(). Q_OBJECT in a .cpp file is also why the moc file is included at the end.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// A selection that stays open until the test lets it go, then ends as cancelled.
class HeldSelection final : public ScreenCaptureService {
public:
    QCoro::Task<CapturedRegion> startSelectionCapture(AppCopy, CaptureOrigin) override
    {
        // Counted before the wait, so a test that sees the count rise knows a selection has begun
        // and is held at the gate.
        ++calls;
        auto opened = qCoro(&gate, &Gate::opened);
        co_await std::move(opened);
        // No path returns a region. The exception travels through the task to whoever awaits it,
        // so a pipeline goes on from here by its error handling.
        throw VellomarkError::permissionRequired(QStringLiteral("Capture was cancelled."));
    }
    Gate gate;
    int calls = 0;
};

// Accepts every session event and stores nothing. Beginning a session still returns a fresh id, so
// the pipeline has one to pass to the later calls.
class NoRecords final : public CaptureSessionRecording {
public:
    QUuid beginCaptureSession(const QString&, const QDateTime&) override { return QUuid::createUuid(); }
    void completeCaptureSession(const QUuid&, const QDateTime&, quint32, const QRectF&) override {}
    void cancelCaptureSession(const QUuid&, const QDateTime&) override {}
    void failCaptureSession(const QUuid&, const QDateTime&) override {}
};

class RootViewTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override
    {
        test::IsolatedHomeTest::SetUp();
        // The termination state is static and outlives a fixture. Without the reset here and in
        // TearDown, a test that marks the application as terminating would affect the ones after
        // it.
        AppTerminationState::resetForTesting();
    }
    void TearDown() override
    {
        // A selection still held ends now, so no run is left waiting.
        selection.gate.open();
        // Lets work queued by the ended selection run while the fixture's members still exist;
        // they are destroyed after TearDown.
        QCoreApplication::processEvents();
        AppTerminationState::resetForTesting();
        test::IsolatedHomeTest::TearDown();
    }

    // A root view with its pages; the pages the application would hand over count their builds.
    std::unique_ptr<RootView> makeRoot(bool onboardingCompleted = true)
    {
        // Stored before the view is built. False leads to the first-launch guide, true leaves the
        // view without one.
        settings.updateOnboardingCompleted(onboardingCompleted);
        auto root = std::make_unique<RootView>(settings, hotKey);
        RootViewServices services;
        // The services carry raw pointers to fixture members, so a root view must go before the
        // fixture does. Tests keep it in a local unique_ptr, which ends with the test body.
        services.taskStore = &tasks;
        services.clock = &clock;
        services.diagnosticsReporter = DiagnosticsReporter(clock);
        services.copyText = [](const QString&) { return true; };
        services.onboarding.telemetry = &telemetry;
        services.onboarding.screenRecording = std::make_shared<test::FakeScreenRecordingPermission>(true);
        services.onboarding.agentOperations = &agents;
        // The parent owns the page. The object name lets a test tell this page from other plain
        // widgets.
        services.pages.today = [this](QWidget* parent) {
            ++todayBuilds;
            auto* page = new QWidget(parent);
            page->setObjectName(QStringLiteral("today"));
            return page;
        };
        // Keeps the panes in the order they were asked for, so a test can check both how many
        // settings pages were built and which pane each one opened on.
        services.pages.settings = [this](SettingsPane pane, QWidget* parent) {
            settingsBuilds.push_back(pane);
            return new QWidget(parent);
        };
        // With its services in place the view builds its page before it is shown, so todayBuilds
        // is already 1 when makeRoot returns.
        root->setServices(services);
        CapturePipelineServices capture;
        capture.selection = &selection;
        capture.review = {nullptr, &tasks, &settings, &telemetry, PrivacyLogger(), &clock, {}};
        capture.sessionRecorder = &records;
        root->setCapturePipelineServices(capture);
        root->resize(1180, 860);
        return root;
    }

    // The order of these members matters: settings is built from defaults, hotKey from settings
    // and hotKeys, and tasks from the clock. Each must stay below what it uses, which also makes
    // it go first on destruction.
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    LocalSettingsStore settings{defaults};
    // Shared with the backend that the controller owns, so a test can change which chords are
    // taken after the controller has been built.
    std::shared_ptr<test::FakeHotKeySystem> hotKeys = std::make_shared<test::FakeHotKeySystem>();
    CaptureHotKeyController hotKey{
        std::make_unique<test::FakeGlobalHotKeyBackend>(hotKeys), settings, PrivacyLogger(), {}};
    test::FakeClock clock{test::mainWindowReferenceTime()};
    TaskStore tasks{TodoTaskList{}, nullptr, {}, clock};
    test::RecordingTelemetry telemetry;
    test::FakeOnboardingAgentOperations agents;
    HeldSelection selection;
    NoRecords records;
    int todayBuilds = 0;
    std::vector<SettingsPane> settingsBuilds;
};

TEST_F(RootViewTest, EachShowRegistersTheSavedHotKeyUntilItWorks)
{
    // The pair has to match the chord held by the settings, or the first registration would
    // succeed and the test would fail at once.
    hotKeys->takenChords.insert({49, 6144});
    auto root = makeRoot();
    root->show();
    EXPECT_FALSE(hotKey.didRegisterHotKey());
    EXPECT_TRUE(hotKey.registrationError());

    // The chord is freed while the view is hidden, so the second show makes the new attempt.
    // Success must also clear the error left by the first.
    root->hide();
    hotKeys->takenChords.clear();
    root->show();
    EXPECT_TRUE(hotKey.didRegisterHotKey());
    EXPECT_FALSE(hotKey.registrationError());
}

// The page comes with the services that build it, once; a root view shown without them
// shows its section's title instead.
TEST_F(RootViewTest, ThePageIsBuiltOnceWhenItsServicesCome)
{
    auto bare = std::make_unique<RootView>(settings, hotKey);
    EXPECT_EQ(bare->currentPage(), nullptr);
    bare->show();
    ASSERT_NE(bare->currentPage(), nullptr);
    EXPECT_TRUE(bare->currentPage()->isVisible());
    bare.reset();

    auto root = makeRoot();
    EXPECT_EQ(todayBuilds, 1);
    ASSERT_NE(root->currentPage(), nullptr);
    EXPECT_EQ(root->currentPage()->objectName(), QStringLiteral("today"));
    root->show();
    // Showing must reuse the page that came with the services, so the count stays at 1.
    EXPECT_EQ(todayBuilds, 1);
}

TEST_F(RootViewTest, NavigationNotificationsOpenTheirPages)
{
    auto root = makeRoot();
    root->show();
    EXPECT_EQ(root->section(), Section::today);
    EXPECT_EQ(todayBuilds, 1);
    NotificationHub& hub = NotificationHub::defaultHub();
    // The rows run in order on one view, so each starts from the page the row before it left.
    // Today is therefore reached from diagnostics, from friend reminders and from capture.
    const struct {
        QString name;
        Section section;
        const char* pageClass;
    } cases[] = {
        {NotificationName::openDiagnostics, Section::diagnostics, "vellomark::DiagnosticsView"},
        {NotificationName::openTodayList, Section::today, "QWidget"},
        {NotificationName::openFriendReminders, Section::friendReminders, "QWidget"},
        {NotificationName::openAgentTasks, Section::today, "QWidget"},
        {NotificationName::startCapturePipeline, Section::capture, "vellomark::CapturePipelineView"},
        {NotificationName::openTodayList, Section::today, "QWidget"},
    };
    for (const auto& entry : cases) {
        hub.post(entry.name);
        EXPECT_EQ(root->section(), entry.section) << entry.name.toStdString();
        ASSERT_NE(root->currentPage(), nullptr);
        // The class name is that of the exact type, so a page class with its own Q_OBJECT would
        // not pass for a plain QWidget.
        EXPECT_STREQ(root->currentPage()->metaObject()->className(), entry.pageClass)
            << entry.name.toStdString();
        EXPECT_TRUE(root->currentPage()->isVisible());
    }
    // A repeated notification keeps the page it shows.
    const int builds = todayBuilds;
    // A QPointer turns null when its page is destroyed, so a rebuilt page cannot pass for the old
    // one, even at the same address.
    QPointer<QWidget> today = root->currentPage();
    hub.post(NotificationName::openAgentTasks);
    EXPECT_EQ(root->currentPage(), today);
    EXPECT_EQ(todayBuilds, builds);
    // The mute command leaves the page alone.
    hub.post(NotificationName::muteFlightReminders);
    EXPECT_EQ(root->section(), Section::today);
}

TEST_F(RootViewTest, SidebarSelectsAndShowsNothingSelectedOutsideItsList)
{
    auto root = makeRoot();
    root->show();
    RootSidebar* sidebar = root->sidebar();
    ASSERT_EQ(sidebar->buttons().size(), 4);
    EXPECT_TRUE(sidebar->button(Section::today)->isSelected());
    sidebar->button(Section::history)->click();
    EXPECT_EQ(root->section(), Section::history);
    EXPECT_NE(qobject_cast<HistoryView*>(root->currentPage()), nullptr);
    EXPECT_TRUE(sidebar->button(Section::history)->isSelected());
    EXPECT_FALSE(sidebar->button(Section::today)->isSelected());

    // Diagnostics has no sidebar button, so the earlier selection must be cleared and no other
    // set. The click after the loop then shows that selecting works again from that state.
    NotificationHub::defaultHub().post(NotificationName::openDiagnostics);
    for (const SidebarItemButton* button : sidebar->buttons()) {
        EXPECT_FALSE(button->isSelected());
    }
    sidebar->button(Section::today)->click();
    EXPECT_EQ(root->section(), Section::today);
    EXPECT_TRUE(sidebar->button(Section::today)->isSelected());
}

// Selecting a section again builds its page anew; the old page goes, with its pending work.
TEST_F(RootViewTest, ReselectRebuildsPagesAndDropsPendingCaptureSafely)
{
    auto root = makeRoot();
    root->show();
    NotificationHub& hub = NotificationHub::defaultHub();
    hub.post(NotificationName::startCapturePipeline);
    // Watches the page without owning it; it turns null once the page is deleted, which is checked
    // further down.
    QPointer<CapturePipelineView> first = root->capturePage();
    ASSERT_NE(first, nullptr);
    // Waits until the selection is held. Leaving the page before that would not test a pending
    // run.
    ASSERT_TRUE(test::waitUntil([&] { return selection.calls == 1; }));
    EXPECT_EQ(first->status(), CapturePipelineView::Status::selecting);

    // A second request while the page is shown goes to the same page.
    hub.post(NotificationName::startCapturePipeline);
    // The counter follows requests, not pages: two posts give 2 while the page stays the same.
    EXPECT_EQ(root->captureTriggerCounter(), 2);
    EXPECT_EQ(root->capturePage(), first);

    root->sidebar()->button(Section::history)->click();
    // The old page is deleted through a deferred delete event, which processEvents alone may not
    // deliver outside a running event loop. Sending such events with a null receiver handles them
    // for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(first, nullptr);
    // The held selection ends after its page is gone.
    selection.gate.open();
    // The resumed run throws here with its page already gone. Nothing is asserted; the check is
    // that the test gets past this line.
    QCoreApplication::processEvents();

    QPointer<QWidget> history = root->currentPage();
    // Today lies between the two visits to history, so the second visit is a new selection and
    // must build a new page.
    root->sidebar()->button(Section::today)->click();
    root->sidebar()->button(Section::history)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(history, nullptr);
    EXPECT_NE(qobject_cast<HistoryView*>(root->currentPage()), nullptr);
    // One build came from makeRoot and one from the click on today above; the visits to history
    // add none.
    EXPECT_EQ(todayBuilds, 2);

    // The capture page comes back on the next request and runs it.
    hub.post(NotificationName::startCapturePipeline);
    ASSERT_NE(root->capturePage(), nullptr);
    // The count goes on from 2 although the first capture page is gone, so it belongs to the root
    // view and not to the page.
    EXPECT_EQ(root->captureTriggerCounter(), 3);
    // Three requests give two selections, because the second request came while the first
    // selection was still held.
    ASSERT_TRUE(test::waitUntil([&] { return selection.calls == 2; }));
    selection.gate.open();
    // The cancelled selection must bring the page back to idle and not leave it selecting.
    ASSERT_TRUE(
        test::waitUntil([&] { return root->capturePage()->status() == CapturePipelineView::Status::idle; }));
}

TEST_F(RootViewTest, FreshInstallShowsTheGuideUntilItIsFinished)
{
    auto root = makeRoot(false);
    root->show();
    EXPECT_EQ(root->section(), Section::today);
    // The guide comes over the page once the page has been drawn.
    EXPECT_EQ(root->onboardingGuide(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return root->onboardingGuide() != nullptr; }));
    EXPECT_EQ(root->onboardingPresentation(), AgentOnboardingPresentation::firstLaunch);
    ui::SheetPresenter* sheet = root->onboardingSheet();
    // On first launch the sheet refuses a dismissal asked for by the user; false means it stays
    // open.
    EXPECT_FALSE(sheet->requestInteractiveDismiss());

    // Closed any other way without finishing, it comes back at once.
    sheet->dismiss();
    ASSERT_NE(root->onboardingSheet(), nullptr);
    // The replacement is a new presenter, so a pointer kept from before the dismissal no longer
    // names the sheet on screen.
    EXPECT_NE(root->onboardingSheet(), sheet);
    EXPECT_EQ(root->onboardingPresentation(), AgentOnboardingPresentation::firstLaunch);

    // A notification changes the page behind the guide; the guide stays.
    NotificationHub::defaultHub().post(NotificationName::openDiagnostics);
    EXPECT_EQ(root->section(), Section::diagnostics);
    EXPECT_NE(root->onboardingSheet(), nullptr);

    root->onboardingGuide()->skip();
    EXPECT_FALSE(root->onboardingPresentation().has_value());
    EXPECT_EQ(root->onboardingSheet(), nullptr);
    EXPECT_TRUE(settings.settings().onboardingCompleted);
    // A second store opened on the same file shows that the flag was written out and not just held
    // in memory.
    UserDefaults reread(UserDefaults::standardFilePath());
    EXPECT_EQ(reread.value(QStringLiteral("onboarding.completed")), QJsonValue(true));

    // The next root view (the next launch) shows no guide.
    auto next = makeRoot(true);
    next->show();
    EXPECT_EQ(next->onboardingSheet(), nullptr);
}

// Escape never ends the guide, on any step: onboarding stays open and the agent step is not
// recorded as skipped. Skip ("Not now" on the agent step) is the way out.
TEST_F(RootViewTest, EscapeLeavesTheGuideOpenAndSkipEndsIt)
{
    agents.finishDetection({AgentProvider::Cursor});
    auto root = makeRoot(false);
    root->show();
    ASSERT_TRUE(test::waitUntil([&] { return root->onboardingGuide() != nullptr; }));
    ui::SheetPresenter* sheet = root->onboardingSheet();
    OnboardingGuideView* guide = root->onboardingGuide();
    // The list is also the expected order of the steps. Each round tries Escape, checks that
    // nothing moved, then goes one step on.
    for (const OnboardingStep step : {OnboardingStep::permission, OnboardingStep::capture,
                                      OnboardingStep::reminders, OnboardingStep::agents}) {
        ASSERT_EQ(guide->step(), step);
        // Escape goes to the button and to the guide itself, since a key can be handled by the
        // widget that gets it or passed up to its parent. The casts give the list one element
        // type.
        for (QWidget* target :
             {static_cast<QWidget*>(guide->primaryButton()), static_cast<QWidget*>(guide)}) {
            QTest::keyClick(target, Qt::Key_Escape);
            QCoreApplication::processEvents();
            EXPECT_EQ(root->onboardingSheet(), sheet) << static_cast<int>(step);
            EXPECT_EQ(root->onboardingGuide(), guide);
            EXPECT_EQ(guide->step(), step);
        }
        // The primary action is left out on the last step because there it starts an installation
        // instead of moving on.
        if (step != OnboardingStep::agents) {
            guide->handlePrimaryAction();
        }
    }
    EXPECT_FALSE(settings.settings().onboardingCompleted);
    EXPECT_EQ(agents.skipCalls, 0);

    guide->skipButton()->click();
    // The count goes from 0 to 1 through the button alone, which on this step both records the
    // skip and completes onboarding.
    EXPECT_EQ(agents.skipCalls, 1);
    EXPECT_TRUE(settings.settings().onboardingCompleted);
    EXPECT_EQ(root->onboardingSheet(), nullptr);
}

TEST_F(RootViewTest, GuideRequestedAfterCompletionStaysClosedOnceClosed)
{
    auto root = makeRoot();
    root->show();
    EXPECT_EQ(root->onboardingSheet(), nullptr);
    NotificationHub& hub = NotificationHub::defaultHub();
    // On request the guide opens during the post, so no wait is needed here, unlike on first
    // launch.
    hub.post(NotificationName::showOnboardingGuide);
    ui::SheetPresenter* sheet = root->onboardingSheet();
    ASSERT_NE(sheet, nullptr);
    // A second request while the guide is open must keep the same sheet and not stack another on
    // top.
    hub.post(NotificationName::showOnboardingGuide);
    EXPECT_EQ(root->onboardingSheet(), sheet);
    sheet->dismiss();
    // Onboarding was complete beforehand, so this dismissal holds, whereas an unfinished
    // first-launch guide comes back at once.
    EXPECT_EQ(root->onboardingSheet(), nullptr);
    EXPECT_FALSE(root->onboardingPresentation().has_value());
}

TEST_F(RootViewTest, TerminationClosesTheGuideForGood)
{
    auto root = makeRoot(false);
    root->show();
    ASSERT_TRUE(test::waitUntil([&] { return root->onboardingSheet() != nullptr; }));
    // Marked before the notification goes out, so the state already says terminating when the view
    // closes its guide. An unfinished guide would otherwise be expected to return.
    AppTerminationState::markTerminating();
    NotificationHub::defaultHub().post(NotificationName::applicationTerminationRequested);
    EXPECT_EQ(root->onboardingSheet(), nullptr);
    EXPECT_FALSE(root->onboardingPresentation().has_value());
    // Being closed by termination does not count as finishing, so the saved flag still calls for
    // the guide.
    EXPECT_FALSE(settings.settings().onboardingCompleted);
}

TEST_F(RootViewTest, GuideSettingsActionsRebuildTheSettingsPageOnTheirPane)
{
    agents.finishDetection({AgentProvider::Codex});
    auto root = makeRoot(false);
    root->show();
    root->select(Section::settings);
    ASSERT_EQ(settingsBuilds, (std::vector<SettingsPane>{SettingsPane::General}));
    ASSERT_TRUE(test::waitUntil([&] { return root->onboardingGuide() != nullptr; }));
    OnboardingGuideView* guide = root->onboardingGuide();
    ASSERT_NE(guide, nullptr);
    // Two presses go from permission through capture to reminders, the step whose settings button
    // is used here.
    guide->handlePrimaryAction();
    guide->handlePrimaryAction();
    ASSERT_EQ(guide->step(), OnboardingStep::reminders);
    guide->settingsButton()->click();
    EXPECT_TRUE(settings.settings().onboardingCompleted);
    EXPECT_EQ(root->onboardingSheet(), nullptr);
    // The view was already on settings with the General pane, yet the guide's button must build
    // the page again, hence two equal entries.
    EXPECT_EQ(settingsBuilds, (std::vector<SettingsPane>{SettingsPane::General, SettingsPane::General}));

    // Installing from the guide opens the agents pane once it succeeded.
    NotificationHub::defaultHub().post(NotificationName::showOnboardingGuide);
    guide = root->onboardingGuide();
    ASSERT_NE(guide, nullptr);
    // A reopened guide starts from its first step, so three presses are needed to reach the agents
    // step.
    for (int press = 0; press < 3; ++press) {
        guide->handlePrimaryAction();
    }
    ASSERT_EQ(guide->step(), OnboardingStep::agents);
    // This press starts the installation, and the fake holds the result until finishInstall. A
    // success must then complete the guide, close its sheet and move settings from General to
    // Agents.
    guide->handlePrimaryAction();
    agents.finishInstall(true);
    EXPECT_EQ(root->section(), Section::settings);
    EXPECT_EQ(root->settingsInitialSection(), SettingsPane::Agents);
    EXPECT_EQ(settingsBuilds.back(), SettingsPane::Agents);
    EXPECT_EQ(root->onboardingSheet(), nullptr);
}

} // namespace
} // namespace vellomark

#include "RootViewTests.moc"
