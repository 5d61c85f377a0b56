#pragma once

#include <QList>

class QWidget;

namespace vellomark {

// The one quit sequence that every way of quitting runs (the Quit command and its
// shortcut, the tray's Quit item, SIGTERM and SIGINT, and the platform ending the event
// loop on its own).
class AppTerminationCoordinator {
public:
    // The whole sequence, on the GUI thread:
    // 1. set the terminating flag;
    // 2. post "Vellomark.applicationTerminationRequested";
    // 3. abort the running modal dialog, if any;
    // 4. end every attached sheet (dismissAttachedSheets over all top-level windows);
    // 5. when `requestTermination`, end the application's event loop with the status 0; no
    //    window is asked whether it may close.
    // Steps 1 to 4 run once per process: a second call finds the flag set and only
    // repeats step 5.
    static void runQuitSequence(bool requestTermination = true);

    // Ends every sheet of the given windows exactly once and hides it: for each window in
    // order, the in-window sheets (ui::SheetPresenter) open anywhere in it, topmost first,
    // are dismissed, and the dialogs shown over it end with the result 0 (rejected); then
    // the given windows that are themselves dialogs over another window end the same way.
    static void dismissAttachedSheets(const QList<QWidget*>& windows);
};

} // namespace vellomark
