#include "Platform/TextRecognitionModule.h"

#include "Platform/LoadableModule.h"

#include <QCoreApplication>

#include <mutex>

namespace vellomark {

namespace {

// The symbol the module exports: its engine, which it keeps for as long as it is loaded.
using EngineEntry = TextRecognitionEngine* (*)();
constexpr const char* kEngineEntry = "vellomark_text_recognition_engine";

// Forwards to the module's engine, loading the module on the first call that needs it.
class ModuleTextRecognitionEngine final : public TextRecognitionEngine {
public:
    std::optional<std::vector<RecognizedLine>> recognize(const TextRecognitionRequest& request,
                                                         const std::function<bool()>& shouldCancel) override
    {
        TextRecognitionEngine* engine = nullptr;
        {
            std::lock_guard lock(mutex_);
            engine = loadedLocked();
            if (!engine) {
                throw TextRecognitionFailure(TextRecognitionFailure::Kind::Unavailable, failure_);
            }
        }
        return engine->recognize(request, shouldCancel);
    }

    // Holds the lock while the models load, so that close() waits for a load under way and
    // then frees what it loaded.
    bool loadModels() override
    {
        std::lock_guard lock(mutex_);
        TextRecognitionEngine* engine = loadedLocked();
        return engine && engine->loadModels();
    }

    void releaseModels() override
    {
        // Nothing was loaded: nothing to release, and no reason to load the module now.
        std::lock_guard lock(mutex_);
        if (engine_) {
            engine_->releaseModels();
        }
    }

    // The application is ending: frees the models and loads nothing any more (a load asked
    // for by a worker after this would outlive the word-list cache it fills).
    void close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        if (engine_) {
            engine_->releaseModels();
        }
    }

private:
    TextRecognitionEngine* loadedLocked()
    {
        if (closed_) {
            failure_ = "the application is ending";
            return nullptr;
        }
        if (!engine_ && !tried_) {
            tried_ = true;
            // Tesseract keeps state in its statics until the process ends: the module stays.
            QString reason;
            const auto entry = reinterpret_cast<EngineEntry>(
                LoadableModule::resolve(TextRecognitionModule::fileName(), kEngineEntry, &reason));
            if (entry) {
                engine_ = entry();
            }
            if (!engine_) {
                failure_ = QStringLiteral("the text recognition module could not be loaded: %1")
                               .arg(reason)
                               .toStdString();
            }
        }
        return engine_;
    }

    std::mutex mutex_;
    TextRecognitionEngine* engine_ = nullptr;
    bool tried_ = false;
    bool closed_ = false;
    std::string failure_;
};

std::shared_ptr<ModuleTextRecognitionEngine> sharedEngine()
{
    static const std::shared_ptr<ModuleTextRecognitionEngine> engine = [] {
        // Tesseract keeps the loaded word lists in a cache that is torn down with the other
        // statics; the models are let go of while it still exists. Registered here, on the
        // first use, because the module's engine may only come into being on a worker
        // thread, even after the application object has gone.
        qAddPostRoutine([] { sharedEngine()->close(); });
        return std::make_shared<ModuleTextRecognitionEngine>();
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
    return "vellomark-text-recognition.so";
}

} // namespace vellomark
