#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <QString>

#include <memory>

namespace vellomark {

// The recognition engine is a module of its own: Tesseract brings some forty libraries
// (image formats, archives, a network client), and loading them with the program would
// cost every start-up tens of milliseconds and megabytes that only a capture needs. The
// module is loaded on the first call that needs the engine (the models' load, which the
// capture hot key starts) and stays loaded.
class TextRecognitionModule {
public:
    // The application's engine. Until the module is loaded it holds nothing; a module that
    // cannot be loaded makes loadModels() false and recognize() throw Unavailable.
    static std::shared_ptr<TextRecognitionEngine> shared();
    // The module's file name, looked for as every module is (see LoadableModule).
    static const char* fileName();
};

} // namespace vellomark
