#pragma once

#include "Core/AppCopy.h"

#include <QKeySequence>
#include <QObject>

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
class VellomarkCommands final : public QObject {
    Q_OBJECT

public:
    VellomarkCommands(QMenuBar* menuBar, std::function<void()> openSettings, ui::LanguageSource& language,
                      QObject* parent = nullptr);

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
