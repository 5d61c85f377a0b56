/*
 * Feeds hand-written HTTP answers to HttpAnswerReader and compares the state, status and body it
 * ends with. A table of answers goes through readAll, which cuts the bytes into pieces and may
 * then report the close, so the same outcome must come from different cuts. A second test keeps
 * feeding one reader until it refuses, and checks that the refusal is final. Both use the same
 * small limits, against which the byte counts in the answers are chosen.
 */
#include "Core/HttpAnswerReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vellomark {
namespace {

using State = HttpAnswerReader::State;

// At most 256 header bytes and 64 body bytes. The cases depend on these numbers: 300 padding bytes
// pass the first, and a length of 65 passes the second by one. Changing a limit means changing
// those cases too.
constexpr HttpAnswerReader::Limits kLimits{256, 64};

// Feeds `bytes` in pieces of `piece` bytes (all at once when 0), then tells of the close
// when `closes`.
HttpAnswerReader readAll(const QByteArray& bytes, qsizetype piece, bool closes,
                         HttpAnswerReader::Limits limits = kLimits)
{
    HttpAnswerReader reader(limits);
    const qsizetype step = piece == 0 ? std::max<qsizetype>(bytes.size(), 1) : piece;
    // Empty input never enters the loop, so the reader then sees the close without a single read()
    // before it.
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        // The last piece may be shorter than the step, and sliced() must not reach past the end:
        // 10 bytes in steps of 7 give 7 and then 3.
        reader.read(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)));
    }
    if (closes) {
        reader.finish();
    }
    return reader;
}

TEST(HttpAnswerReaderTest, ReadsEachFramingWhateverPiecesTheBytesComeIn)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool closes;
        State state;
        // Empty while no header has been accepted. A fault found later, in the body, leaves the
        // status set: a bad chunk size still reports 200, but two different lengths refuse the
        // header itself.
        std::optional<int> status;
        QByteArray body;
    };
    // Some sizes need working out. The chunk size 41 is hexadecimal, so it announces 65 bytes and
    // is refused before any data comes. Eleven chunks of "1\r\nx\r\n" hold 11 bytes of data but
    // take 66 bytes with their framing, which counts toward the limit of 64.
    const std::vector<Case> cases{
        {"a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, State::Complete, 200,
         "hello"},
        {"bytes after the length are not read", "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nhello",
         false, State::Complete, 201, "he"},
        {"line feeds only", "HTTP/1.0 200 OK\nContent-Length: 2\n\nok", false, State::Complete, 200, "ok"},
        {"chunks with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nX-T: "
         "1\r\n\r\n",
         false, State::Complete, 200, "abcde"},
        {"up to the close", "HTTP/1.1 500 Oops\r\n\r\nbroken", true, State::Complete, 500, "broken"},
        {"still open: not complete", "HTTP/1.1 200 OK\r\n\r\nbroken", false, State::Reading, 200, "broken"},
        {"an interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", false, State::Complete,
         200, "x"},
        {"an unknown 1xx is the answer", "HTTP/1.1 199 Odd\r\nContent-Length: 1\r\n\r\nx", false,
         State::Complete, 199, "x"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, State::Complete, 204, ""},
        {"a redirect is an answer", "HTTP/1.1 307 Moved\r\nLocation: http://x/\r\nContent-Length: 0\r\n\r\n",
         false, State::Complete, 307, ""},
        {"closed inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhal", true, State::Truncated,
         200, ""},
        {"closed inside the header", "HTTP/1.1 200 OK\r\nContent-Le", true, State::Truncated, std::nullopt,
         ""},
        {"closed before any byte", "", true, State::Truncated, std::nullopt, ""},
        {"no HTTP at all", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, State::Malformed, std::nullopt, ""},
        {"a broken status line", "HTTP/1.1 2x0 OK\r\n\r\n", false, State::Malformed, std::nullopt, ""},
        {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         false, State::Malformed, std::nullopt, ""},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         false, State::Malformed, 200, ""},
        {"a chunk longer than it said", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n",
         false, State::Malformed, 200, ""},
        {"a header over its limit", "HTTP/1.1 200 OK\r\nX-Padding: " + QByteArray(300, 'a') + "\r\n\r\n",
         false, State::TooLarge, std::nullopt, ""},
        {"an announced body over its limit", "HTTP/1.1 200 OK\r\nContent-Length: 65\r\n\r\n", false,
         State::TooLarge, 200, ""},
        {"a body over its limit up to the close", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(65, 'b'), false,
         State::TooLarge, 200, ""},
        {"one chunk over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n41\r\n", false,
         State::TooLarge, 200, ""},
        {"small chunks over the limit with their framing",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray("1\r\nx\r\n").repeated(11),
         false, State::TooLarge, 200, ""},
    };
    for (const Case& c : cases) {
        // 0 gives the whole answer in one call, 1 splits every CR LF pair and number, and 7 cuts
        // at places unrelated to the line ends.
        for (const qsizetype piece : {0, 1, 7}) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
            const HttpAnswerReader reader = readAll(c.bytes, piece, c.closes);
            EXPECT_EQ(reader.state(), c.state);
            EXPECT_EQ(reader.status(), c.status);
            // A refused or truncated answer gives up the part it had read ("hal" becomes empty),
            // while one still in Reading shows its body so far.
            EXPECT_EQ(reader.body(), c.body);
        }
    }
}

// An endless header or body is refused as soon as it passes its limit, and nothing after
// that is taken or kept.
TEST(HttpAnswerReaderTest, EndlessAnswersStopAtTheirLimit)
{
    const std::vector<QByteArray> starts{"HTTP/1.1 200 OK\r\nX-Padding: ", "HTTP/1.1 200 OK\r\n\r\n",
                                         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"};
    for (const QByteArray& start : starts) {
        SCOPED_TRACE(start.constData());
        HttpAnswerReader reader(kLimits);
        reader.read(start);
        qint64 fed = start.size();
        // The chunked start needs well-formed chunks, or it would end as Malformed instead of
        // TooLarge. Each is 9 bytes, so the eighth brings the framed body to 72. Plain pieces are
        // 10 bytes, and the seventh brings an unframed body to 70.
        const QByteArray piece =
            start.contains("chunked") ? QByteArray("4\r\nxxxx\r\n") : QByteArray(10, 'a');
        // The cap of 100,000 bytes ends the test with a failure, not an endless loop, should the
        // reader never refuse.
        while (reader.state() == State::Reading && fed < 100'000) {
            reader.read(piece);
            fed += piece.size();
        }
        EXPECT_EQ(reader.state(), State::TooLarge);
        // The piece that crosses a limit may be counted whole, hence the allowance of one piece.
        EXPECT_LE(reader.bytesRead(), kLimits.maxHeaderBytes + kLimits.maxBodyBytes + piece.size());
        EXPECT_TRUE(reader.body().isEmpty());
        reader.read(piece);
        // `fed` leaves out the piece just offered, so equality proves that it was not counted.
        EXPECT_EQ(reader.bytesRead(), fed) << "nothing is taken after the refusal";
        // A close after the refusal must not turn the state into Truncated.
        EXPECT_EQ(reader.finish(), State::TooLarge);
    }
}

} // namespace
} // namespace vellomark
