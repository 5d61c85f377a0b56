#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <QByteArray>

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

    // Bodies larger than this are refused on reading: an image of 16k by 16k grey pixels.
    static constexpr quint32 kMaximumBodySize = 256u * 1024u * 1024u;

    static QByteArray encodeRequest(const TextRecognitionRequest& request);
    // Nothing when the body is not a whole, consistent request.
    static std::optional<TextRecognitionRequest> decodeRequest(const QByteArray& body);
    static QByteArray encodeLines(const std::vector<RecognizedLine>& lines);
    static std::optional<std::vector<RecognizedLine>> decodeLines(const QByteArray& body);

    // Write or read one message, blocking; false when the peer has gone or sent something
    // that is not a message.
    static bool send(int socket, char kind, const QByteArray& body = {});
    static bool receive(int socket, char* kind, QByteArray* body);
};

} // namespace vellomark
