#include "Platform/TextRecognitionModule.h"

#include "Platform/AppPaths.h"
#include "Platform/TextRecognitionProcess.h"

#include <QCoreApplication>

namespace vellomark {

namespace {

std::shared_ptr<TextRecognitionProcess> sharedEngine()
{
    static const std::shared_ptr<TextRecognitionProcess> engine = [] {
        // The process ends with the application object, killed at once whatever it does:
        // the quit waits for nothing, and the workers still talking to it see it end and
        // return before the thread pool is waited for. Later calls are refused.
        qAddPostRoutine([] { sharedEngine()->shutDown(); });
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
