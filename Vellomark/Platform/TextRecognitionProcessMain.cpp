// The text recognition process (see TextRecognitionProcess): reads requests from file
// descriptor 3, answers each on it, and ends when the application closes its end.
#include "Platform/TesseractEngine.h"
#include "Platform/TextRecognitionWire.h"

#include <poll.h>

#include <exception>

namespace {

using namespace vellomark;

constexpr int kChannel = 3;

// Whether the application asked the recognition under way to stop, or has gone.
bool stopRequested()
{
    pollfd readable{kChannel, POLLIN, 0};
    if (::poll(&readable, 1, 0) <= 0) {
        return false;
    }
    char kind = 0;
    QByteArray body;
    return !TextRecognitionWire::receive(kChannel, &kind, &body) || kind == TextRecognitionWire::kStop;
}

bool answerRecognition(TesseractEngine& engine, const QByteArray& body)
{
    const auto request = TextRecognitionWire::decodeRequest(body);
    if (!request) {
        return TextRecognitionWire::send(kChannel, TextRecognitionWire::kFailed,
                                         "a request that could not be read");
    }
    try {
        const auto lines = engine.recognize(*request, &stopRequested);
        if (!lines) {
            return TextRecognitionWire::send(kChannel, TextRecognitionWire::kStopped);
        }
        return TextRecognitionWire::send(kChannel, TextRecognitionWire::kDone,
                                         TextRecognitionWire::encodeLines(*lines));
    } catch (const TextRecognitionFailure& failure) {
        return TextRecognitionWire::send(kChannel,
                                         failure.kind() == TextRecognitionFailure::Kind::Unavailable
                                             ? TextRecognitionWire::kUnavailable
                                             : TextRecognitionWire::kFailed,
                                         failure.what());
    } catch (const std::exception& error) {
        return TextRecognitionWire::send(kChannel, TextRecognitionWire::kFailed, error.what());
    }
}

} // namespace

int main()
{
    TesseractEngine engine;
    for (;;) {
        char kind = 0;
        QByteArray body;
        if (!TextRecognitionWire::receive(kChannel, &kind, &body)) {
            return 0;
        }
        bool answered = true;
        if (kind == TextRecognitionWire::kLoad) {
            answered =
                TextRecognitionWire::send(kChannel, engine.loadModels() ? TextRecognitionWire::kDone
                                                                        : TextRecognitionWire::kUnavailable);
        } else if (kind == TextRecognitionWire::kRecognize) {
            answered = answerRecognition(engine, body);
        }
        // Anything else is a stop that came after its recognition had been answered.
        if (!answered) {
            return 0;
        }
    }
}
