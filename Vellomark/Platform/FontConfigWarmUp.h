#pragma once

namespace vellomark {

// fontconfig's configuration and font caches, opened ahead. The first text the interface
// measures opens them (its files parsed, its caches mapped: several milliseconds) unless
// they are open already; they need nothing of Qt, so a thread of their own can open them
// while the application object connects to the display.
class FontConfigWarmUp {
public:
    // Starts opening them on a thread of its own. Call once, first thing in main(); a
    // second call does nothing.
    static void start();
    // Returns once what start() began is done, at once when it was never started. Call
    // before the first font is used, so that Qt does not open a second copy alongside.
    static void waitUntilDone();
};

} // namespace vellomark
