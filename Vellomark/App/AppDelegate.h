#pragma once

#include "Core/Clock.h"
#include "Core/DelayedWorkQueue.h"

#include <QObject>

#include <array>
#include <chrono>
#include <memory>

namespace vellomark {

class TerminationSignalNotifier;

// The application's answers to the desktop: it routes every outside request to quit
// (SIGTERM, SIGINT, SIGHUP, the session's or Qt's own request to quit, the event loop ending on its
// own) and the quit key pressed in any of the application's windows into the one quit
// sequence, makes
// sure the main window becomes visible after launch and after a reopen (the
// application launched again), and never quits because the last window closed.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // The checks after launch and after each reopen.
    static constexpr std::array<std::chrono::milliseconds, 3> kRecoveryDelays{
        std::chrono::milliseconds(0), std::chrono::milliseconds(200), std::chrono::milliseconds(800)};

    explicit AppDelegate(Clock& clock = SystemClock::shared(), QObject* parent = nullptr);
    ~AppDelegate() override;

    // Installs the quit handlers and schedules the visibility checks.
    void applicationDidFinishLaunching();
    // The application was launched again while running: bring the main window back.
    void applicationShouldHandleReopen();
    // Something other than the quit sequence ends the event loop: run the sequence's
    // first four steps (once), without asking to quit again.
    void applicationShouldTerminate();
    static constexpr bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

    // When no main window is visible and restored, shows, restores and raises them all.
    static void ensureMainWindowVisible();

protected:
    // On the application: its quit request (QEvent::Quit) and the quit key that no shortcut
    // of the focused window took.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recoverMainWindowVisibility();

    DelayedWorkQueue delayedWork_;
    std::unique_ptr<TerminationSignalNotifier> signalNotifier_;
};

} // namespace vellomark
