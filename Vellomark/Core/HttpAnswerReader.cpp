/*
 * Parses an HTTP answer from pieces cut at arbitrary points. read() collects bytes until a blank
 * line ends the header; parseHeader() then picks the framing, and what followed the header in the
 * same piece goes straight to readBody(), as later pieces do. Chunked bodies pass through
 * readChunked(), whose position survives between calls in chunkPart_, remaining_ and line_.
 * complete() and fail() leave Reading, after which no call changes the state. finish() must follow
 * the close of the connection, because some bodies end only there.
 */
#include "Core/HttpAnswerReader.h"

#include <QList>

#include <algorithm>

namespace vellomark {

namespace {

// The longest number a header or a chunk may carry: far above any limit, far below an overflow.
constexpr qsizetype kMaxDigits = 15;

bool isDigits(QByteArrayView text, int base)
{
    return !text.isEmpty() && text.size() <= kMaxDigits &&
           std::all_of(text.begin(), text.end(), [base](char c) {
               return (c >= '0' && c <= '9') ||
                      (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
           });
}

// "HTTP/1.x 200 reason": the status, or nothing.
std::optional<int> statusOf(QByteArrayView line)
{
    // In "HTTP/1.1 200 OK" the spaces are at 8 and 12 and the digits at 9 to 11; "HTTP/1.1 200"
    // without a reason passes too.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ' ||
        !isDigits(line.sliced(9, 3), 10) || (line.size() > 12 && line[12] != ' ')) {
        return std::nullopt;
    }
    return line.sliced(9, 3).toByteArray().toInt();
}

// Where the blank line that ends a header ends, searching from `from`; -1 when it has
// not come yet.
qsizetype headerEnd(const QByteArray& bytes, qsizetype from)
{
    // Lines may end in a bare line feed or in CR LF. For "\r\n\r\n" at offset 0, the first line
    // feed is at 1 and the result is 4.
    for (qsizetype at = bytes.indexOf('\n', from); at >= 0; at = bytes.indexOf('\n', at + 1)) {
        if (at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            return at + 2;
        }
        if (at + 2 < bytes.size() && bytes[at + 1] == '\r' && bytes[at + 2] == '\n') {
            return at + 3;
        }
    }
    return -1;
}

} // namespace

HttpAnswerReader::HttpAnswerReader(Limits limits) : limits_(limits)
{
}

HttpAnswerReader::State HttpAnswerReader::read(QByteArrayView bytes)
{
    if (state_ != State::Reading || bytes.isEmpty()) {
        return state_;
    }
    bytesRead_ += bytes.size();
    if (!inHeader_) {
        return readBody(bytes);
    }
    header_.append(bytes);
    return readHeader();
}

HttpAnswerReader::State HttpAnswerReader::finish()
{
    if (state_ != State::Reading) {
        return state_;
    }
    // The framing starts out as UntilClose, so inHeader_ must be tested too: a close inside the
    // header is a truncation.
    if (!inHeader_ && framing_ == Framing::UntilClose) {
        state_ = State::Complete;
        return state_;
    }
    return fail(State::Truncated);
}

// Drops what was collected, so a refused answer shows no partial body; a status already read
// stays.
HttpAnswerReader::State HttpAnswerReader::fail(State state)
{
    state_ = state;
    header_ = {};
    line_ = {};
    body_ = {};
    return state_;
}

HttpAnswerReader::State HttpAnswerReader::readHeader()
{
    // Each pass takes one header: interim answers come before the final one.
    while (true) {
        // Compares as much of "HTTP/" as has come: "HT" waits for more, while "SS" is refused at
        // once.
        static constexpr QByteArrayView kStatusStart("HTTP/");
        const qsizetype known = std::min(header_.size(), kStatusStart.size());
        if (QByteArrayView(header_).first(known) != kStatusStart.first(known)) {
            return fail(State::Malformed);
        }
        // Only the newest bytes (and the two before them) can complete the blank line.
        const qsizetype end = headerEnd(header_, std::max<qsizetype>(0, scanned_ - 2));
        if (end < 0) {
            scanned_ = header_.size();
            // An unfinished header counts with its present length on top of earlier interim ones,
            // so a header without an end cannot grow unchecked.
            return headerBytes_ + header_.size() > limits_.maxHeaderBytes ? fail(State::TooLarge) : state_;
        }
        if (headerBytes_ + end > limits_.maxHeaderBytes) {
            return fail(State::TooLarge);
        }
        headerBytes_ += end;
        bool interim = false;
        const State parsed = parseHeader(QByteArrayView(header_).first(end), interim);
        // Complete here means an answer without a body; what follows its header in this piece is
        // dropped.
        if (parsed != State::Reading) {
            return parsed == State::Complete ? complete() : fail(parsed);
        }
        // These bytes open the next header or the body. The copy keeps them alive when header_ is
        // released before readBody() views them.
        const QByteArray rest = header_.sliced(end);
        header_ = rest;
        scanned_ = 0;
        if (!interim) {
            inHeader_ = false;
            header_ = {};
            return rest.isEmpty() ? state_ : readBody(rest);
        }
        if (header_.isEmpty()) {
            return state_;
        }
    }
}

HttpAnswerReader::State HttpAnswerReader::parseHeader(QByteArrayView header, bool& interim)
{
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < header.size();) {
        qsizetype end = header.indexOf('\n', start);
        if (end < 0) {
            end = header.size();
        }
        QByteArrayView line = header.sliced(start, end - start);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        lines.append(line);
        start = end + 1;
    }
    const std::optional<int> status = statusOf(lines.value(0));
    if (!status) {
        return State::Malformed;
    }
    QByteArray transferEncoding;
    std::optional<qint64> contentLength;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArrayView line = lines[index];
        if (line.isEmpty()) {
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Besides a line without a colon or a name, this refuses one that continues the field
        // above by starting with a blank.
        if (colon <= 0 || line.front() == ' ' || line.front() == '\t') {
            return State::Malformed;
        }
        const QByteArray name = line.first(colon).toByteArray().trimmed().toLower();
        const QByteArray value = line.sliced(colon + 1).toByteArray().trimmed();
        if (name == "transfer-encoding") {
            // Repeated fields join into one list: "gzip" and "chunked" give ",gzip,chunked", whose
            // last entry decides the framing.
            transferEncoding += ',' + value.toLower();
        } else if (name == "content-length") {
            // A repeated length must have the same value, since two different ones would leave the
            // end of the body undecided.
            if (!isDigits(value, 10) || (contentLength && *contentLength != value.toLongLong())) {
                return State::Malformed;
            }
            contentLength = value.toLongLong();
        }
    }
    // The interim answers that may come before the final one; any other status (an
    // unknown 1xx included) is the answer.
    interim = *status == 100 || *status == 102 || *status == 103;
    if (interim) {
        return State::Reading;
    }
    status_ = status;
    // These two have no body even if a length is given, so the reader must not wait for one.
    if (*status == 204 || *status == 304) {
        return State::Complete;
    }
    // A transfer coding overrides Content-Length. Unless chunked comes last, the close of the
    // connection marks the end.
    if (!transferEncoding.isEmpty()) {
        const QByteArray last = transferEncoding.sliced(transferEncoding.lastIndexOf(',') + 1).trimmed();
        framing_ = last == "chunked" ? Framing::Chunked : Framing::UntilClose;
        return State::Reading;
    }
    if (!contentLength) {
        framing_ = Framing::UntilClose;
        return State::Reading;
    }
    // Tested before the reserve below, so an announced length cannot make the reader allocate more
    // than the body limit.
    if (*contentLength > limits_.maxBodyBytes) {
        return State::TooLarge;
    }
    framing_ = Framing::Length;
    remaining_ = *contentLength;
    body_.reserve(remaining_);
    return remaining_ == 0 ? State::Complete : State::Reading;
}

HttpAnswerReader::State HttpAnswerReader::complete()
{
    state_ = State::Complete;
    header_ = {};
    line_ = {};
    return state_;
}

HttpAnswerReader::State HttpAnswerReader::readBody(QByteArrayView bytes)
{
    bodyBytes_ += bytes.size();
    switch (framing_) {
    case Framing::Length: {
        const qsizetype taken = std::min<qint64>(remaining_, bytes.size());
        body_.append(bytes.first(taken));
        remaining_ -= taken;
        if (remaining_ == 0) {
            return complete(); // anything after the announced length is not read
        }
        break;
    }
    case Framing::UntilClose:
        body_.append(bytes);
        break;
    case Framing::Chunked:
        if (const State chunked = readChunked(bytes); chunked != State::Reading) {
            return chunked == State::Complete ? complete() : fail(chunked);
        }
        break;
    }
    return bodyBytes_ > limits_.maxBodyBytes ? fail(State::TooLarge) : state_;
}

// Goes from Size to Data to DataEnd and back until a zero size leads to Trailer. In
// "5\r\nhello\r\n0\r\n\r\n" the 5 sets remaining_, "hello" goes to body_, the empty line ends the
// chunk, and the blank line after 0 completes the body.
HttpAnswerReader::State HttpAnswerReader::readChunked(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        // Data is taken by count, not by line, since it may contain line feeds itself.
        if (chunkPart_ == ChunkPart::Data) {
            const qsizetype taken = std::min<qint64>(remaining_, bytes.size());
            body_.append(bytes.first(taken));
            bytes = bytes.sliced(taken);
            remaining_ -= taken;
            if (remaining_ == 0) {
                chunkPart_ = ChunkPart::DataEnd;
            }
            continue;
        }
        const std::optional<QByteArray> line = takeLine(bytes);
        if (!line) {
            break;
        }
        switch (chunkPart_) {
        case ChunkPart::Size: {
            // An extension after the semicolon is cut off: "1a;x=1" leaves "1a", which is 26
            // bytes.
            const qsizetype extension = line->indexOf(';');
            const QByteArray size = (extension < 0 ? *line : line->first(extension)).trimmed();
            if (!isDigits(size, 16)) {
                return State::Malformed;
            }
            remaining_ = size.toLongLong(nullptr, 16);
            if (remaining_ > limits_.maxBodyBytes) {
                return State::TooLarge;
            }
            chunkPart_ = remaining_ == 0 ? ChunkPart::Trailer : ChunkPart::Data;
            break;
        }
        case ChunkPart::DataEnd:
            if (!line->isEmpty()) {
                return State::Malformed;
            }
            chunkPart_ = ChunkPart::Size;
            break;
        case ChunkPart::Trailer:
            if (line->isEmpty()) {
                return State::Complete;
            }
            break; // trailer fields are not read
        case ChunkPart::Data:
            break;
        }
    }
    return State::Reading;
}

std::optional<QByteArray> HttpAnswerReader::takeLine(QByteArrayView& bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0) {
        // Keeps the start of a line whose end has not come, so "1" and then "a\r\n" read as "1a".
        line_.append(bytes);
        bytes = {};
        return std::nullopt;
    }
    QByteArray line = line_;
    line.append(bytes.first(end));
    bytes = bytes.sliced(end + 1);
    line_.clear();
    // Checked on the joined line, because the carriage return may have come with an earlier piece.
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return line;
}

} // namespace vellomark
