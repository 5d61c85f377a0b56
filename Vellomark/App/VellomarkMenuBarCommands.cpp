#include "App/VellomarkMenuBarCommands.h"

#include "App/AppEnvironment.h"
#include "App/AppIcons.h"
#include "App/AppTerminationCoordinator.h"
#include "App/MainWindowLookup.h"
#include "App/NotificationHub.h"
#include "Core/AppCopy.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace vellomark {

VellomarkMenuBarCommands::VellomarkMenuBarCommands(AppEnvironment& environment,
                                                   std::function<void()> openWindow, QObject* parent)
    : QObject(parent), environment_(environment), openWindow_(std::move(openWindow))
{
    menu_ = new QMenu();
    show_ = menu_->addAction(QString());
    quit_ = menu_->addAction(QString());
    connect(show_, &QAction::triggered, this, &VellomarkMenuBarCommands::showVellomark);
    connect(quit_, &QAction::triggered, this, [] { AppTerminationCoordinator::runQuitSequence(); });
    connect(menu_, &QMenu::aboutToShow, this, &VellomarkMenuBarCommands::refreshTitles);
    refreshTitles();
}

VellomarkMenuBarCommands::~VellomarkMenuBarCommands()
{
    delete trayIcon_;
    delete menu_;
}

bool VellomarkMenuBarCommands::showWhenAvailable()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return false;
    }
    if (!trayIcon_) {
        trayIcon_ = new QSystemTrayIcon(AppIcons::menuBarIcon());
        trayIcon_->setToolTip(QStringLiteral("Vellomark"));
        trayIcon_->setContextMenu(menu_);
        connect(trayIcon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) {
                        showVellomark();
                    }
                });
    }
    trayIcon_->show();
    return true;
}

void VellomarkMenuBarCommands::refreshTitles()
{
    const AppCopy copy{environment_.settingsStore().settings().language};
    show_->setText(copy.pick("Show Vellomark", "显示 Vellomark"));
    quit_->setText(copy.pick("Quit", "退出"));
}

void VellomarkMenuBarCommands::showVellomark()
{
    MainWindowLookup::activateApplication();
    if (openWindow_) {
        openWindow_();
    }
    environment_.openMainWindow(NotificationName::openTodayList);
}

} // namespace vellomark
