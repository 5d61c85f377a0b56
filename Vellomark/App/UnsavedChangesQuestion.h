#pragma once

#include "App/AppTerminationCoordinator.h"
#include "Core/AppLanguage.h"
#include "Core/UnsavedWork.h"

class QMessageBox;

namespace vellomark {

// The question a quit the user asked for puts when changes could not be stored: quit and lose
// them, try again (once space is free), or keep Vellomark open. A window of its own, modal
// for the whole application, in the interface language, worked entirely from the keyboard:
// Try Again is the default button (Return), Tab and the arrows move between the buttons, and
// Escape or closing the window keeps Vellomark open, so no key loses the changes unasked.
struct UnsavedChangesQuestion {
    // Asks and waits for the answer.
    static AppTerminationCoordinator::UnsavedAnswer ask(const UnsavedWork& unsaved, AppLanguage language);
    // The question's window, for a caller (or a test) that shows it itself; the answer of a
    // finished window is answerOf() it.
    static QMessageBox* make(const UnsavedWork& unsaved, AppLanguage language);
    static AppTerminationCoordinator::UnsavedAnswer answerOf(const QMessageBox& box);
};

} // namespace vellomark
