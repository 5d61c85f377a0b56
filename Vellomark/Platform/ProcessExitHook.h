#pragma once

#include <functional>

namespace vellomark {

// Runs one function when the process ends through exit() while the program still runs:
// the way Qt's X11 plugin ends it when its connection to the X server breaks (the display
// goes away, the X server is killed as the session ends), with the status 1 and without
// returning to the event loop or main(). The windows are gone by then: the function must
// not touch them or the window system. A normal end (main() returning after the quit
// sequence) clears the hook first.
//
// The function runs at most once, on the thread that called exit(), before the objects
// that lived before it was installed are destroyed.
class ProcessExitHook {
public:
    // Replaces the function; an empty one clears it.
    static void install(std::function<void()> atExit);
};

} // namespace vellomark
