#pragma once

#include "Core/DataFolderProblem.h"

namespace vellomark {

class UserDefaults;

// Tells the user that the application cannot start because its data folder cannot be
// written: in the log, on standard error and in a window (the application is mostly started
// from a menu, where nobody reads either), in the language of the settings. Needs the
// application object; returns once the window is closed.
struct DataFolderProblemNotice {
    static void show(const DataFolderProblem& problem, const UserDefaults& defaults);
};

} // namespace vellomark
