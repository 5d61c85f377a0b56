#pragma once

#include "Core/AppCopy.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace vellomark {

namespace ui {
class LanguageSource;
}

// The main window's menu commands: the "Vellomark" menu (New Task, Open Today List, Capture in
// Window, Mute Flight Reminders, Settings, Quit Vellomark), the "Edit" menu (Undo) and the
// "Debug" menu (Open Diagnostics). The items only post navigation notifications, start the quit
// sequence or ask the window to take back its last change (ui::UndoTarget). Their titles
// follow the interface language of `language` as soon as it changes.
//
// They are the application's commands, not one window's: their keys act from every window they
// are attached to, and a command that shows something in the main window brings that window
// forward first, wherever it came from.
class VellomarkCommands final : public QObject {
    Q_OBJECT

public:
    VellomarkCommands(QMenuBar* menuBar, std::function<void()> openSettings, ui::LanguageSource& language,
                      QObject* parent = nullptr);

    // The commands' keys act in `window` too while it is the active window (the settings
    // window), doing what they do from the main window; Undo there takes back that window's own
    // change. What `window` handles itself (a text field's typing, a shortcut being recorded)
    // still takes its keys first.
    void attachTo(QWidget* window);

    // Tells whether a sheet of the main window's page is open. While it is, a command that
    // would show a page there brings the window forward and changes nothing else: a new page
    // would close the sheet, and the keyboard stays in it.
    void setPageHeld(std::function<bool()> pageHeld) { pageHeld_ = std::move(pageHeld); }

    // The key of "Quit Vellomark"; it quits from every window of the application.
    static QKeySequence quitShortcut() { return QKeySequence(Qt::CTRL | Qt::Key_Q); }

    QMenu* vellomarkMenu() const { return vellomarkMenu_; }
    QMenu* editMenu() const { return editMenu_; }
    QMenu* debugMenu() const { return debugMenu_; }
    QAction* undoAction() const { return undo_; }
    QAction* quitAction() const { return quit_; }
    QAction* newTaskAction() const { return newTask_; }
    QAction* openTodayListAction() const { return openTodayList_; }
    QAction* openCapturePageAction() const { return openCapturePage_; }
    QAction* muteFlightRemindersAction() const { return muteFlightReminders_; }
    QAction* openDiagnosticsAction() const { return openDiagnostics_; }
    QAction* settingsAction() const { return settings_; }

private:
    void refreshTitles(const AppCopy& copy);
    // Brings the main window forward and, unless its page is held by a sheet, posts the name.
    void showInMainWindow(const QString& notificationName) const;
    // The window a key command acts in: the active one when the commands are attached to it,
    // else the main window.
    QWidget* commandWindow() const;

    QPointer<QWidget> mainWindow_;
    QList<QPointer<QWidget>> attachedWindows_;
    std::function<bool()> pageHeld_;

    QMenu* vellomarkMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* debugMenu_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* newTask_ = nullptr;
    QAction* openTodayList_ = nullptr;
    QAction* openCapturePage_ = nullptr;
    QAction* muteFlightReminders_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* openDiagnostics_ = nullptr;
};

} // namespace vellomark
