#pragma once

namespace vellomark {

// fontconfig's configuration and font caches, and Qt's font database over them, opened
// ahead. The first text the interface measures opens them (fontconfig's files parsed and its
// caches mapped, then every installed face listed: several milliseconds each) unless they
// are open already. Threads of their own open them while the GUI thread starts up.
class FontConfigWarmUp {
public:
    // Starts opening fontconfig on a thread of its own; it needs nothing of Qt. Call once,
    // first thing in main(); a second call does nothing.
    static void start();
    // Starts listing the faces into Qt's font database, once fontconfig is open, on a thread
    // of its own. Call once the application object exists (the database belongs to its
    // platform); a second call does nothing.
    static void startFontDatabase();
    // Returns once what the two began is done, at once when neither was started. Call
    // before the GUI thread first uses a font, so that it does not open a second copy
    // alongside.
    static void waitUntilDone();
};

} // namespace vellomark
