#pragma once

#include "Core/DataFolderProblem.h"

namespace vellomark {

class PrivacyLogger;
class UserDefaults;

// Tells the user that the application cannot start because its data folder cannot be
// written: on standard error and in a window (the application is mostly started from a menu,
// where nobody reads the terminal), naming the folder, in the language of the settings. The
// log (through `logger`) gets the event "data_folder_unwritable" with the cause's kind as the
// key "cause=<log word>", never the folder. Needs the application object; returns once the
// window is closed.
struct DataFolderProblemNotice {
    static void show(const DataFolderProblem& problem, const UserDefaults& defaults,
                     const PrivacyLogger& logger);
};

} // namespace vellomark
