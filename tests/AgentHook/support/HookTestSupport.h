#pragma once

// Test support for the hook helper: listeners on Unix sockets, the real per-user socket
// path taken for the length of a test, and a process runner. Free of Qt, so the benchmark
// can use it as well.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace vellomark::agenthook::test {

// Creates an AF_UNIX stream socket bound to `path`, not yet listening; -1 on failure.
int bindUnixSocket(const std::string& path);

// Creates a listening AF_UNIX stream socket at `path`; -1 on failure.
int listenUnixSocket(const std::string& path);

// Reads `descriptor` until end of stream (or until `limit` bytes) and returns the bytes.
std::string readToEnd(int descriptor, std::size_t limit = 1 << 20);

// A listener on its own thread that accepts connections and keeps what each one sent.
class HookListener {
public:
    enum class Mode {
        readToEnd,   // read every connection until the peer closes it
        closeAtOnce, // accept and close before reading anything
    };

    // Listens on an already listening socket, which the listener then owns.
    explicit HookListener(int listeningSocket, Mode mode = Mode::readToEnd);
    ~HookListener();
    HookListener(const HookListener&) = delete;
    HookListener& operator=(const HookListener&) = delete;

    // Waits until `count` messages are complete (each connection closed by its peer).
    bool waitForMessages(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<std::string> messages() const;
    std::size_t acceptedConnections() const;

private:
    void run();

    int listening_;
    int wake_[2] = {-1, -1};
    Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> messages_;
    std::size_t accepted_ = 0;
    std::thread thread_;
};

// Takes the real socket path of this user for the lifetime of the object, so tests and
// the benchmark never collide with each other (an exclusive lock shared by every process
// that uses this class) and never disturb a running application (a live listener on the
// path makes the claim fail). Creates the per-user directory when it is missing and
// removes what it created afterwards.
class RealSocketPathClaim {
public:
    RealSocketPathClaim();
    ~RealSocketPathClaim();
    RealSocketPathClaim(const RealSocketPathClaim&) = delete;
    RealSocketPathClaim& operator=(const RealSocketPathClaim&) = delete;

    // Empty when the path is ours; otherwise why it could not be taken.
    const std::string& refusal() const { return refusal_; }
    const std::string& path() const { return path_; }
    const std::string& directory() const { return directory_; }

private:
    std::string path_;
    std::string directory_;
    std::string refusal_;
    int lock_ = -1;
    bool createdDirectory_ = false;
};

struct ProcessResult {
    std::optional<int> exitStatus; // set when the process exited normally
    std::optional<int> signal;     // set when a signal ended it
    std::string standardOutput;
    std::string standardError;
    bool timedOut = false;
};

struct ProcessOptions {
    std::string standardInput;
    // Close the read end of the standard output pipe before the process starts, so any
    // write to it breaks the pipe.
    bool closedStandardOutput = false;
    // Leave the process's standard input open until it exits instead of closing it after
    // `standardInput` was written.
    bool holdStandardInputOpen = false;
    // Descriptors the process inherits under the same number.
    std::vector<int> inheritedDescriptors;
    std::chrono::milliseconds timeout = std::chrono::seconds(20);
};

// Runs `arguments` (the program path first) to its end and collects its output.
ProcessResult runProcess(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

// A listener run as its own process under another user id (through setpriv): it listens on
// `boundSocket`, accepts every connection, reads it to the end and reports the byte counts.
// Needs root; otherwise `skipReason()` says why it did not start.
class ForeignUserListener {
public:
    ForeignUserListener(const std::string& listenerProgram, int boundSocket, uid_t uid);
    ~ForeignUserListener();
    ForeignUserListener(const ForeignUserListener&) = delete;
    ForeignUserListener& operator=(const ForeignUserListener&) = delete;

    const std::string& skipReason() const { return skipReason_; }
    // Stops the listener and returns the number of bytes each connection carried.
    std::vector<std::size_t> stop();

private:
    pid_t pid_ = -1;
    int control_ = -1; // the listener's standard input; closing it stops the listener
    int report_ = -1;  // the listener's standard output
    std::string skipReason_;
};

// A user id that no account on this machine uses, for listeners under another user.
constexpr uid_t foreignUserId = 54321;

} // namespace vellomark::agenthook::test
