// The text recognition process (see TextRecognitionProcess): reads requests from file
// descriptor 3, answers each on it, and ends when the application closes its end.
#include "Platform/TesseractEngine.h"
#include "Platform/TextRecognitionWire.h"

#include <poll.h>

#include <exception>

namespace {

using namespace vellomark;

constexpr int kChannel = 3;

// Reads the application's next message, waiting as long as it takes: the application
// ends the process by closing its end.
bool received(char& kind, QByteArray& body)
{
    return TextRecognitionWire::receive(kChannel, &kind, &body, TextRecognitionWire::kMaximumRequestSize) ==
           TextRecognitionWire::Transfer::Done;
}

bool answered(char kind, const QByteArray& body = {})
{
    return TextRecognitionWire::send(kChannel, kind, body) == TextRecognitionWire::Transfer::Done;
}

// Whether the application asked the recognition under way to stop, or has gone.
bool stopRequested()
{
    pollfd readable{kChannel, POLLIN, 0};
    if (::poll(&readable, 1, 0) <= 0) {
        return false;
    }
    char kind = 0;
    QByteArray body;
    return !received(kind, body) || kind == TextRecognitionWire::kStop;
}

bool answerRecognition(TesseractEngine& engine, const QByteArray& body)
{
    const auto request = TextRecognitionWire::decodeRequest(body);
    if (!request) {
        return answered(TextRecognitionWire::kFailed, "a request that could not be read");
    }
    try {
        const auto lines = engine.recognize(*request, &stopRequested);
        if (!lines) {
            return answered(TextRecognitionWire::kStopped);
        }
        return answered(TextRecognitionWire::kDone, TextRecognitionWire::encodeLines(*lines));
    } catch (const TextRecognitionFailure& failure) {
        return answered(failure.kind() == TextRecognitionFailure::Kind::Unavailable
                            ? TextRecognitionWire::kUnavailable
                            : TextRecognitionWire::kFailed,
                        failure.what());
    } catch (const std::exception& error) {
        return answered(TextRecognitionWire::kFailed, error.what());
    }
}

} // namespace

int main()
{
    TesseractEngine engine;
    for (;;) {
        char kind = 0;
        QByteArray body;
        if (!received(kind, body)) {
            return 0;
        }
        bool delivered = true;
        if (kind == TextRecognitionWire::kLoad) {
            delivered = answered(engine.loadModels() ? TextRecognitionWire::kDone
                                                     : TextRecognitionWire::kUnavailable);
        } else if (kind == TextRecognitionWire::kRecognize) {
            delivered = answerRecognition(engine, body);
        }
        // Anything else is a stop that came after its recognition had been answered.
        if (!delivered) {
            return 0;
        }
    }
}
