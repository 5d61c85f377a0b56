#include "App/VellomarkApp.h"

#include "App/AppDelegate.h"
#include "App/AppIcons.h"
#include "App/AppTerminationCoordinator.h"
#include "App/MainWindowLookup.h"
#include "App/OnboardingAgentOperationsAdapter.h"
#include "App/SettingsAgentOperationsAdapter.h"
#include "App/SettingsWindowPresenter.h"
#include "App/StartupTimeline.h"
#include "App/UnsavedChangesQuestion.h"
#include "App/VellomarkCommands.h"
#include "App/VellomarkMainWindow.h"
#include "App/VellomarkMenuBarCommands.h"
#include "CalendarImport/LocalCalendarImport.h"
#include "Core/NotificationHub.h"
#include "FriendReminders/UI/FriendRemindersView.h"
#include "MainWindow/RootView.h"
#include "Platform/FontConfigWarmUp.h"
#include "Platform/FreedMemory.h"
#include "Platform/ProcessExitHook.h"
#include "Platform/ScreenRecordingPermission.h"
#include "Settings/SettingsView.h"
#include "Today/TodayListView.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/VellomarkUi.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QTimer>

namespace vellomark {

void AppLaunchStatusIslandBootstrap::configure(StatusIslandWindowController& statusIslandController,
                                               std::function<StatusIslandServices()> services,
                                               VellomarkMainWindow& mainWindow)
{
    // The island reads every active task and opens a window of its own: neither is needed
    // for the main window's first frame, so it waits for that frame to be on the screen.
    mainWindow.afterFirstFrame(
        [&statusIslandController, services = std::move(services)] {
            statusIslandController.configure(services());
            StartupTimeline::mark(QStringLiteral("status island"));
        },
        kUndrawnWindowWait);
}

VellomarkApp::VellomarkApp(AppEnvironment::Dependencies dependencies, QObject* parent) : QObject(parent)
{
    Clock* clock = dependencies.clock ? dependencies.clock : &SystemClock::shared();
    appDelegate_ = std::make_unique<AppDelegate>(*clock);
    // Needs nothing of the environment (and overlaps a database read ahead).
    ui::initialiseVellomarkUi();
    // Drawn meanwhile; no window is on the screen before the icon is set below.
    std::future<QList<QImage>> iconPictures = AppIcons::drawApplicationIconAhead();
    StartupTimeline::mark(QStringLiteral("interface kit"));
    // A long task list takes the read ahead longer than the above: the font database (opened
    // on threads of its own meanwhile), the interface font and the first page's faces are
    // opened while it finishes.
    if (std::future<PreloadedDatabase>& read = dependencies.preloadedDatabase; read.valid()) {
        const auto readDone = [&read] {
            return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        };
        if (!readDone()) {
            FontConfigWarmUp::waitUntilDone();
            QFontMetricsF(QApplication::font()).height();
            ui::openFirstPageFaces(readDone);
        }
    }
    environment_ = AppEnvironment::bootstrap(std::move(dependencies));
    StartupTimeline::mark(QStringLiteral("environment"));

    // The views pick their texts from the language source: keep it on the setting. Nothing
    // else in the views reads the language.
    ui::LanguageSource& language = ui::LanguageSource::shared();
    language.setLanguage(environment_->settingsStore().settings().language);
    connect(&environment_->settingsStore(), &LocalSettingsStore::settingsChanged, &language,
            [&language](const AppSettings& settings) { language.setLanguage(settings.language); });
    onboardingAgents_ = std::make_unique<OnboardingAgentOperationsAdapter>(environment_->agentOperations());
    settingsAgents_ = std::make_unique<SettingsAgentOperationsAdapter>(environment_->agentOperations(),
                                                                       environment_->settingsStore());
    // The main window is the first user of fonts.
    FontConfigWarmUp::waitUntilDone();
    StatusIslandWindowController::Dependencies island;
    island.clock = clock;
    statusIslandController_ = std::make_unique<StatusIslandWindowController>(std::move(island));
    mainWindow_ = std::make_unique<VellomarkMainWindow>(
        environment_->settingsStore(), environment_->captureHotKeyController(), environment_->localStore(),
        *environment_->defaults(), [this] { openSettings(); });
    StartupTimeline::mark(QStringLiteral("main window"));
    AppLaunchStatusIslandBootstrap::configure(
        *statusIslandController_, [this] { return statusIslandServices(); }, *mainWindow_);
    mainWindow_->rootView().setCapturePipelineServices(environment_->capturePipelineServices());
    mainWindow_->rootView().setServices(rootViewServices());
    StartupTimeline::mark(QStringLiteral("first page"));
    QApplication::setWindowIcon(AppIcons::iconOf(iconPictures.get()));
    environment_->mainWindowOpening().setOpener([this] { openMainWindowScene(); });
    AppTerminationCoordinator::setLastSave(
        {[environment = environment_.get()] { return environment->saveAgainBeforeQuit(); },
         [environment = environment_.get()](const UnsavedWork& unsaved) {
             return UnsavedChangesQuestion::ask(unsaved, environment->settingsStore().settings().language);
         }});
    ProcessExitHook::install([] { AppTerminationCoordinator::saveAsTheProcessEnds(); });
    menuBarCommands_ =
        std::make_unique<VellomarkMenuBarCommands>([this] { openMainWindowScene(); },
                                                   [environment = environment_.get()](const QString& name) {
                                                       environment->mainWindowOpening().open(name);
                                                   },
                                                   language);
}

StatusIslandServices VellomarkApp::statusIslandServices()
{
    AppEnvironment* environment = environment_.get();
    return {&environment->taskStore(), &environment->settingsStore(), &environment->agentRunStore(),
            [environment] { environment->requestStartCapturePipeline(QStringLiteral("status_island")); },
            [environment](const QString& name) { environment->mainWindowOpening().open(name); }};
}

RootViewServices VellomarkApp::rootViewServices()
{
    AppEnvironment& environment = *environment_;
    RootViewServices services;
    services.taskStore = &environment.taskStore();
    services.clock = &environment.clock();
    services.diagnosticsReporter = environment.diagnosticsReporter();
    services.logger = environment.logger();
    services.onboarding.settingsStore = &environment.settingsStore();
    services.onboarding.telemetry = &environment.telemetry();
    services.onboarding.agentOperations = onboardingAgents_.get();
    // X11 lets every client read the screen; the desktop has no privacy pane to open.
    services.onboarding.screenRecording = std::make_shared<X11ScreenRecordingPermission>();
    services.onboarding.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    services.pages.friendReminders = [&environment](QWidget* parent) -> QWidget* {
        FriendRemindersServices friendServices{&environment.friendReminderStore(), &environment.taskStore(),
                                               &environment.clock()};
        friendServices.telemetry = &environment.telemetry();
        friendServices.scheduleFlightReminder = [&environment](TodoTask task, QString reason,
                                                               ReminderScheduleOptions options) {
            return environment.flightReminderRequests().scheduleFlightReminder(std::move(task),
                                                                               std::move(reason), options);
        };
        friendServices.scheduleFriendReminderFlight = [&environment](FriendReminderRecord record) {
            return environment.scheduleFriendReminderFlight(std::move(record));
        };
        return new FriendRemindersView(std::move(friendServices), parent);
    };
    services.pages.settings = [this](SettingsPane pane, QWidget* parent) -> QWidget* {
        return new SettingsView(settingsServices(), pane, parent);
    };
    services.pages.today = [&environment](QWidget* parent) -> QWidget* {
        return new TodayListView(
            {environment.taskStore(), environment.agentRunStore(), environment.settingsStore(),
             environment.telemetry(), environment.flightReminderRequests(), environment.clock(),
             [&environment](const QString& source) { environment.requestStartCapturePipeline(source); },
             [&environment](DefaultTodaySortMode mode) {
                 return environment.settingsCommands().updateDefaultTodaySortMode(mode);
             },
             [&environment]() -> std::shared_ptr<TodayCalendarImport> {
                 return std::make_shared<LocalCalendarImport>(LocalCalendarImport::Dependencies{
                     environment.defaults(), environment.taskStore(), environment.telemetry(),
                     environment.clock(), ui::LanguageSource::shared(),
                     [&environment] {
                         return environment.flightReminderRequests().scheduleNextFlightReminder(
                             QStringLiteral("task_confirmed"));
                     },
                     QTimeZone::systemTimeZone(), &environment.settingsStore()});
             }},
            parent);
    };
    return services;
}

VellomarkApp::~VellomarkApp()
{
    ProcessExitHook::install({});
    AppTerminationCoordinator::setLastSave({});
    settingsPresenter_.reset();
    delete settingsWindow_;
}

void VellomarkApp::start()
{
    mainWindow_->show();
    StartupTimeline::mark(QStringLiteral("shown"));
    // The tray item asks the desktop (on the session bus and the X server) whether it has a
    // tray: the window's first frame does not wait for the answers.
    mainWindow_->afterFirstFrame(
        [commands = menuBarCommands_.get(), logger = environment_->logger()] {
            switch (commands->showInTray()) {
            case VellomarkMenuBarCommands::TrayState::Shown:
                logger.info(QStringLiteral("tray_item_shown"));
                break;
            case VellomarkMenuBarCommands::TrayState::AwaitingTray:
                logger.info(QStringLiteral("tray_item_awaiting_tray"));
                break;
            case VellomarkMenuBarCommands::TrayState::Unavailable:
                logger.info(QStringLiteral("tray_item_unavailable"));
                break;
            }
        },
        AppLaunchStatusIslandBootstrap::kUndrawnWindowWait);
    // Start-up frees much of what it used (the database read's buffers on its worker thread,
    // the first layout's and paint's scratch); once the island has come up after the first
    // frame, the application rests, so that memory goes back to the system.
    connect(
        mainWindow_.get(), &VellomarkMainWindow::firstPainted, this,
        [] { QTimer::singleShot(0, [] { FreedMemory::returnToSystem(); }); }, Qt::SingleShotConnection);
    QTimer::singleShot(0, appDelegate_.get(), &AppDelegate::applicationDidFinishLaunching);
}

void VellomarkApp::reopen()
{
    appDelegate_->applicationShouldHandleReopen();
}

void VellomarkApp::openMainWindowScene()
{
    MainWindowLookup::bringForward(mainWindow_.get());
}

SettingsView* VellomarkApp::settingsWindow() const
{
    return settingsWindow_;
}

SettingsServices VellomarkApp::settingsServices()
{
    AppEnvironment* environment = environment_.get();
    SettingsServices services;
    services.settingsStore = &environment->settingsStore();
    services.taskStore = &environment->taskStore();
    services.logger = environment->logger();
    services.clock = &environment->clock();
    services.agentIntegration = settingsAgents_.get();
    services.commands = &environment->settingsCommands();
    CaptureHotKeyController* hotKey = &environment->captureHotKeyController();
    services.suspendCaptureHotKeyForEditing = [hotKey] { hotKey->suspendForEditing(); };
    services.restoreCaptureHotKeyAfterEditing = [hotKey] { hotKey->restoreAfterEditing(); };
    services.updateCaptureHotKey = [environment, hotKey](const CaptureHotKey& chord) {
        environment->settingsCommands().announceChange();
        return hotKey->update(chord);
    };
    services.hotKeyRegistrationError = [hotKey] { return hotKey->registrationError(); };
    // The guide is a sheet of the main window: that window comes to the front over this one.
    services.showOnboardingGuide = [this] {
        NotificationHub::defaultHub().post(NotificationName::showOnboardingGuide);
        MainWindowLookup::bringForward(mainWindow_.get());
    };
    return services;
}

void VellomarkApp::openSettings()
{
    if (!settingsWindow_) {
        settingsWindow_ = new SettingsView(settingsServices(), SettingsPane::General);
        settingsPresenter_ = std::make_unique<SettingsWindowPresenter>(settingsWindow_);
        // The menu commands act from this window too, as the menu bar's do from any window.
        mainWindow_->commands().attachTo(settingsWindow_);
    }
    settingsPresenter_->open();
}

} // namespace vellomark
