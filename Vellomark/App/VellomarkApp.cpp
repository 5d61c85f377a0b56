#include "App/VellomarkApp.h"

#include "App/AppDelegate.h"
#include "App/AppIcons.h"
#include "App/MainWindowLookup.h"
#include "App/VellomarkMainWindow.h"
#include "App/VellomarkMenuBarCommands.h"
#include "MainWindow/RootView.h"
#include "Settings/SettingsView.h"
#include "UI/LanguageSource.h"
#include "UI/VellomarkUi.h"

#include <QApplication>
#include <QTimer>

namespace vellomark {

void AppLaunchStatusIslandBootstrap::configure(StatusIslandWindowController& statusIslandController,
                                               std::function<StatusIslandServices()> services,
                                               QObject* context)
{
    QTimer::singleShot(0, context, [&statusIslandController, services = std::move(services)] {
        statusIslandController.configure(services());
    });
}

VellomarkApp::VellomarkApp(AppEnvironment::Dependencies dependencies, QObject* parent) : QObject(parent)
{
    Clock* clock = dependencies.clock ? dependencies.clock : &SystemClock::shared();
    appDelegate_ = std::make_unique<AppDelegate>(*clock);
    // Needs nothing of the environment (and overlaps a database read ahead).
    ui::initialiseVellomarkUi();
    QApplication::setWindowIcon(AppIcons::applicationIcon());
    environment_ = AppEnvironment::bootstrap(std::move(dependencies));

    // The views pick their texts from the language source: keep it on the setting. Nothing
    // else in the views reads the language.
    ui::LanguageSource& language = ui::LanguageSource::shared();
    language.setLanguage(environment_->settingsStore().settings().language);
    connect(&environment_->settingsStore(), &LocalSettingsStore::settingsChanged, &language,
            [&language](const AppSettings& settings) { language.setLanguage(settings.language); });
    StatusIslandWindowController::Dependencies island;
    island.clock = clock;
    statusIslandController_ = std::make_unique<StatusIslandWindowController>(std::move(island));
    AppLaunchStatusIslandBootstrap::configure(
        *statusIslandController_, [this] { return statusIslandServices(); }, this);

    mainWindow_ = std::make_unique<VellomarkMainWindow>(
        environment_->settingsStore(), environment_->captureHotKeyController(), environment_->localStore(),
        [this] { openSettings(); }, [this] { statusIslandController_->configure(statusIslandServices()); });
    mainWindow_->rootView().setCapturePipelineServices(environment_->capturePipelineServices());
    environment_->setMainWindowOpener([this] { openMainWindowScene(); });
    menuBarCommands_ = std::make_unique<VellomarkMenuBarCommands>(
        [this] { openMainWindowScene(); },
        [environment = environment_.get()](const QString& name) { environment->openMainWindow(name); },
        language);
}

StatusIslandServices VellomarkApp::statusIslandServices()
{
    AppEnvironment* environment = environment_.get();
    return {&environment->taskStore(), &environment->settingsStore(), &environment->agentRunStore(),
            [environment] { environment->requestStartCapturePipeline(QStringLiteral("status_island")); },
            [environment](const QString& name) { environment->openMainWindow(name); }};
}

VellomarkApp::~VellomarkApp()
{
    delete settingsWindow_;
}

void VellomarkApp::start()
{
    mainWindow_->show();
    menuBarCommands_->showWhenAvailable();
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

void VellomarkApp::openSettings()
{
    if (!settingsWindow_) {
        settingsWindow_ = new SettingsView(SettingsPane::General);
    }
    MainWindowLookup::bringForward(settingsWindow_);
}

} // namespace vellomark
