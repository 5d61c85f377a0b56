#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <QByteArray>

#include <chrono>
#include <optional>
#include <vector>

namespace vellomark {

// The messages between the application and its text recognition process (see
// TextRecognitionProcess), over a stream socket. Each is a kind byte, the length of its
// body and the body, which may be empty.
class TextRecognitionWire {
public:
    // From the application.
    static constexpr char kLoad = 'L';      // load the models now; no body
    static constexpr char kRecognize = 'R'; // body: a request
    static constexpr char kStop = 'S';      // stop the recognition under way; no body
    // From the process.
    static constexpr char kDone = 'D';        // after a load: no body; after a recognition: lines
    static constexpr char kStopped = 'X';     // the recognition was stopped; no body
    static constexpr char kUnavailable = 'U'; // no models; body: what went wrong, UTF-8
    static constexpr char kFailed = 'F';      // this image failed; body: what went wrong, UTF-8

    // The largest request the process reads: an image of 16k by 16k grey pixels.
    static constexpr quint32 kMaximumRequestSize = 256u * 1024u * 1024u;
    // The largest answer the application reads. The lines of a whole screen of small text
    // take a few hundred kilobytes; anything near this is no recognition's answer.
    static constexpr quint32 kMaximumAnswerSize = 4u * 1024u * 1024u;

    using Clock = std::chrono::steady_clock;
    // When a transfer gives up; none waits as long as the peer takes.
    using Deadline = std::optional<Clock::time_point>;

    enum class Transfer {
        Done,
        // The peer has gone (or the socket failed).
        Ended,
        // The peer announced a body larger than the limit: nothing of it was read.
        TooLarge,
        // The message did not pass in full before the deadline.
        TimedOut,
    };

    static QByteArray encodeRequest(const TextRecognitionRequest& request);
    // Nothing when the body is not a whole, consistent request.
    static std::optional<TextRecognitionRequest> decodeRequest(const QByteArray& body);
    static QByteArray encodeLines(const std::vector<RecognizedLine>& lines);
    static std::optional<std::vector<RecognizedLine>> decodeLines(const QByteArray& body);

    // Write or read one whole message, blocking until it has passed or the deadline.
    static Transfer send(int socket, char kind, const QByteArray& body = {}, Deadline deadline = {});
    static Transfer receive(int socket, char* kind, QByteArray* body, quint32 maximumBodySize,
                            Deadline deadline = {});
};

} // namespace vellomark
