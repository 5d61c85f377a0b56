/*
 * Builds three menus once and routes their actions to the notification hub, a settings callback,
 * the quit coordinator or the undo target. Commands that show a page go through showInMainWindow,
 * which raises the main window before it decides whether to post. Undo instead picks its window
 * through commandWindow when it is triggered. attachTo shares the same action objects with further
 * windows, so a change to an action's text or enabled state shows in all of them.
 */
#include "App/VellomarkCommands.h"

#include "App/AppTerminationCoordinator.h"
#include "App/MainWindowLookup.h"
#include "Core/NotificationHub.h"
#include "UI/LanguageSource.h"
#include "UI/PopupStyles.h"
#include "UI/UndoTarget.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace vellomark {

// `menuBar` must not be null and must already sit in its window, because the main window is taken
// from it here, once.
VellomarkCommands::VellomarkCommands(QMenuBar* menuBar, std::function<void()> openSettings,
                                     ui::LanguageSource& language, QObject* parent)
    : QObject(parent), mainWindow_(menuBar->window())
{
    vellomarkMenu_ = menuBar->addMenu(QStringLiteral("Vellomark"));
    ui::applyMenuStyleWhenFirstShown(vellomarkMenu_);
    // The keyboard's way to a new task: the Today page with its editor.
    newTask_ = vellomarkMenu_->addAction(QString());
    newTask_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newTask_, &QAction::triggered, this, [this] { showInMainWindow(NotificationName::createTask); });
    openTodayList_ = vellomarkMenu_->addAction(QString());
    openTodayList_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(openTodayList_, &QAction::triggered, this,
            [this] { showInMainWindow(NotificationName::openTodayList); });
    // The capture page's way in: the same notification the root view obeys.
    openCapturePage_ = vellomarkMenu_->addAction(QString());
    connect(openCapturePage_, &QAction::triggered, this,
            [this] { showInMainWindow(NotificationName::startCapturePipeline); });
    // Posts directly rather than through showInMainWindow, so it raises no window and still works
    // while a sheet holds the page.
    muteFlightReminders_ = vellomarkMenu_->addAction(QString());
    muteFlightReminders_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    connect(muteFlightReminders_, &QAction::triggered, this,
            [] { NotificationHub::defaultHub().post(NotificationName::muteFlightReminders); });
    vellomarkMenu_->addSeparator();
    settings_ = vellomarkMenu_->addAction(QString());
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // An explicit role keeps Qt from guessing one from the text, which is empty here and changes
    // with the language.
    settings_->setMenuRole(QAction::PreferencesRole);
    // Calling an empty std::function would throw, so without a callback the item does nothing.
    connect(settings_, &QAction::triggered, this, [openSettings = std::move(openSettings)] {
        if (openSettings) {
            openSettings();
        }
    });
    vellomarkMenu_->addSeparator();
    quit_ = vellomarkMenu_->addAction(QString());
    quit_->setShortcut(quitShortcut());
    quit_->setMenuRole(QAction::QuitRole);
    connect(quit_, &QAction::triggered, this, [] { AppTerminationCoordinator::requestQuitFromUser(); });

    // Ctrl+Z outside a text field (a field takes it first for its own typing) takes back what the
    // window offers to undo, such as a task just deleted while its message shows.
    editMenu_ = menuBar->addMenu(QString());
    ui::applyMenuStyleWhenFirstShown(editMenu_);
    undo_ = editMenu_->addAction(QString());
    undo_->setShortcut(QKeySequence::Undo);
    connect(undo_, &QAction::triggered, this, [this] { ui::UndoTarget::undoIn(commandWindow()); });
    // The open menu says whether there is anything to undo; the key always asks.
    connect(editMenu_, &QMenu::aboutToShow, this,
            [this] { undo_->setEnabled(ui::UndoTarget::canUndoIn(mainWindow_)); });
    // A disabled action ignores its shortcut: left disabled after the menu closes, Ctrl+Z would
    // stay dead even once there is a change to undo.
    connect(editMenu_, &QMenu::aboutToHide, this, [this] { undo_->setEnabled(true); });

    debugMenu_ = menuBar->addMenu(QString());
    ui::applyMenuStyleWhenFirstShown(debugMenu_);
    openDiagnostics_ = debugMenu_->addAction(QString());
    openDiagnostics_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    connect(openDiagnostics_, &QAction::triggered, this,
            [this] { showInMainWindow(NotificationName::openDiagnostics); });
    // Stays after the last menu and action is created, since refreshTitles dereferences them
    // without a null check.
    ui::applyLanguage(
        this, [this](const AppCopy& copy) { refreshTitles(copy); }, language);
}

void VellomarkCommands::attachTo(QWidget* window)
{
    // The main window already has these actions through its menu bar.
    if (window == nullptr || window == mainWindow_) {
        return;
    }
    attachedWindows_ << window;
    // The same actions: one shortcut each, which Qt offers to whichever of their windows is
    // active.
    window->addActions({newTask_, openTodayList_, openCapturePage_, muteFlightReminders_, settings_, quit_,
                        undo_, openDiagnostics_});
}

void VellomarkCommands::showInMainWindow(const QString& notificationName) const
{
    MainWindowLookup::bringMainWindowForward();
    // With no predicate set, the page counts as free. With a sheet open, Ctrl+N in the settings
    // window raises the main window and stops here, so createTask is not posted.
    if (pageHeld_ && pageHeld_()) {
        return;
    }
    NotificationHub::defaultHub().post(notificationName);
}

QWidget* VellomarkCommands::commandWindow() const
{
    QWidget* active = QApplication::activeWindow();
    // A destroyed window leaves a null entry in the list, which cannot match because `active` is
    // not null here. An active dialog that was never attached falls through to the main window.
    if (active != nullptr && active != mainWindow_ && attachedWindows_.contains(active)) {
        return active;
    }
    return mainWindow_;
}

void VellomarkCommands::refreshTitles(const AppCopy& copy)
{
    newTask_->setText(copy.pick("New Task…", "新建任务…"));
    openTodayList_->setText(copy.pick("Open Today List", "打开今日列表"));
    openCapturePage_->setText(copy.pick("Capture in Window", "在窗口中捕获"));
    muteFlightReminders_->setText(copy.pick("Mute Flight Reminders", "静音飞行提醒"));
    settings_->setText(copy.pick("Settings…", "设置…"));
    quit_->setText(copy.pick("Quit Vellomark", "退出 Vellomark"));
    editMenu_->setTitle(copy.pick("Edit", "编辑"));
    undo_->setText(copy.pick("Undo", "撤销"));
    debugMenu_->setTitle(copy.pick("Debug", "调试"));
    openDiagnostics_->setText(copy.pick("Open Diagnostics", "打开诊断"));
}

} // namespace vellomark
