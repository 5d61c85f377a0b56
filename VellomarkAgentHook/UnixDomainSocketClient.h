#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <sys/types.h>

namespace vellomark::agenthook {

// Writes one encoded envelope, followed by a line feed, to a Unix domain stream socket and
// gives up quietly when it cannot within its time-out. It never blocks longer than the
// time-out in total, never raises SIGPIPE, never retries and never reads from the socket;
// it connects only to a socket that is private to the caller's real user id and writes only
// to a listener running under that user id.
class UnixDomainSocketClient {
public:
    static constexpr std::size_t maximumPayloadBytes = 16384;
    static constexpr std::size_t maximumPathBytes = 103;

    // A negative time-out counts as 0.
    explicit UnixDomainSocketClient(std::int32_t timeoutMilliseconds);

    // Every outcome, delivered or not, looks the same to the caller.
    void send(std::string_view data, std::string_view path) const;

    // Whether the socket at `path` belongs to `uid` alone, examined without following
    // symbolic links: the folder that holds it is a directory owned by `uid` with no
    // permission bits for group or others, and the entry itself is a socket owned by `uid`.
    // Anyone may create the folder under "/tmp" before the application does; a folder or
    // entry that another user made or can change may lead anywhere, even to another socket
    // of this user.
    static bool endpointIsPrivate(std::string_view path, uid_t uid);

    // Whether `descriptor` becomes writable before `deadline` (CLOCK_MONOTONIC, in
    // nanoseconds). Each wait is rounded up to whole milliseconds and lasts at least 1 ms.
    static bool waitUntilWritable(int descriptor, std::int64_t deadline);

    // The monotonic clock, in nanoseconds.
    static std::int64_t monotonicNanoseconds();

    std::int32_t timeoutMilliseconds;
};

} // namespace vellomark::agenthook
