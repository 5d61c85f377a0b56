/*
 * Builds the application's whole object graph in one constructor and then sets it running. The
 * constructor goes from the stores to reminder flights, agent monitoring, friend reminders and
 * capture, so that a later object can take references to earlier ones; the order of its statements
 * is therefore part of its meaning. Control comes back through callbacks: some hold raw pointers
 * to objects owned here, others reach the environment through a QPointer and do nothing once it is
 * gone. Nothing is registered, polled or monitored until runStartupSequence, which bootstrap calls
 * on the finished object. The start operations can be called again later without building a second
 * scheduler or observer.
 */
#include "App/AppEnvironment.h"

#include "App/MainWindowLookup.h"
#include "App/StartupTimeline.h"
#include "BundleInfo.h"
#include "Capture/Core/HTTPAIClient.h"
#include "Capture/Core/MockAIClient.h"
#include "Capture/RecognitionModelKeeper.h"
#include "Capture/ScreenCaptureCoordinator.h"
#include "Capture/VisionOCRService.h"
#include "Core/DetachedTask.h"
#include "Core/ErrorTypeName.h"
#include "Core/NotificationHub.h"
#include "Core/VellomarkAPIConfig.h"
#include "FlightReminders/FlightReminderPanelController.h"
#include "FriendReminders/Service/HTTPFriendReminderClient.h"
#include "Platform/AppPaths.h"
#include "Platform/GLibModule.h"
#include "Platform/PrivateFileStore.h"
#include "Platform/QtScreenSnapshotSource.h"
#include "Platform/TextRecognitionModule.h"

#include <QPointer>

namespace vellomark {

namespace {

// Wraps an outcome that is already known in a task, so that a plain function returning a task can
// answer at once. The outcome is taken by value and thus lives in the coroutine's own frame.
QCoro::Task<ReminderScheduleOutcome> readyOutcome(ReminderScheduleOutcome outcome)
{
    co_return outcome;
}

} // namespace

// Sets just what the constructor must be told; the fields left empty get their usual
// implementation there. The hot key backend has to be named here, because an empty factory does
// not fall back to the real one.
AppEnvironment::Dependencies AppEnvironment::Dependencies::system()
{
    Dependencies dependencies;
    dependencies.defaults = UserDefaults::standard();
    dependencies.processEnvironment = &ProcessEnvironment::system();
    dependencies.clock = &SystemClock::shared();
    dependencies.makeHotKeyBackend = [] { return GlobalHotKeyBackend::createForApplication(); };
    return dependencies;
}

std::unique_ptr<AppEnvironment> AppEnvironment::bootstrap()
{
    return bootstrap(Dependencies::system());
}

std::unique_ptr<AppEnvironment> AppEnvironment::bootstrap(Dependencies dependencies)
{
    // The constructor is private, so std::make_unique cannot call it. Start-up is a second step
    // because it calls methods and queues work that expect every member to be in place.
    std::unique_ptr<AppEnvironment> environment(new AppEnvironment(std::move(dependencies)));
    environment->runStartupSequence();
    return environment;
}

// The initialisers run in the order the members are declared in the header: defaults_, clock_ and
// logger_ come before the members built from them here, and must stay there. The process
// environment and the clock are kept as references, so whatever the caller passes must outlive
// this object. Parts of the dependencies are moved out along the way; the keychain is first
// copied, as the fallback for the session, and moved only when the device identity takes it.
AppEnvironment::AppEnvironment(Dependencies dependencies)
    : defaults_(dependencies.defaults ? std::move(dependencies.defaults) : UserDefaults::standard()),
      processEnvironment_(dependencies.processEnvironment ? *dependencies.processEnvironment
                                                          : ProcessEnvironment::system()),
      clock_(dependencies.clock ? *dependencies.clock : SystemClock::shared()),
      logger_(std::move(dependencies.logger)), diagnosticsReporter_(clock_),
      migrationCoordinator_(defaults_, LocalMigrationCoordinator::kDefaultSchemaVersionKey),
      telemetry_(logger_), stopAfterHotKey_(dependencies.stopAfterHotKey), mainWindowOpening_(clock_)
{
    // The logger is captured by value because the settings object is shared and may outlive this
    // environment.
    defaults_->setEventLog([logger = logger_](const QString& event) { logger.error(event); });
    // A valid future is waited for, so start-up blocks here until the read-ahead is done, and an
    // exception stored in it is thrown here. A default-constructed future is not valid; the
    // database is then loaded on this thread.
    PreloadedDatabase preloaded = dependencies.preloadedDatabase.valid()
                                      ? dependencies.preloadedDatabase.get()
                                      : PreloadedDatabase::load(defaults_, logger_);
    StartupTimeline::mark(QStringLiteral("database taken"));
    database_ = preloaded.database;
    // Qt lets the current thread pull in an object only when that object belongs to no thread.
    // Without this step the database would get no queued calls or timer events. One loaded just
    // above on this thread already belongs here and is left alone.
    if (!database_->thread()) {
        database_->moveToThread(thread()); // read ahead on a thread that has ended
    }
    settingsStore_ = std::make_unique<LocalSettingsStore>(defaults_);
    agentRunStore_ = std::make_unique<AgentRunStore>(database_);
    // The raw pointer holds because agentRunStore_ is declared before taskStore_ and is therefore
    // destroyed after it.
    taskStore_ = std::make_unique<TaskStore>(
        TodoTask::previewTasks(), preloaded.taskPersistence(),
        [runStore = agentRunStore_.get()](const QUuid& taskID, AgentRunUserOverride userOverride) {
            runStore->recordUserOverride(taskID, userOverride);
        },
        clock_);
    reminderScheduler_ = std::make_unique<LocalReminderScheduler>(
        logger_,
        dependencies.makeFlightReminderPanel
            ? dependencies.makeFlightReminderPanel()
            : std::make_unique<FlightReminderPanelController>(logger_, clock_),
        ConservativeReminderContext(
            dependencies.frontmostApplication ? std::move(dependencies.frontmostApplication)
                                              : FrontmostApplicationSource::createForApplication(),
            dependencies.displayMirroring ? std::move(dependencies.displayMirroring)
                                          : DisplayMirroringSource::createForApplication()),
        clock_);
    QPointer<AppEnvironment> weakEnvironment(this);
    flightReminderRequests_ = std::make_unique<FlightReminderRequests>(
        *taskStore_, *settingsStore_, *reminderScheduler_, telemetry_, logger_, clock_,
        [weakEnvironment](const QUuid& taskID) {
            if (weakEnvironment) {
                weakEnvironment->mainWindowOpening_.openTaskInTodayList(taskID);
            }
        });
    settingsCommands_ =
        std::make_unique<SettingsCommands>(*settingsStore_, *flightReminderRequests_, logger_);
    // The menu's mute command, whether or not the main window is open.
    NotificationHub::defaultHub().observe(
        NotificationName::muteFlightReminders, this,
        [this](const QVariant&) { settingsCommands_->updateFlightRemindersEnabled(false); });
    runningApplications_ = dependencies.runningApplications
                               ? std::move(dependencies.runningApplications)
                               : RunningApplicationSource::createForApplication();
    agentApplicationActivator_ = std::make_unique<AgentApplicationActivator>(*runningApplications_);
    // The queue reaches the scheduler, the run store and the activator through closures over raw
    // pointers. All three are declared before it in the header and so outlive it. Its request to
    // open the agent tasks is posted to the hub instead, and the observer set in
    // configureAgentLifecycleObservation turns it into opening the main window.
    agentReminderQueue_ =
        std::make_unique<AgentCompletionReminderQueue>(AgentCompletionReminderQueue::Dependencies{
            defaults_, *taskStore_, *settingsStore_, logger_,
            [scheduler = reminderScheduler_.get()](TodoTask task, FlightReminderActions actions,
                                                   ReminderScheduleOptions options) {
                return scheduler->scheduleReminder(std::move(task), std::move(actions), options);
            },
            [runStore = agentRunStore_.get()](const QList<QUuid>& runIDs, AgentRunReminderState state) {
                runStore->updateReminderStates(runIDs, state);
            },
            [activator = agentApplicationActivator_.get()](const AgentCompletionReminderItem& item) {
                return activator->activate(item.provider, item.originBundleID, item.originProcessID);
            },
            [] { NotificationHub::defaultHub().post(NotificationName::requestOpenAgentTasks); }, clock_});
    agentMonitorCoordinator_ = std::make_unique<AgentMonitorCoordinator>(
        *taskStore_, *agentRunStore_, *settingsStore_, *agentReminderQueue_,
        std::make_unique<AgentBridgeServer>(), logger_, clock_);
    // The helper is copied only from the one built or installed with the application.
    agentIntegration_ = std::make_unique<AgentIntegrationController>(AgentIntegrationController::Dependencies{
        AgentHookInstaller(AppPaths::homeDirectory(), AppPaths::dataDirectory(),
                           AppPaths::bundledHookHelperPath()),
        *agentMonitorCoordinator_,
        *settingsStore_,
        logger_,
        clock_,
        std::move(dependencies.detectAgentProviders),
        {}});
    // The backend session: the "Authorization" value kept in the keychain, read off the
    // GUI thread by the session reloader.
    sessionProvider_ = std::make_shared<KeychainAuthSessionProvider>(
        dependencies.sessionKeychain ? dependencies.sessionKeychain
        : dependencies.keychain      ? dependencies.keychain
                                     : GLibModule::keychain(QString::fromLatin1(bundle::kIdentifier), true));
    // The network manager is a plain member, so it exists before this body runs and its address
    // can be handed out. The address comes from defaultBaseURL, whereas configuredAIClient asks
    // chosenBaseURL, which may hold nothing.
    friendReminderClient_ = std::make_shared<HTTPFriendReminderClient>(
        &networkSession_, sessionProvider_,
        HTTPFriendReminderClient::Endpoints::on(VellomarkAPIConfig::defaultBaseURL(processEnvironment_)),
        HTTPFriendReminderClient::Timeouts{}, clock_);
    friendReminderStore_ = std::make_unique<FriendReminderStore>(friendReminderClient_, logger_);
    // The callback decides again whether friend reminders are polled: a session found by the
    // reload starts the loop, and a missing one stops it.
    backendSessionReloader_ = std::make_unique<BackendSessionReloader>(
        sessionProvider_, *friendReminderStore_, clock_, logger_, [weakEnvironment] {
            if (weakEnvironment) {
                weakEnvironment->startFriendReminderPollingSchedulerIfNeeded();
            }
        });
    friendReminderFlightBridge_ = std::make_unique<FriendReminderFlightBridge>(
        *taskStore_, *settingsStore_, *reminderScheduler_, *friendReminderStore_, telemetry_, logger_, clock_,
        [weakEnvironment] {
            if (weakEnvironment) {
                weakEnvironment->mainWindowOpening_.open(NotificationName::openFriendReminders);
            }
        });

    try {
        migrationCoordinator_.ensureMigrated();
    } catch (...) {
        // A newer stored schema (or a stamp that could not be written) does not stop start-up
        // and is not shown: the gate writes nothing then, so nothing is lost. It is logged.
        logger_.error(QStringLiteral("local_migration_failed"), errorKindMetadata(std::current_exception()));
    }
    telemetry_.track(
        TelemetryEvent::AppFirstOpen,
        {{QStringLiteral("mode"), TelemetryProperty::publicText(QStringLiteral("local_skeleton"))}});

    captureService_ = dependencies.captureService ? std::move(dependencies.captureService)
                                                  : std::make_shared<ScreenCaptureCoordinator>();

    // The device identifier is no secret: reading or making it never asks the user to create
    // or unlock a keyring; the private file serves while the keyring is missing or locked.
    auto keychain = dependencies.keychain
                        ? std::move(dependencies.keychain)
                        : GLibModule::keychain(QString::fromLatin1(bundle::kIdentifier), false);
    deviceIdentityStore_ =
        std::make_shared<DeviceIdentityStore>(keychain, std::make_shared<PrivateFileStore>());

    // Needs the device identity store and the session provider, so it must stay below both.
    aiClient_ = configuredAIClient(deviceIdentityStore_, sessionProvider_);
    ocrService_ = std::make_unique<VisionOCRService>();
    // These are raw pointers; ownership stays with the members. The structure is filled in steps,
    // and every field must be set before the floating controller receives it further down.
    capturePipelineServices_.selection = captureService_.get();
    capturePipelineServices_.recognition = ocrService_.get();
    capturePipelineServices_.sessionRecorder = database_.get();
    capturePipelineServices_.review = {
        aiClient_.get(),
        taskStore_.get(),
        settingsStore_.get(),
        &telemetry_,
        logger_,
        &clock_,
        [weakEnvironment](const QString& reason) {
            // Its own task on a later turn: the capture views close first.
            QMetaObject::invokeMethod(
                weakEnvironment.data(),
                [weakEnvironment, reason] {
                    if (weakEnvironment) {
                        // Nothing here waits for the outcome, so the task is started detached.
                        startDetached(
                            weakEnvironment->flightReminderRequests_->scheduleNextFlightReminder(reason),
                            "flight_schedule_task_failed");
                    }
                },
                Qt::QueuedConnection);
        }};
    recognitionModels_ = std::make_unique<RecognitionModelKeeper>(
        TextRecognitionModule::shared(), clock_, RecognitionModelKeeper::kReleaseAfterIdle, logger_);
    capturePipelineServices_.recognitionModels = recognitionModels_.get();
    floatingCapturePipelineController_ = std::make_unique<FloatingCapturePipelineController>(
        capturePipelineServices_, std::make_shared<QtScreenSnapshotSource>());

    // An empty factory means the unavailable backend, so a host that sets none never takes a
    // global key from the desktop. The key itself is registered later, in runStartupSequence.
    auto makeBackend = dependencies.makeHotKeyBackend;
    // The press handler holds the environment weakly.
    QPointer<AppEnvironment> weak(this);
    captureHotKeyController_ = std::make_unique<CaptureHotKeyController>(
        makeBackend ? makeBackend() : std::make_unique<UnavailableGlobalHotKeyBackend>(), *settingsStore_,
        logger_, [weak] {
            if (weak) {
                weak->requestStartCapturePipeline(QStringLiteral("hotkey"));
            }
        });
}

// Defined here and not in the header, where RecognitionModelKeeper is only declared: deleting it
// through std::unique_ptr needs the full type. Members go in reverse order of declaration, which
// the raw pointers captured in the constructor rely on, so reordering them in the header can break
// the teardown.
AppEnvironment::~AppEnvironment() = default;

std::unique_ptr<AIClient>
AppEnvironment::configuredAIClient(std::shared_ptr<DeviceIdentityProviding> deviceIdentityStore,
                                   std::shared_ptr<AuthSessionProviding> authSessionProvider)
{
    const std::optional<QUrl> baseURL = VellomarkAPIConfig::chosenBaseURL(processEnvironment_);
    // The variable is tested before the address, so "1" wins even when a backend is configured,
    // and the client then reports that the offline mode was asked for. Other values do not count:
    // "true" with an address gives the backend client, and "true" without one gives the offline
    // client that reports a missing backend.
    if (processEnvironment_.value(kMockAIVariable) == QStringLiteral("1")) {
        return std::make_unique<MockAIClient>(ExtractionPlace::ThisComputerOnRequest);
    }
    if (!baseURL) {
        return std::make_unique<MockAIClient>(ExtractionPlace::ThisComputerWithoutBackend);
    }
    // The two shared pointers are this function's own copies, so moving them leaves the members
    // intact.
    return std::make_unique<HTTPAIClient>(
        VellomarkAPIConfig::endpoint(QStringLiteral("/v1/ai/extract-tasks"), *baseURL), &networkSession_,
        std::move(deviceIdentityStore), std::move(authSessionProvider));
}

void AppEnvironment::runStartupSequence()
{
    // Comes before the early return, since a test host still expects the hot key. After that
    // return there are no agent observers and no schedulers, and the scheduler accessors give
    // null.
    captureHotKeyController_->registerConfiguredHotKeyIfNeeded();
    if (stopAfterHotKey_) {
        stoppedForTestHost_ = true;
        return;
    }
    configureAgentLifecycleObservation();
    // Runs even when monitoring is switched off, and before start(), so that what the previous
    // process left behind is dealt with before monitoring begins anew.
    agentMonitorCoordinator_->recoverAfterUnexpectedTermination(clock_.now());
    refreshAgentIntegrationStatus();
    if (settingsStore_->settings().agentMonitoringEnabled) {
        agentMonitorCoordinator_->start();
    }
    // Queued, so the reload begins once the event loop runs and does not hold up start-up. The
    // polling call below therefore comes before it and may find no session yet; the reloader's
    // callback then repeats that call.
    QMetaObject::invokeMethod(backendSessionReloader_.get(), &BackendSessionReloader::reload,
                              Qt::QueuedConnection);
    startDueTaskReminderSchedulerIfNeeded();
    startFriendReminderPollingSchedulerIfNeeded();
}

// The setting is read on every request, so switching capture off takes effect at the next key
// press without unregistering the key. The source is logged as public text: pass a fixed word,
// never user content.
void AppEnvironment::requestStartCapturePipeline(const QString& source)
{
    if (!settingsStore_->settings().captureEnabled) {
        logger_.info(QStringLiteral("capture_pipeline_request_skipped"),
                     {{QStringLiteral("reason"), PrivacyLogValue::publicText(QStringLiteral("disabled"))},
                      {QStringLiteral("source"), PrivacyLogValue::publicText(source)}});
        return;
    }
    logger_.info(QStringLiteral("capture_pipeline_requested"),
                 {{QStringLiteral("source"), PrivacyLogValue::publicText(source)}});
    floatingCapturePipelineController_->start(source);
}

void AppEnvironment::startDueTaskReminderSchedulerIfNeeded()
{
    if (dueTaskReminderScheduler_) {
        return;
    }
    // The requester comes from flightReminderRequests_, so flights for due tasks pass the same
    // gate as the other task flights.
    dueTaskReminderScheduler_ = std::make_unique<DueTaskReminderScheduler>(
        *taskStore_, *settingsStore_, logger_, DueTaskReminderHistory(defaults_), clock_,
        flightReminderRequests_->makeDueTaskReminderRequester());
    dueTaskReminderScheduler_->start();
}

// Brings polling in line with the session and may be called at any time. Without a session an
// existing scheduler is stopped but kept; with one it is built on the first call and reused
// afterwards. start() can thus be called while the loop is already running.
void AppEnvironment::startFriendReminderPollingSchedulerIfNeeded()
{
    if (!sessionProvider_->currentSession()) {
        if (friendReminderPollingScheduler_) {
            friendReminderPollingScheduler_->stop();
        }
        return;
    }
    if (!friendReminderPollingScheduler_) {
        QPointer<AppEnvironment> weak(this);
        friendReminderPollingScheduler_ = std::make_unique<FriendReminderPollingScheduler>(
            *friendReminderStore_, logger_, clock_,
            [weak] { return weak && weak->sessionProvider_->currentSession().has_value(); },
            [weak](const FriendReminderRecord& record) -> QCoro::Task<ReminderScheduleOutcome> {
                if (!weak) {
                    return readyOutcome(
                        ReminderScheduleOutcome::skipped(ReminderSkipReason::UnsupportedTrigger));
                }
                // The callee takes the record by value, so it is copied before anything can
                // suspend, and the caller's reference need not last as long as the task.
                return weak->scheduleFriendReminderFlight(record);
            });
    }
    friendReminderPollingScheduler_->start();
}

QCoro::Task<ReminderScheduleOutcome> AppEnvironment::scheduleFriendReminderFlight(FriendReminderRecord record)
{
    return friendReminderFlightBridge_->scheduleFriendReminderFlight(std::move(record));
}

void AppEnvironment::configureAgentLifecycleObservation()
{
    // A connection converts to true once it is made, so a second call adds no second pair of
    // observers. Testing one is enough because both are set together.
    if (applicationTerminationObserver_) {
        return;
    }
    NotificationHub& hub = NotificationHub::defaultHub();
    applicationTerminationObserver_ =
        hub.observe(NotificationName::applicationTerminationRequested, this,
                    [this](const QVariant&) { agentMonitorCoordinator_->stop(true, clock_.now()); });
    agentOpenObserver_ = hub.observe(NotificationName::requestOpenAgentTasks, this, [this](const QVariant&) {
        mainWindowOpening_.open(NotificationName::openAgentTasks);
    });
}

// Both writes are tried, and a failure of one does not prevent the other. The settings flag is
// inverted: writeAgain() returning false becomes settings = true, meaning still unsaved.
UnsavedWork AppEnvironment::saveAgainBeforeQuit()
{
    UnsavedWork unsaved = database_ ? database_->saveAgain(TodoTask::previewTasks()) : UnsavedWork{};
    unsaved.settings = !defaults_->writeAgain();
    return unsaved;
}

void AppEnvironment::refreshAgentIntegrationStatus()
{
    agentIntegration_->refreshAgentIntegrationStatus();
}

} // namespace vellomark
