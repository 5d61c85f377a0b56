#pragma once

#include "Core/UnsavedWork.h"

#include <QList>

#include <functional>

class QWidget;

namespace vellomark {

// The one quit sequence that every way of quitting runs (the Quit command and its
// shortcut, the tray's Quit item, SIGTERM, SIGINT and SIGHUP, and the platform ending the
// event loop on its own). The display's loss, which ends the process without the event
// loop, runs its last save (saveAsTheProcessEnds).
class AppTerminationCoordinator {
public:
    // What the user who asked to quit answers when changes could not be stored.
    enum class UnsavedAnswer {
        // Store them again (the user freed some space), then quit when that worked.
        TryAgain,
        // Do not quit (Escape, closing the question).
        KeepOpen,
        // Quit, losing them.
        QuitAnyway,
    };
    // How the quit stores what is held in memory and not stored yet.
    struct LastSave {
        // Tries once more to store everything not stored; what still is not.
        std::function<UnsavedWork()> saveAgain;
        // Asks the user whether to quit and lose `unsaved`.
        std::function<UnsavedAnswer(const UnsavedWork& unsaved)> ask;
    };
    // Set by the application once its stores exist; empty: nothing is saved at quit.
    static void setLastSave(LastSave lastSave);

    // The whole sequence, on the GUI thread:
    // 1. set the terminating flag;
    // 2. post "Vellomark.applicationTerminationRequested";
    // 3. abort the running modal dialog, if any;
    // 4. end every attached sheet (dismissAttachedSheets over all top-level windows);
    // 5. try once more to store what is not stored (LastSave::saveAgain); the log counts
    //    what is lost even so, never says what it held;
    // 6. when `requestTermination`, end the application's event loop with the status 0; no
    //    window is asked whether it may close.
    // Steps 1 to 5 run once per process: a second call finds the flag set and only
    // repeats step 6. Nothing here waits for the user: SIGTERM, SIGINT, SIGHUP and the
    // session's end come this way.
    static void runQuitSequence(bool requestTermination = true);

    // The process ends without the quit sequence: Qt ends it with exit() when the connection
    // to the X server breaks (the display went away), and the windows are gone with it. Runs
    // the sequence's last save alone (step 5, logged alike), touching no window; nothing when
    // the quit sequence has run, or off the GUI thread.
    static void saveAsTheProcessEnds();

    // A quit the user asked for from the interface (the Quit command, its key, the tray's
    // Quit). A screen capture under way ends first, as its Cancel does (its overlay would
    // cover the question), and the request goes on at the next turn of the event loop. When
    // changes held in memory still cannot be stored, the user is asked first whether to quit
    // and lose them (LastSave::ask): Try Again stores them once more and asks again while that
    // fails, Keep Open quits nothing. Otherwise, and after Quit Anyway, the quit sequence
    // runs. A second request while the question is open or the request waits does nothing.
    static void requestQuitFromUser();

    // Ends every sheet of the given windows exactly once and hides it: for each window in
    // order, the in-window sheets (ui::SheetPresenter) open anywhere in it, topmost first,
    // are dismissed, and the dialogs shown over it end with the result 0 (rejected); then
    // the given windows that are themselves dialogs over another window end the same way.
    static void dismissAttachedSheets(const QList<QWidget*>& windows);
};

} // namespace vellomark
