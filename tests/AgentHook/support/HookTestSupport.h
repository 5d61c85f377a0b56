#pragma once

// Test support for the hook helper: listeners on Unix sockets, a private socket path for
// the length of a test, and a process runner. Free of Qt, so the benchmark can use it as
// well.
//
// The helper builds its socket path from its real user id. As root, tests run the helper
// under a user id of their own (`hookTestUserId()`), so that the checks of the peer's user
// id meet a real difference.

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

// Whether the tests may run processes and listeners under other user ids.
bool canActAsOtherUsers();

// The user id the helper runs under in tests: a dedicated id as root, else the real one.
uid_t hookTestUserId();

// A second user id that no account on this machine uses.
constexpr uid_t foreignUserId = 54321;

// Creates an AF_UNIX stream socket bound to `path`, not yet listening; -1 on failure.
int bindUnixSocket(const std::string& path);

// Creates a listening AF_UNIX stream socket at `path`; -1 on failure. With `owner` (root
// only), the socket file belongs to that user and the listening end carries that user's
// credentials, as if that user's process had called listen().
int listenUnixSocket(const std::string& path, std::optional<uid_t> owner = std::nullopt);

// Reads `descriptor` until end of stream (or until `limit` bytes) and returns the bytes.
std::string readToEnd(int descriptor, std::size_t limit = 1 << 20);

// A listener on its own thread that accepts connections and keeps what each one sent.
class HookListener {
public:
    enum class Mode {
        readToEnd,   // read every connection until the peer closes it
        closeAtOnce, // accept and close before reading anything
    };

    // Serves an already listening socket, which the listener then owns.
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

// A private place for the agent socket of `uid`, for the lifetime of the object: a fresh
// folder under /tmp holding the socket folder "com.zevk.Vellomark-<uid>" (both owned by
// `uid`, mode 0700), and VELLOMARK_AGENT_SOCKET_PARENT pointing at it, so that the helper
// and the application started meanwhile meet there instead of at the machine's shared
// per-user path, whatever else runs on the machine. Afterwards the folder is removed and
// the variable restored.
class PrivateSocketPath {
public:
    static constexpr const char* parentVariable = "VELLOMARK_AGENT_SOCKET_PARENT";

    explicit PrivateSocketPath(uid_t uid);
    ~PrivateSocketPath();
    PrivateSocketPath(const PrivateSocketPath&) = delete;
    PrivateSocketPath& operator=(const PrivateSocketPath&) = delete;

    // Empty when the folder is in place; otherwise why it could not be made.
    const std::string& refusal() const { return refusal_; }
    // The socket's path, "<parent>/com.zevk.Vellomark-<uid>/agent-hook-v1.sock".
    const std::string& path() const { return path_; }
    // The folder that VELLOMARK_AGENT_SOCKET_PARENT names.
    const std::string& parent() const { return parent_; }

private:
    std::string parent_;
    std::string directory_;
    std::string path_;
    std::string refusal_;
    std::optional<std::string> previousParent_;
    bool exported_ = false;
};

// Starts `arguments` (the program path first) with the given standard descriptors, the
// default action for SIGPIPE and no blocked signals; under `uid` when given (root only).
// Returns the process id, or -1.
pid_t startProcess(const std::vector<std::string>& arguments, int input, int output, int error,
                   std::optional<uid_t> uid = std::nullopt);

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
    std::optional<uid_t> uid;
    std::chrono::milliseconds timeout = std::chrono::seconds(20);
};

// Runs `arguments` (the program path first) to its end and collects its output.
ProcessResult runProcess(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

} // namespace vellomark::agenthook::test
