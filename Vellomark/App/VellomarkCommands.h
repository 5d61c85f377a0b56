#pragma once

#include "Platform/UserDefaults.h"

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;

namespace vellomark {

// The main window's menu commands: the "Vellomark" menu (Open Today List, Mute Flight
// Reminders, Settings, Quit Vellomark) and the "Debug" menu (Open Diagnostics). The
// items only post navigation notifications or start the quit sequence. Their titles
// follow the user-defaults key "app.language" (Chinese for exactly "zh-Hans"), read
// again by refreshTitles().
class VellomarkCommands final : public QObject {
    Q_OBJECT

public:
    VellomarkCommands(QMenuBar* menuBar, std::shared_ptr<UserDefaults> defaults,
                      std::function<void()> openSettings, QObject* parent = nullptr);

    void refreshTitles();

    QMenu* vellomarkMenu() const { return vellomarkMenu_; }
    QMenu* debugMenu() const { return debugMenu_; }
    QAction* quitAction() const { return quit_; }
    QAction* openTodayListAction() const { return openTodayList_; }
    QAction* muteFlightRemindersAction() const { return muteFlightReminders_; }
    QAction* openDiagnosticsAction() const { return openDiagnostics_; }
    QAction* settingsAction() const { return settings_; }

private:
    std::shared_ptr<UserDefaults> defaults_;
    QMenu* vellomarkMenu_ = nullptr;
    QMenu* debugMenu_ = nullptr;
    QAction* openTodayList_ = nullptr;
    QAction* muteFlightReminders_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* openDiagnostics_ = nullptr;
};

} // namespace vellomark
