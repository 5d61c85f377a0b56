#pragma once

#include "AgentMonitoring/Core/AgentApplicationActivator.h"
#include "AgentMonitoring/Core/AgentCompletionReminderQueue.h"
#include "AgentMonitoring/Core/AgentIntegrationController.h"
#include "AgentMonitoring/Core/AgentMonitorCoordinator.h"
#include "AgentMonitoring/Core/AgentRunStore.h"
#include "App/DatabasePreload.h"
#include "App/MainWindowOpening.h"
#include "Capture/CapturePipelineServices.h"
#include "Capture/Core/AIClient.h"
#include "Capture/Core/CaptureHotKeyController.h"
#include "Capture/FloatingCapturePipelineController.h"
#include "Capture/OCRService.h"
#include "Capture/ScreenCaptureService.h"
#include "Core/AuthSessionProviding.h"
#include "Core/Clock.h"
#include "Core/CoreDataLocalStore.h"
#include "Core/DeviceIdentityStore.h"
#include "Core/KeychainAuthSessionProvider.h"
#include "Core/LocalMigrationCoordinator.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "FlightReminders/Core/DueTaskReminderScheduler.h"
#include "FlightReminders/Core/FlightReminderPanelPresenting.h"
#include "FlightReminders/Core/FlightReminderRequests.h"
#include "FlightReminders/Core/LocalReminderScheduler.h"
#include "FriendReminders/Service/BackendSessionReloader.h"
#include "FriendReminders/Service/FriendReminderClient.h"
#include "FriendReminders/Service/FriendReminderFlightBridge.h"
#include "FriendReminders/Service/FriendReminderPollingScheduler.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "MainWindow/Core/DiagnosticsReporter.h"
#include "Platform/DisplayMirroringSource.h"
#include "Platform/FrontmostApplicationSource.h"
#include "Platform/GlobalHotKeyBackend.h"
#include "Platform/ProcessEnvironment.h"
#include "Platform/RunningApplicationSource.h"
#include "Platform/UserDefaults.h"
#include "Settings/Core/SettingsCommands.h"

#include <QDateTime>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUuid>

#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace vellomark {

// The composition root of the application. Exactly one exists per process, built by
// bootstrap() on the GUI thread before any window; it builds every long-lived store,
// client, scheduler and monitor once, runs the start-up sequence and owns everything for
// the life of the process. It offers the environment's operations (settings setters,
// capture hot key, main window, capture requests and the start operations of the
// feature services). Views never receive it: the application hands each view the few
// services and operations it uses. GUI thread only.
class RecognitionModelKeeper;

class AppEnvironment final : public QObject {
    Q_OBJECT

public:
    // What start-up builds from. `system()` is the real machine; tests replace parts.
    struct Dependencies {
        std::shared_ptr<UserDefaults> defaults;
        const ProcessEnvironment* processEnvironment = nullptr;
        Clock* clock = nullptr;
        std::function<std::unique_ptr<GlobalHotKeyBackend>()> makeHotKeyBackend;
        // The keychain holding the device identity (by default the Secret Service).
        std::shared_ptr<KeychainStoring> keychain;
        // The database read ahead on another thread; without it start-up reads it itself.
        std::future<PreloadedDatabase> preloadedDatabase;
        PrivacyLogger logger;
        // The flight panel; by default the application's panel controller.
        std::function<std::unique_ptr<FlightReminderPanelPresenting>()> makeFlightReminderPanel;
        // What the meeting silence looks at; by default the X11 sources, which answer
        // "unknown" without X11.
        std::shared_ptr<const FrontmostApplicationSource> frontmostApplication;
        std::shared_ptr<const DisplayMirroringSource> displayMirroring;
        // The applications agent flights bring forward; by default the X11 source, which
        // knows none without X11.
        std::unique_ptr<RunningApplicationSource> runningApplications;
        // The backend credential's keychain (by default the same as `keychain`).
        std::shared_ptr<KeychainStoring> sessionKeychain;
        // The screen-region selection of both capture roads; by default the overlay over
        // the window system's screens.
        std::shared_ptr<ScreenCaptureService> captureService;
        // Detects the coding agents (on a worker thread); by default the real detector over
        // the user's home folder and search folders.
        std::function<QList<AgentProviderDetector::Detection>()> detectAgentProviders;

        // Start-up stops right after the hot key is registered, for a host that only loads
        // the application (a test host).
        bool stopAfterHotKey = false;

        static Dependencies system();
    };

    // "1" selects the offline AI client.
    static inline const QString kMockAIVariable = QStringLiteral("VELLOMARK_USE_MOCK_AI");

    static std::unique_ptr<AppEnvironment> bootstrap();
    static std::unique_ptr<AppEnvironment> bootstrap(Dependencies dependencies);
    ~AppEnvironment() override;

    // The services that views use, for the application to hand to them. A service gets an
    // accessor here when a view (or a test of start-up) needs it.
    TaskStore& taskStore() { return *taskStore_; }
    // The settings file the environment was built over.
    const std::shared_ptr<UserDefaults>& defaults() const { return defaults_; }
    AgentRunStore& agentRunStore() { return *agentRunStore_; }
    LocalSettingsStore& settingsStore() { return *settingsStore_; }
    // The local database; its savingProblem() is what the main window tells the user.
    CoreDataLocalStore& localStore() { return *database_; }
    // The quit's last save: what the local database and the settings file still lack is
    // written once more; what is not stored even so.
    UnsavedWork saveAgainBeforeQuit();
    AIClient& aiClient() { return *aiClient_; }
    CaptureHotKeyController& captureHotKeyController() { return *captureHotKeyController_; }
    // What both capture roads use (the floating panels and the capture page).
    const CapturePipelineServices& capturePipelineServices() const { return capturePipelineServices_; }
    FloatingCapturePipelineController& floatingCapturePipelineController()
    {
        return *floatingCapturePipelineController_;
    }
    ReminderScheduler& reminderScheduler() { return *reminderScheduler_; }
    // The gate every task flight passes, the flight of the next task and the demo flight.
    FlightReminderRequests& flightReminderRequests() { return *flightReminderRequests_; }
    // Every settings change a view makes.
    SettingsCommands& settingsCommands() { return *settingsCommands_; }
    DueTaskReminderScheduler* dueTaskReminderScheduler() { return dueTaskReminderScheduler_.get(); }
    AgentMonitorCoordinator& agentMonitorCoordinator() { return *agentMonitorCoordinator_; }
    AgentCompletionReminderQueue& agentReminderQueue() { return *agentReminderQueue_; }
    // The agent integration: detection, health, hook installation, monitoring switches.
    EnvironmentAgentOperations& agentOperations() { return *agentIntegration_; }
    const AgentHookInstaller& agentHookInstaller() const { return agentIntegration_->installer(); }
    FriendReminderStore& friendReminderStore() { return *friendReminderStore_; }
    FriendReminderPollingScheduler* friendReminderPollingScheduler()
    {
        return friendReminderPollingScheduler_.get();
    }
    Clock& clock() { return clock_; }
    const DiagnosticsReporter& diagnosticsReporter() const { return diagnosticsReporter_; }
    const TelemetryClient& telemetry() const { return telemetry_; }
    const PrivacyLogger& logger() const { return logger_; }

    // Whether start-up stopped after the hot key because a test host was detected.
    bool stoppedForTestHost() const { return stoppedForTestHost_; }

    // Brings the main window to a page; its opener is set by the main window's owner.
    MainWindowOpening& mainWindowOpening() { return mainWindowOpening_; }

    bool hasAgentLifecycleObservers() const { return static_cast<bool>(applicationTerminationObserver_); }
    int agentDetectionGeneration() const { return agentIntegration_->detectionGeneration(); }

    // The one entry of every capture request ("hotkey", "status_island", "today_toolbar").
    void requestStartCapturePipeline(const QString& source);

    void startDueTaskReminderSchedulerIfNeeded();
    // Friend reminders: the polling loop runs while the session seam reports a session; a
    // due delivery becomes a flight through the bridge.
    void startFriendReminderPollingSchedulerIfNeeded();
    QCoro::Task<ReminderScheduleOutcome> scheduleFriendReminderFlight(FriendReminderRecord record);
    // Agent monitoring.
    void configureAgentLifecycleObservation();
    void refreshAgentIntegrationStatus();

private:
    explicit AppEnvironment(Dependencies dependencies);

    void runStartupSequence();
    // The offline client when "VELLOMARK_USE_MOCK_AI" is exactly "1" or when no backend
    // address is configured (neither the variable nor the build names one), else the backend
    // client on that address.
    std::unique_ptr<AIClient> configuredAIClient(std::shared_ptr<DeviceIdentityProviding> deviceIdentityStore,
                                                 std::shared_ptr<AuthSessionProviding> authSessionProvider);

    std::shared_ptr<UserDefaults> defaults_;
    const ProcessEnvironment& processEnvironment_;
    Clock& clock_;
    PrivacyLogger logger_;

    std::shared_ptr<CoreDataLocalStore> database_;
    std::unique_ptr<LocalSettingsStore> settingsStore_;
    std::unique_ptr<AgentRunStore> agentRunStore_;
    std::unique_ptr<TaskStore> taskStore_;
    std::unique_ptr<LocalReminderScheduler> reminderScheduler_;
    std::unique_ptr<FlightReminderRequests> flightReminderRequests_;
    std::unique_ptr<SettingsCommands> settingsCommands_;
    std::unique_ptr<RunningApplicationSource> runningApplications_;
    std::unique_ptr<AgentApplicationActivator> agentApplicationActivator_;
    std::unique_ptr<AgentCompletionReminderQueue> agentReminderQueue_;
    std::unique_ptr<AgentMonitorCoordinator> agentMonitorCoordinator_;
    std::unique_ptr<AgentIntegrationController> agentIntegration_;
    std::shared_ptr<KeychainAuthSessionProvider> sessionProvider_;
    std::shared_ptr<FriendReminderClient> friendReminderClient_;
    std::unique_ptr<FriendReminderStore> friendReminderStore_;
    std::unique_ptr<BackendSessionReloader> backendSessionReloader_;
    std::unique_ptr<FriendReminderFlightBridge> friendReminderFlightBridge_;
    DiagnosticsReporter diagnosticsReporter_;
    LocalMigrationCoordinator migrationCoordinator_;
    LocalTelemetryClient telemetry_;
    std::shared_ptr<ScreenCaptureService> captureService_;
    std::shared_ptr<DeviceIdentityStore> deviceIdentityStore_;
    QNetworkAccessManager networkSession_;
    std::unique_ptr<AIClient> aiClient_;
    std::unique_ptr<OCRService> ocrService_;
    // Before the capture roads that hold it, so it outlives them.
    std::unique_ptr<RecognitionModelKeeper> recognitionModels_;
    std::unique_ptr<CaptureHotKeyController> captureHotKeyController_;
    CapturePipelineServices capturePipelineServices_;
    std::unique_ptr<FloatingCapturePipelineController> floatingCapturePipelineController_;
    std::unique_ptr<DueTaskReminderScheduler> dueTaskReminderScheduler_;
    std::unique_ptr<FriendReminderPollingScheduler> friendReminderPollingScheduler_;

    bool stopAfterHotKey_ = false;
    bool stoppedForTestHost_ = false;
    QMetaObject::Connection applicationTerminationObserver_;
    QMetaObject::Connection agentOpenObserver_;
    MainWindowOpening mainWindowOpening_;
};

} // namespace vellomark
