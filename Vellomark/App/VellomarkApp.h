#pragma once

#include "App/AppEnvironment.h"
#include "MainWindow/RootView.h"
#include "Settings/SettingsServices.h"
#include "StatusIsland/StatusIslandWindowController.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

namespace vellomark {

class OnboardingAgentOperationsAdapter;
class SettingsAgentOperationsAdapter;

class AppDelegate;
class SettingsView;
class SettingsWindowPresenter;
class VellomarkMainWindow;
class VellomarkMenuBarCommands;

// Hands the island's services to the status island controller once the main window has
// drawn its first frame (or after `kUndrawnWindowWait` when it is not drawn), so that the
// island's set-up does not hold up that frame. The tray item waits as long.
struct AppLaunchStatusIslandBootstrap {
    static constexpr std::chrono::milliseconds kUndrawnWindowWait{3000};
    static void configure(StatusIslandWindowController& statusIslandController,
                          std::function<StatusIslandServices()> services, VellomarkMainWindow& mainWindow);
};

// The application: it installs the delegate, builds the environment and the status
// island controller, and owns the three scenes (the main window, the tray item and the
// settings window) for the life of the process. It is where the views are put together:
// each gets the services and environment operations it uses, never the environment.
class VellomarkApp final : public QObject {
    Q_OBJECT

public:
    explicit VellomarkApp(AppEnvironment::Dependencies dependencies = AppEnvironment::Dependencies::system(),
                          QObject* parent = nullptr);
    ~VellomarkApp() override;

    // Shows the main window; the delegate's launch work follows from the event loop, the
    // tray item and the island once the window's first frame is drawn.
    void start();
    // A later launch of the application asked this one to come forward.
    void reopen();
    // Opens (or raises) the settings window on its general pane.
    void openSettings();

    AppEnvironment& environment() const { return *environment_; }
    StatusIslandWindowController& statusIslandController() const { return *statusIslandController_; }
    VellomarkMainWindow& mainWindow() const { return *mainWindow_; }
    VellomarkMenuBarCommands& menuBarCommands() const { return *menuBarCommands_; }
    SettingsView* settingsWindow() const;

private:
    void openMainWindowScene();
    StatusIslandServices statusIslandServices();
    // The root view's pages and the onboarding guide's services.
    RootViewServices rootViewServices();
    SettingsServices settingsServices();

    std::unique_ptr<AppDelegate> appDelegate_;
    std::unique_ptr<AppEnvironment> environment_;
    std::unique_ptr<OnboardingAgentOperationsAdapter> onboardingAgents_;
    std::unique_ptr<SettingsAgentOperationsAdapter> settingsAgents_;
    std::unique_ptr<StatusIslandWindowController> statusIslandController_;
    std::unique_ptr<VellomarkMainWindow> mainWindow_;
    std::unique_ptr<VellomarkMenuBarCommands> menuBarCommands_;
    QPointer<SettingsView> settingsWindow_;
    std::unique_ptr<SettingsWindowPresenter> settingsPresenter_;
};

} // namespace vellomark
