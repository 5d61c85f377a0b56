/*
 * Opens a page by activating the application at once and leaving the raise and the notification to
 * delayed work. The opener runs only when the lookup finds no main window, hidden ones included.
 */
#include "App/MainWindowOpening.h"

#include "App/MainWindowLookup.h"
#include "Core/NotificationHub.h"

#include <QVariant>
#include <QWidget>

namespace vellomark {

void MainWindowOpening::open(const QString& notificationName)
{
    MainWindowLookup::activateApplication();
    if (MainWindowLookup::mainWindows().isEmpty() && opener_) {
        opener_();
    }
    // Pending work is dropped with this object, so the block may run freely.
    delayedWork_.runAfter(kRaiseDelay, [notificationName] {
        // Looked up again here, so a window the opener created in the meantime is raised as well.
        for (QWidget* window : MainWindowLookup::mainWindows()) {
            MainWindowLookup::bringForward(window);
        }
        NotificationHub::defaultHub().post(notificationName);
    });
}

void MainWindowOpening::openTaskInTodayList(const QUuid& taskID)
{
    open(NotificationName::openTodayList);
    // Both delays start in the same call: the plain notification is due at 80 ms and this one,
    // carrying the task, at 120 ms, so the list is asked for before the task is pointed at.
    delayedWork_.runAfter(kTaskFocusDelay, [taskID] {
        NotificationHub::defaultHub().post(NotificationName::openTodayList, QVariant::fromValue(taskID));
    });
}

} // namespace vellomark
