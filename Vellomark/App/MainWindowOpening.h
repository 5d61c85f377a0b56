#pragma once

#include "Core/DelayedWorkQueue.h"
#include "Core/Clock.h"

#include <QString>
#include <QUuid>

#include <functional>

namespace vellomark {

// How the application brings its main window to a page: it activates the application,
// opens the window when none exists, and a moment later (once a new window has been laid
// out) raises every main window and posts the page's notification. GUI thread only.
class MainWindowOpening {
public:
    // The delay before the window is raised and the page's notification posted.
    static constexpr std::chrono::milliseconds kRaiseDelay{80};
    // The delay before a task is pointed at, after the Today list was asked for.
    static constexpr std::chrono::milliseconds kTaskFocusDelay{120};

    explicit MainWindowOpening(Clock& clock) : delayedWork_(clock) {}

    // Opens the main window when none exists; set by the main window's owner.
    void setOpener(std::function<void()> opener) { opener_ = std::move(opener); }
    bool hasOpener() const { return static_cast<bool>(opener_); }

    // Shows the main window and, after kRaiseDelay, posts `notificationName`.
    void open(const QString& notificationName);
    // Shows the main window at the Today list and, after kTaskFocusDelay, points the list
    // at the task.
    void openTaskInTodayList(const QUuid& taskID);

private:
    std::function<void()> opener_;
    DelayedWorkQueue delayedWork_;
};

} // namespace vellomark
