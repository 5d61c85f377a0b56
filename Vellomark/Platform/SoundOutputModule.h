#pragma once

#include <QString>

namespace vellomark {

// Sound playback is a module of its own: Qt Multimedia brings some twenty libraries (the
// sound server's client, audio codecs), and loading them with the program would cost every
// start-up milliseconds and memory that only a flight's sound needs. The module is loaded
// on the first playback and stays loaded; the bell needs no module.
class SoundOutputModule {
public:
    // The module's file name, looked for as every module is (see LoadableModule).
    static const char* fileName();
};

} // namespace vellomark
