#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellomark::agenthook {

// Writes one encoded envelope, followed by a line feed, to a Unix domain stream socket and
// gives up quietly when it cannot within its time-out. It never blocks longer than the
// time-out in total, never raises SIGPIPE, never retries and never reads from the socket;
// it writes only to a listener running under the caller's real user id.
class UnixDomainSocketClient {
public:
    static constexpr std::size_t maximumPayloadBytes = 16384;
    static constexpr std::size_t maximumPathBytes = 103;

    // A negative time-out counts as 0.
    explicit UnixDomainSocketClient(std::int32_t timeoutMilliseconds);

    // Every outcome, delivered or not, looks the same to the caller.
    void send(std::string_view data, std::string_view path) const;

    // Whether `descriptor` becomes writable before `deadline` (CLOCK_MONOTONIC, in
    // nanoseconds). Each wait is rounded up to whole milliseconds and lasts at least 1 ms.
    static bool waitUntilWritable(int descriptor, std::int64_t deadline);

    // The monotonic clock, in nanoseconds.
    static std::int64_t monotonicNanoseconds();

    std::int32_t timeoutMilliseconds;
};

} // namespace vellomark::agenthook
