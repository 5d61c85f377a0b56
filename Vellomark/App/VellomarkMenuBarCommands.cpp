/*
 * Builds a tray icon with a two-item menu and leads both a click on the icon and the Show item
 * into one path, which activates the application and then runs the two callbacks given at
 * construction. The menu and its actions exist from construction on, while the icon is created by
 * the first showInTray() call that gets past the tray check.
 */
#include "App/VellomarkMenuBarCommands.h"

#include "App/AppIcons.h"
#include "App/AppTerminationCoordinator.h"
#include "App/MainWindowLookup.h"
#include "Core/NotificationHub.h"
#include "Platform/SystemTrayDocking.h"
#include "UI/LanguageSource.h"
#include "UI/PopupStyles.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace vellomark {

VellomarkMenuBarCommands::VellomarkMenuBarCommands(
    std::function<void()> openWindow, std::function<void(const QString& notificationName)> openMainWindow,
    ui::LanguageSource& language, QObject* parent)
    : QObject(parent), openWindow_(std::move(openWindow)), openMainWindow_(std::move(openMainWindow)),
      language_(language)
{
    // A QObject that is no widget cannot be a menu's parent, so the destructor deletes it.
    menu_ = new QMenu();
    ui::applyMenuStyleWhenFirstShown(menu_);
    show_ = menu_->addAction(QString());
    quit_ = menu_->addAction(QString());
    connect(show_, &QAction::triggered, this, &VellomarkMenuBarCommands::showVellomark);
    connect(quit_, &QAction::triggered, this, [] { AppTerminationCoordinator::requestQuitFromUser(); });
    connect(menu_, &QMenu::aboutToShow, this, &VellomarkMenuBarCommands::refreshTitles);
    refreshTitles();
}

VellomarkMenuBarCommands::~VellomarkMenuBarCommands()
{
    // The icon goes before the menu it uses as its context menu; it is null if never shown.
    delete trayIcon_;
    delete menu_;
}

VellomarkMenuBarCommands::TrayState VellomarkMenuBarCommands::showInTray()
{
    // The toolkit docks only an icon that is shown: one kept hidden until a tray is there
    // would never see the tray that starts after this check.
    const bool trayPresent = QSystemTrayIcon::isSystemTrayAvailable();
    // Returning before the icon is created leaves trayIcon() null, and a later call checks again.
    if (!trayPresent && !trayIconDocksInLaterTrays()) {
        return TrayState::Unavailable;
    }
    // Repeated calls reuse the icon, so its click is connected only once.
    if (!trayIcon_) {
        trayIcon_ = new QSystemTrayIcon(AppIcons::menuBarIcon());
        trayIcon_->setToolTip(QStringLiteral("Vellomark"));
        trayIcon_->setContextMenu(menu_);
        connect(trayIcon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // Other reasons, such as the context click that opens the menu, must not bring
                    // up the window.
                    if (reason == QSystemTrayIcon::Trigger) {
                        showVellomark();
                    }
                });
    }
    trayIcon_->show();
    return trayPresent ? TrayState::Shown : TrayState::AwaitingTray;
}

void VellomarkMenuBarCommands::refreshTitles()
{
    const AppCopy copy = language_.copy();
    show_->setText(copy.pick("Show Vellomark", "显示 Vellomark"));
    quit_->setText(copy.pick("Quit", "退出"));
}

void VellomarkMenuBarCommands::showVellomark()
{
    MainWindowLookup::activateApplication();
    // Calling an empty std::function throws, so each callback is tested.
    if (openWindow_) {
        openWindow_();
    }
    if (openMainWindow_) {
        openMainWindow_(NotificationName::openTodayList);
    }
}

} // namespace vellomark
