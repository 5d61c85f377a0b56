/*
 * Turns recognition requests and recognized lines into byte strings and back, and moves them as
 * framed messages over a stream socket. A message is a five-byte header, one kind byte and a
 * four-byte body length, followed by the body. Sending and receiving share one loop that handles
 * partial transfers, interruptions and an optional deadline. The encoders and decoders never touch
 * the socket, and a decoder returns nothing when a body contradicts its own counts. Both ends must
 * agree on field order and stream version.
 */
#include "Platform/TextRecognitionWire.h"

#include <QDataStream>
#include <QIODevice>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vellomark {

namespace {

constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;

// Moves `size` bytes with `step` (a send or a receive of at most the bytes left, which
// does not block when there is a deadline), waiting for the socket to be ready for
// `readiness` until the deadline.
template <typename Step>
TextRecognitionWire::Transfer transferAll(int socket, short readiness, char* data, qsizetype size,
                                          TextRecognitionWire::Deadline deadline, Step step)
{
    using Transfer = TextRecognitionWire::Transfer;
    // Without a deadline the call itself blocks. With one, each step has to return at once so that
    // the time left can be checked.
    const int flags = deadline ? MSG_DONTWAIT : 0;
    while (size > 0) {
        const ssize_t moved = step(data, static_cast<size_t>(size), flags);
        if (moved > 0) {
            data += moved;
            size -= moved;
            continue;
        }
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0 && deadline && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Rounded up, so that 0.4 ms left still polls for 1 ms instead of counting as expired.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - TextRecognitionWire::Clock::now());
            if (left.count() <= 0) {
                return Transfer::TimedOut;
            }
            // The result of the poll is not needed: ready, timed out or interrupted, the next step
            // finds out. The 60 s cap keeps the value within an int, and a later deadline just
            // polls again.
            pollfd ready{socket, readiness, 0};
            ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
            continue;
        }
        // Zero from a receive means the peer closed its end; other errors count the same. Part of
        // a message may have passed by now, so the stream no longer stands at a message boundary.
        return Transfer::Ended;
    }
    // An empty body gets here without a system call.
    return Transfer::Done;
}

TextRecognitionWire::Transfer sendAll(int socket, const char* data, qsizetype size,
                                      TextRecognitionWire::Deadline deadline)
{
    // The cast only fits the shared signature; the send step does not write through the pointer.
    return transferAll(socket, POLLOUT, const_cast<char*>(data), size, deadline,
                       [socket](char* from, size_t length, int flags) {
                           // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise
                           // SIGPIPE would by default end the sending process.
                           return ::send(socket, from, length, MSG_NOSIGNAL | flags);
                       });
}

TextRecognitionWire::Transfer receiveAll(int socket, char* data, qsizetype size,
                                         TextRecognitionWire::Deadline deadline)
{
    return transferAll(socket, POLLIN, data, size, deadline, [socket](char* into, size_t length, int flags) {
        return ::recv(socket, into, length, flags);
    });
}

} // namespace

QByteArray TextRecognitionWire::encodeRequest(const TextRecognitionRequest& request)
{
    const QImage grey = request.image.format() == QImage::Format_Grayscale8
                            ? request.image
                            : request.image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    pixels.reserve(static_cast<qsizetype>(grey.width()) * grey.height());
    // QImage pads each scan line to a multiple of four bytes: at width 5 a row occupies 8 bytes,
    // of which 5 are sent.
    for (int row = 0; row < grey.height(); ++row) {
        pixels.append(reinterpret_cast<const char*>(grey.constScanLine(row)), grey.width());
    }
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << static_cast<qint32>(request.layout) << static_cast<qint32>(request.pixelsPerInch)
        << static_cast<qint32>(grey.width()) << static_cast<qint32>(grey.height()) << pixels;
    return body;
}

std::optional<TextRecognitionRequest> TextRecognitionWire::decodeRequest(const QByteArray& body)
{
    QDataStream in(body);
    in.setVersion(kStreamVersion);
    qint32 layout = 0;
    qint32 pixelsPerInch = 0;
    qint32 width = 0;
    qint32 height = 0;
    QByteArray pixels;
    in >> layout >> pixelsPerInch >> width >> height >> pixels;
    // The sign checks matter because -2 by -3 would match six pixels. The product is taken in 64
    // bits, as 70000 by 70000 overflows 32.
    if (in.status() != QDataStream::Ok || !in.atEnd() || width < 0 || height < 0 ||
        static_cast<qint64>(width) * height != pixels.size()) {
        return std::nullopt;
    }
    TextRecognitionRequest request;
    // A new layout mode must be listed here too, or its requests are refused.
    switch (static_cast<TextLayoutMode>(layout)) {
    case TextLayoutMode::Automatic:
    case TextLayoutMode::SingleBlock:
    case TextLayoutMode::SparseText:
        request.layout = static_cast<TextLayoutMode>(layout);
        break;
    default:
        return std::nullopt;
    }
    request.pixelsPerInch = pixelsPerInch;
    // A request without pixels keeps a null image.
    if (width > 0 && height > 0) {
        request.image = QImage(width, height, QImage::Format_Grayscale8);
        for (int row = 0; row < height; ++row) {
            std::memcpy(request.image.scanLine(row), pixels.constData() + static_cast<qsizetype>(row) * width,
                        static_cast<size_t>(width));
        }
    }
    return request;
}

QByteArray TextRecognitionWire::encodeLines(const std::vector<RecognizedLine>& lines)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << static_cast<quint32>(lines.size());
    for (const RecognizedLine& line : lines) {
        out << line.confidence << line.box << static_cast<quint32>(line.words.size());
        for (const RecognizedWord& word : line.words) {
            out << word.text << word.confidence << word.box;
        }
    }
    return body;
}

std::optional<std::vector<RecognizedLine>> TextRecognitionWire::decodeLines(const QByteArray& body)
{
    QDataStream in(body);
    in.setVersion(kStreamVersion);
    quint32 lineCount = 0;
    in >> lineCount;
    std::vector<RecognizedLine> lines;
    // Each line takes more than one byte: a count larger than the body is a broken message.
    for (quint32 index = 0; index < lineCount && in.status() == QDataStream::Ok && !in.atEnd(); ++index) {
        RecognizedLine line;
        quint32 wordCount = 0;
        in >> line.confidence >> line.box >> wordCount;
        for (quint32 word = 0; word < wordCount && in.status() == QDataStream::Ok && !in.atEnd(); ++word) {
            RecognizedWord recognized;
            in >> recognized.text >> recognized.confidence >> recognized.box;
            line.words.push_back(std::move(recognized));
        }
        // The loop also stops when the body runs out, leaving fewer words than announced.
        if (line.words.size() != wordCount) {
            return std::nullopt;
        }
        lines.push_back(std::move(line));
    }
    // A body cut exactly between lines leaves the stream in good order: with 3 announced and 2
    // present, only the count tells.
    if (in.status() != QDataStream::Ok || !in.atEnd() || lines.size() != lineCount) {
        return std::nullopt;
    }
    return lines;
}

TextRecognitionWire::Transfer TextRecognitionWire::send(int socket, char kind, const QByteArray& body,
                                                        Deadline deadline)
{
    // The length travels in the machine's own byte order, so both ends must share it.
    const auto size = static_cast<quint32>(body.size());
    char header[1 + sizeof size];
    header[0] = kind;
    std::memcpy(header + 1, &size, sizeof size);
    // The deadline is a point in time, so the body gets only what the header left of it. Two
    // senders on one socket at once could mix their bytes.
    const Transfer sent = sendAll(socket, header, sizeof header, deadline);
    return sent == Transfer::Done ? sendAll(socket, body.constData(), body.size(), deadline) : sent;
}

TextRecognitionWire::Transfer TextRecognitionWire::receive(int socket, char* kind, QByteArray* body,
                                                           quint32 maximumBodySize, Deadline deadline)
{
    char header[1 + sizeof(quint32)];
    const Transfer received = receiveAll(socket, header, sizeof header, deadline);
    if (received != Transfer::Done) {
        return received;
    }
    quint32 size = 0;
    std::memcpy(&size, header + 1, sizeof size);
    // Checked before the buffer grows, so a wrong length cannot demand gigabytes. The body stays
    // unread, so the next receive would take its bytes for a header.
    if (size > maximumBodySize) {
        return Transfer::TooLarge;
    }
    *kind = header[0];
    // The kind is already set here, but the body is complete only when the result is Done.
    body->resize(static_cast<qsizetype>(size));
    return receiveAll(socket, body->data(), body->size(), deadline);
}

} // namespace vellomark
