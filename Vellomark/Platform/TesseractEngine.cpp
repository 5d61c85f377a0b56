#include "Platform/TesseractEngine.h"

#include "Platform/FreedMemory.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <QByteArray>
#include <QCoreApplication>

#include <dlfcn.h>

#include <algorithm>
#include <memory>

namespace vellomark {

namespace {

// Handed to Tesseract's progress monitor; it asks after every word whether to stop.
struct CancelContext {
    const std::function<bool()>* shouldCancel = nullptr;
    bool cancelled = false;
};

bool cancelTrampoline(void* context, int /*words*/)
{
    auto* cancel = static_cast<CancelContext*>(context);
    if (!cancel->cancelled && cancel->shouldCancel && *cancel->shouldCancel) {
        cancel->cancelled = (*cancel->shouldCancel)();
    }
    return cancel->cancelled;
}

// Tesseract built with OpenMP splits every step of its LSTM across a team of threads that
// meet at a barrier after each step. On a busy desktop one descheduled team member stalls
// the others: measured here, a recognition that takes 0.3 s on one thread took anywhere
// from 0.3 s to 3.5 s with the teams. Recognition therefore runs on the calling thread
// alone, by allowing no active parallel region. Looked up at run time, because whether
// Tesseract brings an OpenMP runtime along depends on how it was built.
void keepOpenMPRegionsOnOneThread()
{
    using SetMaxActiveLevels = void (*)(int);
    static const auto setMaxActiveLevels =
        reinterpret_cast<SetMaxActiveLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (setMaxActiveLevels) {
        setMaxActiveLevels(0);
    }
}

tesseract::PageSegMode pageSegMode(TextLayoutMode mode)
{
    switch (mode) {
    case TextLayoutMode::SingleBlock:
        return tesseract::PSM_SINGLE_BLOCK;
    case TextLayoutMode::SparseText:
        return tesseract::PSM_SPARSE_TEXT;
    case TextLayoutMode::Automatic:
        break;
    }
    return tesseract::PSM_AUTO;
}

QString takeText(char* text)
{
    std::unique_ptr<char[]> owned(text);
    return owned ? QString::fromUtf8(owned.get()) : QString();
}

QRect boxAt(const tesseract::ResultIterator& iterator, tesseract::PageIteratorLevel level)
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    if (!iterator.BoundingBox(level, &left, &top, &right, &bottom)) {
        return {};
    }
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

double unitConfidence(float percent)
{
    return std::clamp(static_cast<double>(percent) / 100.0, 0.0, 1.0);
}

} // namespace

TesseractEngine::TesseractEngine() : TesseractEngine(Options{})
{
}

TesseractEngine::TesseractEngine(Options options) : options_(std::move(options))
{
}

TesseractEngine::~TesseractEngine()
{
    freeModels();
}

void TesseractEngine::freeModels()
{
    std::lock_guard lock(mutex_);
    if (api_) {
        api_->End();
        api_.reset();
        // The word lists stay in Tesseract's process-wide cache after End(), ready for the
        // next engine; only those that no engine uses any more are dropped here.
        tesseract::TessBaseAPI::ClearPersistentCache();
    }
    initialised_ = false;
}

void TesseractEngine::releaseModels()
{
    freeModels();
    // The models are tens of thousands of small blocks; freed, they stay in the allocator's
    // pools (one per thread that loaded or used them) until it is told to return them.
    FreedMemory::returnToSystem();
}

namespace {

void releaseSharedEngine()
{
    TesseractEngine::shared()->releaseModels();
}

} // namespace

std::shared_ptr<TesseractEngine> TesseractEngine::shared()
{
    static const std::shared_ptr<TesseractEngine> engine = [] {
        // Tesseract keeps the loaded word lists in a cache of its own that is torn down with
        // the other statics; the engine lets go of them while that cache still exists.
        qAddPostRoutine(&releaseSharedEngine);
        return std::make_shared<TesseractEngine>();
    }();
    return engine;
}

bool TesseractEngine::loadModels()
{
    std::lock_guard lock(mutex_);
    return ensureInitialisedLocked();
}

bool TesseractEngine::ensureInitialisedLocked()
{
    if (initialised_) {
        return true;
    }
    if (initialisationFailed_) {
        return false;
    }
    api_ = std::make_unique<tesseract::TessBaseAPI>();
    const QByteArray dataPath = options_.dataPath.toLocal8Bit();
    const QByteArray languages = options_.languages.toUtf8();
    // Tesseract's diagnostics ("Estimating resolution as ...") go nowhere. Callers hand in
    // dark text on a light background, so the engine need not read every doubtful line a
    // second time inverted (that retry cost a fifth of the time on mixed-language text).
    const std::vector<std::string> names{"debug_file", "tessedit_do_invert"};
    const std::vector<std::string> values{"/dev/null", "0"};
    const int status = api_->Init(dataPath.isEmpty() ? nullptr : dataPath.constData(), languages.constData(),
                                  tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false);
    if (status != 0) {
        api_->End();
        api_.reset();
        initialisationFailed_ = true;
        return false;
    }
    initialised_ = true;
    return true;
}

std::optional<std::vector<RecognizedLine>>
TesseractEngine::recognize(const TextRecognitionRequest& request, const std::function<bool()>& shouldCancel)
{
    std::lock_guard lock(mutex_);
    if (!ensureInitialisedLocked()) {
        throw TextRecognitionFailure(TextRecognitionFailure::Kind::Unavailable,
                                     "the language data could not be loaded");
    }
    if (shouldCancel && shouldCancel()) {
        return std::nullopt;
    }
    const QImage& image = request.image;
    const QImage grey = image.format() == QImage::Format_Grayscale8
                            ? image
                            : image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull() || grey.width() < 1 || grey.height() < 1) {
        return std::vector<RecognizedLine>{};
    }

    // Whatever happens below, the engine forgets this image before the next call.
    struct ClearOnExit {
        tesseract::TessBaseAPI& api;
        ~ClearOnExit() { api.Clear(); }
    } clearOnExit{*api_};

    // The setting belongs to the calling thread, and callers come from a thread pool.
    keepOpenMPRegionsOnOneThread();
    api_->SetPageSegMode(pageSegMode(request.layout));
    api_->SetImage(grey.constBits(), grey.width(), grey.height(), 1, static_cast<int>(grey.bytesPerLine()));
    // Without a resolution Tesseract guesses one from the text, and on screen text its
    // guess let noise through as extra "lines" and misread characters.
    api_->SetSourceResolution(std::max(request.pixelsPerInch, 70));

    CancelContext cancel{&shouldCancel, false};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelTrampoline;
    monitor.cancel_this = &cancel;
    const int status = api_->Recognize(&monitor);
    // The progress monitor only runs once layout analysis is done: look once more.
    if (cancel.cancelled || (shouldCancel && shouldCancel())) {
        return std::nullopt;
    }
    if (status != 0) {
        throw TextRecognitionFailure(TextRecognitionFailure::Kind::Failed, "recognition failed");
    }

    std::vector<RecognizedLine> lines;
    std::unique_ptr<tesseract::ResultIterator> iterator(api_->GetIterator());
    if (!iterator) {
        return lines;
    }
    // Words are visited in reading order; a line starts where Tesseract says one begins.
    // Empty words are skipped, and a line with no words left is left out.
    bool startsLine = true;
    do {
        if (iterator->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            startsLine = true;
        }
        if (iterator->Empty(tesseract::RIL_WORD)) {
            continue;
        }
        RecognizedWord word;
        word.text = takeText(iterator->GetUTF8Text(tesseract::RIL_WORD)).trimmed();
        if (word.text.isEmpty()) {
            continue;
        }
        word.confidence = unitConfidence(iterator->Confidence(tesseract::RIL_WORD));
        word.box = boxAt(*iterator, tesseract::RIL_WORD);
        if (startsLine) {
            RecognizedLine line;
            line.confidence = unitConfidence(iterator->Confidence(tesseract::RIL_TEXTLINE));
            line.box = boxAt(*iterator, tesseract::RIL_TEXTLINE);
            lines.push_back(std::move(line));
            startsLine = false;
        }
        lines.back().words.push_back(std::move(word));
    } while (iterator->Next(tesseract::RIL_WORD));
    return lines;
}

} // namespace vellomark
