#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace vellomark {

class AppEnvironment;

// The tray item ("MenuBarIcon", tooltip "Vellomark") with its two-item menu: Show
// Vellomark and Quit. The titles follow the language setting each time the menu opens.
// A click on the item itself shows the main window, as the Show item does. Where the
// desktop has no system tray the item stays hidden and the application runs on.
class VellomarkMenuBarCommands final : public QObject {
    Q_OBJECT

public:
    // `openWindow` opens the main window scene.
    VellomarkMenuBarCommands(AppEnvironment& environment, std::function<void()> openWindow,
                             QObject* parent = nullptr);
    ~VellomarkMenuBarCommands() override;

    // Shows the tray item when the desktop has a tray; returns whether it is shown.
    bool showWhenAvailable();
    void refreshTitles();

    QMenu* menu() const { return menu_; }
    QAction* showAction() const { return show_; }
    QAction* quitAction() const { return quit_; }
    QSystemTrayIcon* trayIcon() const { return trayIcon_; }

private:
    void showVellomark();

    AppEnvironment& environment_;
    std::function<void()> openWindow_;
    QMenu* menu_ = nullptr;
    QAction* show_ = nullptr;
    QAction* quit_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
};

} // namespace vellomark
