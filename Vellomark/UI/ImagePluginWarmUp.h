#pragma once

namespace vellomark::ui {

// Qt's image format and SVG icon engine plugins, loaded ahead on a thread of their own.
// The first image whose format Qt works out from its content (the menu bar's extension
// arrow is one) loads every image format plugin on the GUI thread, and the first SVG icon
// (the sort menu's arrow) loads the icon engine: each plugin is a library to map and
// relocate, milliseconds of the main window's first frame. Loaded ahead, the GUI thread
// finds them in place (the plugins' objects belong to the GUI thread whoever loads them).
class ImagePluginWarmUp {
public:
    // Starts loading them. Call once the application object exists; the loading is
    // finished before that object goes away. A second call does nothing.
    static void start();
};

} // namespace vellomark::ui
