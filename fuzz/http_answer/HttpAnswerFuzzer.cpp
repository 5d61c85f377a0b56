// Reads one answer as the backend transport does: the first byte chooses the size of the
// pieces the rest comes in, and whether the connection closes after it. Whatever comes,
// the reader never keeps more than its limits and one piece.

#include "Core/HttpAnswerReader.h"

#include <cstddef>
#include <cstdint>

using namespace vellomark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    constexpr HttpAnswerReader::Limits kLimits{512, 256};
    const qsizetype piece = (data[0] & 0x3f) + 1;
    const bool closes = (data[0] & 0x40) != 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size) - 1);
    HttpAnswerReader reader(kLimits);
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        reader.read(bytes.sliced(at, std::min(piece, bytes.size() - at)));
        if (reader.body().size() > kLimits.maxBodyBytes + piece) {
            __builtin_trap();
        }
    }
    const HttpAnswerReader::State state = closes ? reader.finish() : reader.state();
    if (state == HttpAnswerReader::State::Complete && !reader.status()) {
        __builtin_trap();
    }
    if (state != HttpAnswerReader::State::Complete && state != HttpAnswerReader::State::Reading &&
        !reader.body().isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
