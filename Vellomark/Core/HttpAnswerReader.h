#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace vellomark {

// Reads one HTTP/1.1 answer as its bytes come off the connection, within two limits: the
// header may take at most `maxHeaderBytes` (interim answers 100, 102 and 103 included,
// status lines and line ends counted; any other status is the answer), the body at most
// `maxBodyBytes` as it comes over the wire (the framing of a chunked body counted too). An
// answer is refused as soon as it passes a limit, or as soon as its header announces a
// longer body; the reader keeps no more than the limits plus the last piece it was given.
//
// The body ends with its announced length, with the last chunk of a chunked body, or
// when the connection closes (finish()). Content codings are not undone: nothing asks
// for one.
class HttpAnswerReader {
public:
    enum class State {
        Reading,
        Complete,
        // A limit was passed.
        TooLarge,
        // No HTTP answer: the first bytes are no status line, or the framing is broken.
        Malformed,
        // The connection closed before the answer was complete.
        Truncated,
    };

    struct Limits {
        qint64 maxHeaderBytes;
        qint64 maxBodyBytes;
    };

    explicit HttpAnswerReader(Limits limits);

    // Takes the next bytes of the connection; returns the state after them. Once the
    // state is no longer Reading, further bytes are ignored.
    State read(QByteArrayView bytes);
    // The connection closed.
    State finish();

    State state() const { return state_; }
    // The final answer's status, once its header is complete.
    std::optional<int> status() const { return status_; }
    // The body received so far (all of it once Complete).
    const QByteArray& body() const { return body_; }
    // Every byte taken from the connection, limits or not.
    qint64 bytesRead() const { return bytesRead_; }

private:
    enum class Framing { Length, Chunked, UntilClose };
    enum class ChunkPart { Size, Data, DataEnd, Trailer };

    State readHeader();
    // Reads the fields that frame the body. `interim`: a 1xx answer, another header follows.
    State parseHeader(QByteArrayView header, bool& interim);
    State readBody(QByteArrayView bytes);
    State readChunked(QByteArrayView bytes);
    // The next line of the chunk framing, when it is complete.
    std::optional<QByteArray> takeLine(QByteArrayView& bytes);
    State complete();
    State fail(State state);

    Limits limits_;
    State state_ = State::Reading;
    bool inHeader_ = true;
    QByteArray header_;
    // How much of `header_` was searched for its end.
    qsizetype scanned_ = 0;
    qint64 headerBytes_ = 0;
    std::optional<int> status_;
    Framing framing_ = Framing::UntilClose;
    qint64 remaining_ = 0;
    qint64 bodyBytes_ = 0;
    ChunkPart chunkPart_ = ChunkPart::Size;
    QByteArray line_;
    QByteArray body_;
    qint64 bytesRead_ = 0;
};

} // namespace vellomark
