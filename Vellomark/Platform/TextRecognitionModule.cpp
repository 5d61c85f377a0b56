#include "Platform/TextRecognitionModule.h"

#include "Platform/AppPaths.h"
#include "Platform/TextRecognitionProcess.h"

#include <QCoreApplication>

namespace vellomark {

namespace {

std::shared_ptr<TextRecognitionProcess> sharedEngine()
{
    static const std::shared_ptr<TextRecognitionProcess> engine = [] {
        // The process ends with the application object. One that a worker's load starts
        // after that ends with the application, whose end of its socket then closes.
        qAddPostRoutine([] { sharedEngine()->releaseModels(); });
        return std::make_shared<TextRecognitionProcess>(
            AppPaths::modulePath(QString::fromLatin1(TextRecognitionModule::fileName())));
    }();
    return engine;
}

} // namespace

std::shared_ptr<TextRecognitionEngine> TextRecognitionModule::shared()
{
    return sharedEngine();
}

const char* TextRecognitionModule::fileName()
{
    return "vellomark-text-recognition";
}

} // namespace vellomark
