#pragma once

#include "Core/DataFolderProblem.h"

#include <QString>

namespace vellomark {

class PrivacyLogger;
class UserDefaults;

// Tells the user that the application cannot start because of its data folder: on standard
// error and in a window (the application is mostly started from a menu, where nobody reads
// the terminal), naming the folder or file, in the language of the settings. The log (through
// `logger`) gets an event with the cause's kind, never the path. Needs the application
// object; returns once the window is closed, or at once when SIGTERM, SIGINT or SIGHUP asks
// the process to end meanwhile.
struct DataFolderProblemNotice {
    // Nothing can be written in the data folder. The event is "data_folder_unwritable" with
    // the key "cause=<log word>".
    static void show(const DataFolderProblem& problem, const UserDefaults& defaults,
                     const PrivacyLogger& logger);
    // The instance lock's place (`lockFile`) holds a link or no plain file. The event is
    // "instance_lock_not_a_plain_file".
    static void showInstanceLockNotAPlainFile(const QString& lockFile, const UserDefaults& defaults,
                                              const PrivacyLogger& logger);
};

} // namespace vellomark
