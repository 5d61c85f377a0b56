#include "Capture/VisionOCRService.h"

#include "Capture/OCRImagePreparation.h"
#include "Capture/OCRResultAssembly.h"
#include "Core/AppCopy.h"
#include "Core/BackgroundWork.h"
#include "Core/VellomarkError.h"
#include "Core/VellomarkTimeout.h"
#include "Platform/TextRecognitionModule.h"

#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <variant>

namespace vellomark {

namespace {

QString layoutName(TextLayoutMode layout)
{
    switch (layout) {
    case TextLayoutMode::SingleBlock:
        return QStringLiteral("single_block");
    case TextLayoutMode::SparseText:
        return QStringLiteral("sparse_text");
    case TextLayoutMode::Automatic:
        break;
    }
    return QStringLiteral("automatic");
}

std::optional<OCRResult> runAttempt(TextRecognitionEngine& engine, const PreparedRecognitionImage& prepared,
                                    TextLayoutMode layout, const std::function<bool()>& shouldCancel)
{
    std::optional<std::vector<RecognizedLine>> lines;
    try {
        lines = engine.recognize({prepared.image, layout, prepared.pixelsPerInch}, shouldCancel);
    } catch (const TextRecognitionFailure& failure) {
        throw failure.kind() == TextRecognitionFailure::Kind::Unavailable ? VisionOCRService::unavailable()
                                                                          : VisionOCRService::engineFailure();
    } catch (const VellomarkError&) {
        throw;
    } catch (const std::exception&) {
        throw VisionOCRService::engineFailure();
    }
    if (!lines) {
        return std::nullopt;
    }
    // The engine measured on the prepared image; the result describes the original.
    return assembleOCRResult(prepared.linesInOriginal(std::move(*lines)), prepared.originalSize);
}

// One recognition handed to a worker thread. Settled exactly once: by the worker with its
// outcome, or earlier by a stop request, in which case whatever the worker produces later
// is thrown away.
class RecognitionJob {
public:
    struct Stopped {};
    using Outcome = std::variant<Stopped, OCRResult, std::exception_ptr>;

    RecognitionJob() { promise_.start(); }

    QFuture<void> future() { return promise_.future(); }
    bool stopRequested() const { return stopRequested_.load(); }

    void requestStop()
    {
        stopRequested_ = true;
        settle(Stopped{});
    }

    void run(TextRecognitionEngine& engine, const QImage& image, const PrivacyLogger& logger)
    {
        Outcome outcome;
        try {
            const auto result = VisionOCRService::recognizeTextSynchronously(
                engine, image, [this] { return stopRequested(); }, logger);
            if (result) {
                outcome = *result;
            }
        } catch (...) {
            outcome = std::current_exception();
        }
        settle(std::move(outcome));
    }

    Outcome outcome() const
    {
        std::lock_guard lock(mutex_);
        return outcome_;
    }

private:
    void settle(Outcome outcome)
    {
        std::lock_guard lock(mutex_);
        if (settled_) {
            return;
        }
        settled_ = true;
        outcome_ = std::move(outcome);
        promise_.finish();
    }

    mutable std::mutex mutex_;
    QPromise<void> promise_;
    std::atomic<bool> stopRequested_ = false;
    bool settled_ = false;
    Outcome outcome_;
};

// Runs the attempts on a worker thread and waits for them, or for `stop`, whichever comes
// first. A stop tells the engine to stop and returns at once; the engine then ends its run
// at the next point it can (after its layout analysis) and its result is dropped.
QCoro::Task<OCRResult> recognizeOffTheGuiThread(std::shared_ptr<TextRecognitionEngine> engine, QImage image,
                                                QString stoppedMessage, AppLanguage language,
                                                PrivacyLogger logger, std::stop_token stop)
{
    auto job = std::make_shared<RecognitionJob>();
    const std::stop_callback onStop(stop, [job] { job->requestStop(); });
    if (!job->stopRequested()) {
        // The worker holds the job, the engine and the image itself; nobody waits on its future.
        static_cast<void>(
            runInBackground([job, engine, image, logger] { job->run(*engine, image, logger); }));
    }
    co_await job->future();
    const auto outcome = job->outcome();
    if (const auto* result = std::get_if<OCRResult>(&outcome)) {
        co_return *result;
    }
    if (const auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
        try {
            std::rethrow_exception(*failure);
        } catch (const VellomarkError& error) {
            // The worker's own failures are worded in English; give the engine failure in the
            // interface's language. Anything else, the unavailable engine included, passes
            // unchanged.
            switch (error.cause()) {
            case VellomarkError::Cause::RecognitionFailed:
                throw VisionOCRService::engineFailure(language);
            default:
                throw;
            }
        }
    }
    logger.info(QStringLiteral("ocr_recognition_stopped"));
    throw VellomarkError::operationTimedOut(stoppedMessage, VellomarkError::Cause::RecognitionTimedOut);
}

} // namespace

VisionOCRService::VisionOCRService() : VisionOCRService(TextRecognitionModule::shared())
{
}

VisionOCRService::VisionOCRService(std::shared_ptr<TextRecognitionEngine> engine, Clock& clock,
                                   double timeLimitSeconds, PrivacyLogger logger)
    : engine_(std::move(engine)), clock_(&clock), timeLimitSeconds_(timeLimitSeconds),
      logger_(std::move(logger))
{
}

QString VisionOCRService::noRecognitionMessage(AppLanguage language)
{
    return AppCopy{language}.pick("Vellomark could not recognize text in the selected region.",
                                  "Vellomark 无法识别所选区域中的文字。");
}

QString VisionOCRService::engineFailureMessage(AppLanguage language)
{
    return AppCopy{language}.pick(
        "Vision OCR failed unexpectedly. Paste Text is still available as a fallback.",
        "OCR 意外失败。仍可使用粘贴文本继续。");
}

QString VisionOCRService::unavailableMessage()
{
    return QStringLiteral("Text recognition is unavailable on this computer. Use Paste Text to continue.");
}

VellomarkError VisionOCRService::unavailable()
{
    return VellomarkError::permissionRequired(unavailableMessage(),
                                              VellomarkError::Cause::RecognitionUnavailable);
}

VellomarkError VisionOCRService::nothingAttempted()
{
    return VellomarkError::permissionRequired(noRecognitionMessage());
}

VellomarkError VisionOCRService::engineFailure(AppLanguage language)
{
    return VellomarkError::permissionRequired(engineFailureMessage(language),
                                              VellomarkError::Cause::RecognitionFailed);
}

QString VisionOCRService::timeoutMessage(AppLanguage language)
{
    return AppCopy{language}.pick("OCR did not finish in time. Use Paste Text to continue without waiting.",
                                  "OCR 未及时完成。可以使用粘贴文本继续。");
}

// The recognition attempts, tried in order until one finds text.
//
// The chain is modelled on a platform recogniser that offers a fast and an accurate level,
// automatic language detection, explicit language lists and several model revisions:
// - model revisions: Tesseract has one model set (the installed LSTM models), so the chain
//   runs once instead of once per revision;
// - fast level with automatic language detection -> one uniform block of lines
//   (PSM_SINGLE_BLOCK) with the engine's languages, eng+chi_sim, on the automatically
//   enlarged image: ordinary screenshots need this one pass. Full layout analysis
//   (PSM_AUTO) is not used: on Chinese text it loses lines. It takes the long straight
//   strokes of large characters (from about 26 px at 96 pixels per inch, so 13 px text on
//   a doubled screen) for rule lines and erases them, and it files whole lines of dense
//   characters as pictures and skips them. Measured on rendered three- and six-line
//   Chinese selections at 13 to 40 px, light and dark, loose and tight: 90 of 144 read
//   exactly with it, 138 as one block. English and mixed lines read the same or better;
//   side-by-side columns come out row by row instead of column by column, with nothing
//   missing (the layout analysis dropped the Chinese lines of such a region);
// - accurate level with automatic detection -> sparse text (PSM_SPARSE_TEXT), which reads
//   scattered labels and short snippets that one block does not find. It reads lines in
//   pieces, so it comes only after the block;
// - accurate level with [Simplified Chinese, English] -> one uniform block at twice the
//   size, for a tight crop of a word or two whose height the line estimate could not
//   judge. The language order stays eng+chi_sim: with Chinese first the engine runs
//   English words together ("Callthe dentist");
// - accurate level with [English] only: no attempt of its own. The engine is loaded with
//   eng+chi_sim, English first; a second engine for English alone would double the memory
//   and start-up cost and read nothing the combined one misses.
// Language correction and a minimum text height have no Tesseract counterpart in this
// chain: the LSTM models read with their own word lists, and tiny text is enlarged rather
// than ignored.
std::vector<OCRRecognitionConfiguration> VisionOCRService::recognitionConfigurations()
{
    return {
        {TextLayoutMode::SingleBlock, 1},
        {TextLayoutMode::SparseText, 1},
        {TextLayoutMode::SingleBlock, 2},
    };
}

std::optional<OCRResult>
VisionOCRService::performRecognition(TextRecognitionEngine& engine, const QImage& image,
                                     const OCRRecognitionConfiguration& configuration,
                                     const std::function<bool()>& shouldCancel)
{
    return runAttempt(engine, prepareImageForRecognition(image, configuration.extraScale),
                      configuration.layout, shouldCancel);
}

std::optional<OCRResult>
VisionOCRService::recognizeTextSynchronously(TextRecognitionEngine& engine, const QImage& image,
                                             const std::function<bool()>& shouldCancel,
                                             const PrivacyLogger& logger)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        throw nothingAttempted();
    }
    std::map<double, PreparedRecognitionImage> prepared;
    std::optional<OCRResult> firstEmpty;
    std::exception_ptr lastError;
    for (const auto& configuration : recognitionConfigurations()) {
        if (shouldCancel && shouldCancel()) {
            return std::nullopt;
        }
        auto found = prepared.find(configuration.extraScale);
        if (found == prepared.end()) {
            found = prepared
                        .emplace(configuration.extraScale,
                                 prepareImageForRecognition(image, configuration.extraScale))
                        .first;
        }
        try {
            auto result = runAttempt(engine, found->second, configuration.layout, shouldCancel);
            if (!result) {
                return std::nullopt;
            }
            if (!result->text.isEmpty()) {
                return result;
            }
            if (!firstEmpty) {
                firstEmpty = std::move(result);
            }
        } catch (const VellomarkError&) {
            logger.error(
                QStringLiteral("ocr_attempt_failed"),
                {{QStringLiteral("layout"), PrivacyLogValue::publicText(layoutName(configuration.layout))}});
            lastError = std::current_exception();
        }
    }
    if (firstEmpty) {
        return firstEmpty;
    }
    if (lastError) {
        std::rethrow_exception(lastError);
    }
    throw nothingAttempted();
}

QCoro::Task<OCRResult> VisionOCRService::recognizeText(QImage image, AppLanguage language,
                                                       std::stop_token stop)
{
    const QString message = timeoutMessage(language);
    std::function<QCoro::Task<OCRResult>(std::stop_token)> operation =
        [engine = engine_, image, message, language, logger = logger_](std::stop_token operationStop) {
            return recognizeOffTheGuiThread(engine, image, message, language, logger,
                                            std::move(operationStop));
        };
    co_return co_await withVellomarkTimeout<OCRResult>(timeLimitSeconds_, message, std::move(operation), stop,
                                                       *clock_);
}

} // namespace vellomark
