/*
 * Draws the main window, the history page and the states of the onboarding guide once per
 * language, and hands each image to a writer that stores it on request. The checks on the root
 * window and the history page look for texts that are cut off or too short for their place. The
 * fixture supplies sample tasks, fake permission and agent services, and sets the language before
 * a test body builds its widgets. The guide test is one ordered walk, in which each press prepares
 * the next picture.
 */
#include "Capture/Core/CaptureHotKeyController.h"
#include "Core/LocalSettingsStore.h"
#include "Core/NotificationHub.h"
#include "Core/TaskStore.h"
#include "MainWindow/DiagnosticsView.h"
#include "MainWindow/HistoryView.h"
#include "MainWindow/OnboardingGuideView.h"
#include "MainWindow/RootView.h"
#include "MainWindowTestSupport.h"
#include "UI/LanguageSource.h"
#include "support/DecorationChecks.h"
#include "support/FakeClock.h"
#include "support/FakeGlobalHotKeyBackend.h"
#include "support/FakeScreenRecordingPermission.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"
#include "support/TextChecks.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using test::historyTask;

// Ends the image name with the language, so the two runs of a test write to different names.
QString suffix(AppLanguage language)
{
    return language == AppLanguage::Chinese ? QStringLiteral("-zh") : QStringLiteral("-en");
}

// The first base is the gtest fixture with its own home; the second only adds GetParam(), the
// language of the run.
class MainWindowRenderTest : public test::IsolatedHomeTest,
                             public ::testing::WithParamInterface<AppLanguage> {
protected:
    void SetUp() override
    {
        test::IsolatedHomeTest::SetUp();
        previous_ = ui::LanguageSource::shared().language();
        // Both sources are set: HistoryView and the guide are given `language`, while RootView is
        // built without a source of its own.
        ui::LanguageSource::shared().setLanguage(GetParam());
        language.setLanguage(GetParam());
    }
    void TearDown() override
    {
        // The shared source outlives the test, so without this later tests in the same process
        // would start in this run's language.
        ui::LanguageSource::shared().setLanguage(previous_);
        test::IsolatedHomeTest::TearDown();
    }
    bool zh() const { return GetParam() == AppLanguage::Chinese; }
    // One task for each kind of row: open, done with a short title, done with a very long one, and
    // deleted. Their ages of 10 minutes, 3 days and 1 hour bring different units into the
    // pictures.
    TodoTaskList sampleTasks() const
    {
        const QDateTime now = test::mainWindowReferenceTime();
        return {
            historyTask(zh() ? QStringLiteral(u"准备周会材料") : QStringLiteral("Prepare the weekly review")),
            historyTask(zh() ? QStringLiteral(u"把第三季度预算发给财务")
                             : QStringLiteral("Send Q3 budget to finance"),
                        [&](TodoTask& t) {
                            t.status = TodoTaskStatus::Done;
                            t.updatedAt = now.addSecs(-600);
                        }),
            historyTask(
                zh() ? QStringLiteral(u"一个很长很长的任务标题，用来检查单行截断是否在历史记录页面中正确显示")
                     : QStringLiteral("A very long task title that has to stay on one line in the history "
                                      "page even when the window is narrow"),
                [&](TodoTask& t) {
                    t.status = TodoTaskStatus::Done;
                    t.updatedAt = now.addSecs(-3 * 86400);
                }),
            historyTask(zh() ? QStringLiteral(u"取消的旧会议") : QStringLiteral("Cancelled old meeting"),
                        [&](TodoTask& t) { t.deletedAt = now.addSecs(-3600); })};
    }
    // The services hold plain pointers to fixture members, so a guide built from them must not
    // outlive the test.
    OnboardingGuideServices guideServices()
    {
        OnboardingGuideServices services;
        services.settingsStore = &settings;
        services.telemetry = &telemetry;
        services.screenRecording = permission;
        services.screenRecordingSettingsUrl = QUrl(QStringLiteral("settings://privacy"));
        // Does nothing, yet it must be set: without a way to open settings the guide would not
        // move on to its check state.
        services.openUrl = [](const QUrl&) {};
        services.agentOperations = &agents;
        return services;
    }
    void renderGuide(OnboardingGuideView& guide, const QString& name)
    {
        guide.resize(720, 560);
        test::writeRenderIfRequested(test::renderWidget(guide),
                                     QStringLiteral("onboarding-") + name + suffix(GetParam()));
    }

    // Holds the shared language between SetUp and TearDown.
    AppLanguage previous_ = AppLanguage::English;
    ui::LanguageSource language;
    test::FakeClock clock{test::mainWindowReferenceTime()};
    LocalSettingsStore settings{std::make_shared<UserDefaults>(UserDefaults::standardFilePath())};
    test::RecordingTelemetry telemetry;
    // Access starts out refused, so the guide's first picture is the request for it.
    std::shared_ptr<test::FakeScreenRecordingPermission> permission =
        std::make_shared<test::FakeScreenRecordingPermission>(false);
    test::FakeOnboardingAgentOperations agents;
};

TEST_P(MainWindowRenderTest, RootWithSidebarAndFirstLaunchGuide)
{
    TaskStore tasks(sampleTasks(), nullptr, {}, clock);
    // Declared before `root`, which receives it by reference, so it is destroyed after the window.
    CaptureHotKeyController hotKey(
        std::make_unique<test::FakeGlobalHotKeyBackend>(std::make_shared<test::FakeHotKeySystem>()), settings,
        PrivacyLogger(), {});
    RootView root(settings, hotKey);
    RootViewServices services;
    services.taskStore = &tasks;
    services.clock = &clock;
    services.diagnosticsReporter = DiagnosticsReporter(clock);
    services.onboarding = guideServices();
    root.setServices(services);
    root.resize(1180, 860);
    root.select(RootView::Section::history);
    // The first-launch guide lies over the history page in this picture; the sheet check below
    // confirms it.
    const QImage history = test::renderWidget(root);
    test::writeRenderIfRequested(history, QStringLiteral("main-window-history") + suffix(GetParam()));
    EXPECT_EQ(history.size(), QSize(1180, 860));
    // An assertion, since the next line goes through the guide and needs it to be there.
    ASSERT_NE(root.onboardingSheet(), nullptr);
    // Ends the guide, so the next picture shows the page without the sheet.
    root.onboardingGuide()->skip();
    // Diagnostics has no sidebar entry, so the page is opened by posting its notification.
    NotificationHub::defaultHub().post(NotificationName::openDiagnostics);
    test::writeRenderIfRequested(test::renderWidget(root),
                                 QStringLiteral("diagnostics-page") + suffix(GetParam()));
    // Compared with an empty list rather than by size, so a failure prints the texts concerned.
    EXPECT_EQ(test::cutTexts(&root), QStringList{});
    EXPECT_EQ(test::shortTexts(&root), QStringList{});
    EXPECT_EQ(test::modalButtonsWithoutDecorations(&root), QStringList{});
}

TEST_P(MainWindowRenderTest, HistoryPage)
{
    TaskStore tasks(sampleTasks(), nullptr, {}, clock);
    HistoryView view(tasks, clock, language);
    view.resize(900, 640);
    test::writeRenderIfRequested(test::renderWidget(view),
                                 QStringLiteral("history-page") + suffix(GetParam()));
    EXPECT_EQ(test::cutTexts(&view), QStringList{});
    EXPECT_EQ(test::shortTexts(&view), QStringList{});
    // The empty page needs a store and a view of its own, as the first view stays bound to the
    // sample tasks.
    TaskStore empty(TodoTaskList{}, nullptr, {}, clock);
    HistoryView emptyView(empty, clock, language);
    emptyView.resize(900, 480);
    test::writeRenderIfRequested(test::renderWidget(emptyView),
                                 QStringLiteral("history-empty") + suffix(GetParam()));
    EXPECT_EQ(test::cutTexts(&emptyView), QStringList{});
    EXPECT_EQ(test::shortTexts(&emptyView), QStringList{});
}

TEST_P(MainWindowRenderTest, EveryGuideStep)
{
    {
        // The block ends this guide's life before the detection result is replaced below, so it
        // does not react to that change.
        OnboardingGuideView guide(guideServices(), {}, {}, {}, language);
        renderGuide(guide, QStringLiteral("permission-needed"));
        // With access refused, the first press opens the settings and the second checks again and
        // fails, which gives the next picture.
        guide.handlePrimaryAction();
        guide.handlePrimaryAction();
        renderGuide(guide, QStringLiteral("permission-check-failed"));
        permission->setGranted(true);
        // Changing the fake tells the guide nothing; it has to ask again.
        guide.refreshPermission();
        renderGuide(guide, QStringLiteral("permission-ready"));
        guide.handlePrimaryAction();
        renderGuide(guide, QStringLiteral("capture"));
        guide.handlePrimaryAction();
        // No detection result has been published yet, so this step is still waiting.
        renderGuide(guide, QStringLiteral("reminders-detecting"));
        agents.finishDetection({AgentProvider::ClaudeCode, AgentProvider::Codex, AgentProvider::Cursor});
        guide.handlePrimaryAction();
        renderGuide(guide, QStringLiteral("agents-detected"));
        // Starts an installation that the fake holds open until finishInstall(), which leaves time
        // to draw the running state.
        guide.handlePrimaryAction();
        renderGuide(guide, QStringLiteral("agents-installing"));
        agents.finishInstall(false);
        renderGuide(guide, QStringLiteral("agents-install-failed"));
        // A failed installation keeps the user on this step. It also confirms that the walk
        // arrived where the picture names say.
        EXPECT_EQ(guide.step(), OnboardingStep::agents);
    }
    agents.finishDetection({});
    OnboardingGuideView guide(guideServices(), {}, {}, {}, language);
    // Access is still granted from the first walk, so two presses lead from permission to
    // reminders.
    guide.handlePrimaryAction();
    guide.handlePrimaryAction();
    renderGuide(guide, QStringLiteral("reminders-local-mode"));
}

// Each of the three tests runs once per value, six runs in total.
INSTANTIATE_TEST_SUITE_P(Languages, MainWindowRenderTest,
                         ::testing::Values(AppLanguage::English, AppLanguage::Chinese));

} // namespace
} // namespace vellomark
