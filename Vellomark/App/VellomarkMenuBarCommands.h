#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace vellomark {

namespace ui {
class LanguageSource;
}

// The tray item ("MenuBarIcon", tooltip "Vellomark") with its two-item menu: Show
// Vellomark and Quit. The titles follow the interface language each time the menu opens.
// A click on the item itself shows the main window, as the Show item does. Where the
// desktop has no system tray yet, the item appears as soon as one starts where the platform
// allows it (X11), and otherwise stays hidden while the application runs on.
class VellomarkMenuBarCommands final : public QObject {
    Q_OBJECT

public:
    // `openWindow` opens the main window scene; `openMainWindow` is the environment's
    // operation that brings the main window forward and then posts the given name.
    VellomarkMenuBarCommands(std::function<void()> openWindow,
                             std::function<void(const QString& notificationName)> openMainWindow,
                             ui::LanguageSource& language, QObject* parent = nullptr);
    ~VellomarkMenuBarCommands() override;

    enum class TrayState {
        // A tray holds the item.
        Shown,
        // No tray yet; the item appears in the first tray that starts, and in every tray
        // that starts after it.
        AwaitingTray,
        // No tray, and none can take the item later: it stays hidden.
        Unavailable,
    };
    // Shows the tray item: at once in the desktop's tray, or in a tray that starts later.
    TrayState showInTray();
    void refreshTitles();

    QMenu* menu() const { return menu_; }
    QAction* showAction() const { return show_; }
    QAction* quitAction() const { return quit_; }
    QSystemTrayIcon* trayIcon() const { return trayIcon_; }

private:
    void showVellomark();

    std::function<void()> openWindow_;
    std::function<void(const QString&)> openMainWindow_;
    ui::LanguageSource& language_;
    QMenu* menu_ = nullptr;
    QAction* show_ = nullptr;
    QAction* quit_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
};

} // namespace vellomark
