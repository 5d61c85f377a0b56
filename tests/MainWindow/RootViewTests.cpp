#include "App/CaptureHotKeyController.h"
#include "App/FakeAppDependencies.h"
#include "App/FakeGlobalHotKeyBackend.h"
#include "App/NotificationHub.h"
#include "Capture/CapturePipelineView.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "MainWindow/RootView.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// The root view works on the settings store and the hot-key controller it is given.
class RootViewTest : public test::IsolatedHomeTest {
protected:
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    LocalSettingsStore settings{defaults};
    std::shared_ptr<test::FakeHotKeySystem> hotKeys = std::make_shared<test::FakeHotKeySystem>();
    CaptureHotKeyController hotKey{
        std::make_unique<test::FakeGlobalHotKeyBackend>(hotKeys), settings, PrivacyLogger(), {}};
};

TEST_F(RootViewTest, EachShowRegistersTheSavedHotKeyUntilItWorks)
{
    hotKeys->takenChords.insert({49, 2048});
    RootView root(settings, hotKey);
    root.show();
    EXPECT_FALSE(hotKey.didRegisterHotKey());
    EXPECT_TRUE(hotKey.registrationError());

    root.hide();
    hotKeys->takenChords.clear();
    root.show();
    EXPECT_TRUE(hotKey.didRegisterHotKey());
    EXPECT_TRUE(hotKeys->isRegistered(49, 2048));
    EXPECT_FALSE(hotKey.registrationError());
}

// Every capture request selects the capture page, which starts one run per request.
TEST_F(RootViewTest, CaptureRequestsShowTheCapturePageAndRunIt)
{
    test::CancelledSelection selection;
    test::FakeClock clock;
    TaskStore tasks(TodoTaskList{}, nullptr, {}, clock);
    LocalTelemetryClient telemetry;
    CapturePipelineServices services;
    services.selection = &selection;
    services.review = {nullptr, &tasks, &settings, &telemetry, PrivacyLogger(), &clock, {}};
    class NoRecords final : public CaptureSessionRecording {
    public:
        QUuid beginCaptureSession(const QString&, const QDateTime&) override { return QUuid::createUuid(); }
        void completeCaptureSession(const QUuid&, const QDateTime&, quint32, const QRectF&) override {}
        void cancelCaptureSession(const QUuid&, const QDateTime&) override {}
        void failCaptureSession(const QUuid&, const QDateTime&) override {}
    } records;
    services.sessionRecorder = &records;

    RootView root(settings, hotKey);
    root.setCapturePipelineServices(services);
    root.resize(1180, 860);
    root.show();
    EXPECT_EQ(root.capturePage(), nullptr);
    for (int request = 1; request <= 2; ++request) {
        NotificationHub::defaultHub().post(NotificationName::startCapturePipeline);
        ASSERT_NE(root.capturePage(), nullptr);
        EXPECT_EQ(root.section(), RootView::Section::Capture);
        EXPECT_TRUE(root.capturePage()->isVisible());
        ASSERT_TRUE(test::waitUntil(
            [&] { return root.capturePage()->status() == CapturePipelineView::Status::idle; }));
        EXPECT_EQ(selection.calls, request);
    }
    EXPECT_EQ(root.capturePage()->lastError(), QStringLiteral("Capture was cancelled."));
    NotificationHub::defaultHub().post(NotificationName::openTodayList);
    EXPECT_FALSE(root.capturePage()->isVisible());
}

} // namespace
} // namespace vellomark
