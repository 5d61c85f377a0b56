#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <QString>

#include <memory>
#include <mutex>

namespace tesseract {
class TessBaseAPI;
}

namespace vellomark {

// Tesseract 5 in this process with its LSTM models. One initialised engine is kept and
// reused, because setting one up costs far more than reading a screen region; calls are
// serialised on it.
class TesseractEngine final : public TextRecognitionEngine {
public:
    struct Options {
        // Tesseract's language list; the first is the primary language.
        QString languages = QStringLiteral("eng+chi_sim");
        // The folder holding the .traineddata files; empty means Tesseract's own default.
        QString dataPath;
    };

    TesseractEngine();
    explicit TesseractEngine(Options options);
    ~TesseractEngine() override;
    TesseractEngine(const TesseractEngine&) = delete;
    TesseractEngine& operator=(const TesseractEngine&) = delete;

    // The application's engine, created on first use and kept while the application object
    // lives; its models are freed when that object goes away.
    static std::shared_ptr<TesseractEngine> shared();

    // Sets the engine up now (blocking) so the next recognition does not pay for it.
    // Returns false when the language data cannot be loaded.
    bool loadModels() override;
    // Frees the models (waiting for a running recognition) and hands the freed memory back
    // to the system; the next call sets them up again.
    void releaseModels() override;

    std::optional<std::vector<RecognizedLine>> recognize(const TextRecognitionRequest& request,
                                                         const std::function<bool()>& shouldCancel) override;

private:
    bool ensureInitialisedLocked();
    void freeModels();

    Options options_;
    std::mutex mutex_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    bool initialised_ = false;
    bool initialisationFailed_ = false;
};

} // namespace vellomark
