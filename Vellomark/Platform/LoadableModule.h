#pragma once

#include <QFunctionPointer>
#include <QString>

namespace vellomark {

// The modules the application loads at run time (sound, the GLib clients, the calendar
// parser), each found by AppPaths::modulePath, loaded on its first use and kept loaded for
// the life of the process: what they made may outlive any one of their users.
class LoadableModule {
public:
    // The address of `symbol` in the module named `fileName`, loading the module first; null
    // when the module or the symbol cannot be found, with the loader's reason in `failure`
    // when one is given. Callable from any thread.
    static QFunctionPointer resolve(const char* fileName, const char* symbol, QString* failure = nullptr);
};

} // namespace vellomark
