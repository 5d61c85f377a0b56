#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <QString>

#include <memory>

namespace vellomark {

// The application's recognition engine runs in a process of its own (see
// TextRecognitionProcess): Tesseract brings some forty libraries (image formats, archives,
// a network client), and loading them into the application would cost every start-up tens
// of milliseconds and keep their code and the models' leftovers resident after the models
// were released. The process starts with the first call that needs the engine (the models'
// load, which the capture hot key starts) and ends with the models' release.
class TextRecognitionModule {
public:
    // The application's engine. A process that cannot be started makes loadModels() false
    // and recognize() throw Unavailable.
    static std::shared_ptr<TextRecognitionEngine> shared();
    // The program's file name, looked for as every module is (see AppPaths::modulePath).
    static const char* fileName();
};

} // namespace vellomark
