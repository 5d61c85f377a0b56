#pragma once

#include "Capture/OCRService.h"
#include "Core/Clock.h"
#include "Core/PrivacyLogger.h"
#include "Core/VellomarkError.h"
#include "Platform/TextRecognitionEngine.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellomark {

// One recognition attempt: how the engine looks for text, and how much larger than the
// automatic size the image is made for it.
struct OCRRecognitionConfiguration {
    TextLayoutMode layout = TextLayoutMode::Automatic;
    double extraScale = 1;

    bool operator==(const OCRRecognitionConfiguration&) const = default;
};

// Recognises English and Simplified Chinese text on this machine with the warm Tesseract
// engine, off the GUI thread, within a time limit that really stops the engine.
class VisionOCRService final : public OCRService {
public:
    static constexpr double kTimeLimitSeconds = 8;

    // The shared Tesseract engine and the system clock.
    VisionOCRService();
    explicit VisionOCRService(std::shared_ptr<TextRecognitionEngine> engine,
                              Clock& clock = SystemClock::shared(),
                              double timeLimitSeconds = kTimeLimitSeconds, PrivacyLogger logger = {});

    // Errors (VellomarkError): operationTimedOut with timeoutMessage(language) when the limit
    // passes first (or `stop` is requested); permissionRequired with unavailableMessage()
    // when the engine is not there (no recognition program, no language data), with
    // noRecognitionMessage() when nothing could be attempted (no image); the last attempt's
    // error when every attempt failed. Text found nowhere is an empty result, not an error.
    QCoro::Task<OCRResult> recognizeText(QImage image, AppLanguage language,
                                         std::stop_token stop = {}) override;

    static QString timeoutMessage(AppLanguage language);
    // The worker thread raises these in English; recognizeText gives the engine failure in its
    // language.
    static QString noRecognitionMessage(AppLanguage language = AppLanguage::English);
    static QString engineFailureMessage(AppLanguage language = AppLanguage::English);
    // English in both interface languages.
    static QString unavailableMessage();
    // The errors carrying them, with their causes.
    static VellomarkError unavailable();
    static VellomarkError engineFailure(AppLanguage language = AppLanguage::English);
    static VellomarkError nothingAttempted();

    // The attempts of one recognition, cheapest first.
    static std::vector<OCRRecognitionConfiguration> recognitionConfigurations();
    // One attempt. Nothing when `shouldCancel` stopped it. Throws VellomarkError.
    static std::optional<OCRResult> performRecognition(TextRecognitionEngine& engine, const QImage& image,
                                                       const OCRRecognitionConfiguration& configuration,
                                                       const std::function<bool()>& shouldCancel);
    // The attempts in order until one finds text. Nothing when stopped. Throws VellomarkError.
    static std::optional<OCRResult> recognizeTextSynchronously(TextRecognitionEngine& engine,
                                                               const QImage& image,
                                                               const std::function<bool()>& shouldCancel,
                                                               const PrivacyLogger& logger = {});

private:
    std::shared_ptr<TextRecognitionEngine> engine_;
    Clock* clock_;
    double timeLimitSeconds_;
    PrivacyLogger logger_;
};

} // namespace vellomark
