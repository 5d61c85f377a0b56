#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vellomark {

// How the engine finds the text in an image before reading it.
enum class TextLayoutMode {
    // Full layout analysis: columns, blocks and lines, in reading order.
    Automatic,
    // The whole image is one block of lines; no column analysis.
    SingleBlock,
    // Text anywhere, in no particular order; finds scattered labels that the layout
    // analysis takes for pictures.
    SparseText,
};

// One word as the engine read it. Boxes are in pixels of the image handed to the engine,
// origin at the top-left.
struct RecognizedWord {
    QString text;
    double confidence = 0; // 0 to 1
    QRect box;

    bool operator==(const RecognizedWord&) const = default;
};

// One line of text: its words in reading order, the line's confidence and its box.
struct RecognizedLine {
    std::vector<RecognizedWord> words;
    double confidence = 0; // 0 to 1
    QRect box;

    bool operator==(const RecognizedLine&) const = default;
};

// Raised by an engine that cannot read an image.
class TextRecognitionFailure : public std::runtime_error {
public:
    enum class Kind {
        // The engine could not be set up (no language data): nothing can be recognised.
        Unavailable,
        // The engine failed on this image.
        Failed,
    };
    TextRecognitionFailure(Kind kind, const std::string& detail) : std::runtime_error(detail), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// What to read and how.
struct TextRecognitionRequest {
    // 8-bit grey reads best, dark text on a light background.
    QImage image;
    TextLayoutMode layout = TextLayoutMode::Automatic;
    // The image's resolution. Screen pixels are 96 per inch at a device pixel ratio of 1;
    // an image enlarged for the recogniser has proportionally more.
    int pixelsPerInch = 96;
};

// An on-device text recogniser. Implementations are safe to call from any thread; calls
// may be serialised internally. Calls block: run them on a worker thread.
class TextRecognitionEngine {
public:
    virtual ~TextRecognitionEngine() = default;

    // Reads the lines of the request's image. `shouldCancel` is polled while the engine
    // works; once it returns true the engine stops as soon as it can and the call returns
    // nothing: a stopped run has no usable result. Throws TextRecognitionFailure.
    virtual std::optional<std::vector<RecognizedLine>>
    recognize(const TextRecognitionRequest& request, const std::function<bool()>& shouldCancel) = 0;

    // Loads the recognition models now, blocking, so that the next recognition does not
    // wait for them. False when they cannot be loaded. An engine without models to load
    // answers true.
    virtual bool loadModels() { return true; }
    // Frees the models and the memory they held; a recognition that is running keeps them
    // until it is over. The next recognition (or loadModels()) loads them again.
    virtual void releaseModels() {}
};

} // namespace vellomark
