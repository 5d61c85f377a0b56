#include "HookTestSupport.h"
#include "UnixDomainSocketClient.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vellomark::agenthook;
using namespace vellomark::agenthook::test;

namespace {

// A short private directory under /tmp, so socket paths stay well below the address limit.
class SocketDirectory {
public:
    SocketDirectory()
    {
        char pattern[] = "/tmp/vmhook-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) {
            path_ = pattern;
        }
    }
    ~SocketDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    // A path of exactly `length` bytes inside the directory.
    std::string pathOfLength(std::size_t length) const
    {
        const std::string prefix = path_ + "/s";
        return prefix + std::string(length - prefix.size(), 'x');
    }

private:
    std::string path_;
};

// What a listener that has not accepted yet will get from its next connection, if any.
// A connection the client made is already queued when send() returns.
std::optional<std::string> pendingMessage(int listening)
{
    pollfd waiting{listening, POLLIN, 0};
    if (::poll(&waiting, 1, 0) != 1) {
        return std::nullopt;
    }
    const int connection = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
        return std::nullopt;
    }
    std::string bytes = readToEnd(connection);
    ::close(connection);
    return bytes;
}

// Restores the default action of SIGPIPE for one scope, so a write that raised it would
// end the test process.
class DefaultBrokenPipeAction {
public:
    DefaultBrokenPipeAction() { previous_ = std::signal(SIGPIPE, SIG_DFL); }
    ~DefaultBrokenPipeAction() { std::signal(SIGPIPE, previous_); }

private:
    void (*previous_)(int) = nullptr;
};

// A generous deadline: the cases below must return long before it, not wait for it.
constexpr std::int32_t longTimeout = 60'000;

class UnixDomainSocketClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(directory.path().empty()); }

    SocketDirectory directory;
};

} // namespace

TEST_F(UnixDomainSocketClientTest, WritesTheDataAndOneLineFeed)
{
    const std::string path = directory.path() + "/agent-hook-v1.sock";
    const int listening = listenUnixSocket(path);
    ASSERT_GE(listening, 0);
    UnixDomainSocketClient(250).send(R"({"schemaVersion":1})", path);
    EXPECT_EQ(pendingMessage(listening), "{\"schemaVersion\":1}\n");
    // One connection per send.
    EXPECT_EQ(pendingMessage(listening), std::nullopt);
    ::close(listening);
}

TEST_F(UnixDomainSocketClientTest, LimitsOfPathAndPayload)
{
    struct Case {
        std::size_t pathLength;
        std::size_t dataLength;
        bool delivered;
    };
    const Case cases[] = {
        {103, 10, true}, {104, 10, false}, {40, 16384, true}, {40, 16385, false}, {40, 0, true},
    };
    for (const auto& c : cases) {
        const std::string path = directory.pathOfLength(c.pathLength);
        const int listening = listenUnixSocket(path);
        ASSERT_GE(listening, 0) << path;
        const std::string data(c.dataLength, 'd');
        UnixDomainSocketClient(250).send(data, path);
        const auto message = pendingMessage(listening);
        if (c.delivered) {
            EXPECT_EQ(message, data + "\n") << c.pathLength << "/" << c.dataLength;
        } else {
            EXPECT_EQ(message, std::nullopt) << c.pathLength << "/" << c.dataLength;
        }
        ::close(listening);
        ::unlink(path.c_str());
    }
}

TEST_F(UnixDomainSocketClientTest, GivesUpAtOnceWithoutAListener)
{
    const std::string missing = directory.path() + "/missing.sock";
    const std::string stale = directory.path() + "/stale.sock";
    const int bound = bindUnixSocket(stale); // a socket file nobody listens on
    ASSERT_GE(bound, 0);
    const std::string notASocket = directory.path() + "/plain-file";
    ::close(::open(notASocket.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));

    const UnixDomainSocketClient client(longTimeout);
    for (const auto& path : {missing, stale, notASocket, directory.path(), std::string("relative.sock")}) {
        const auto started = std::chrono::steady_clock::now();
        client.send("{}", path);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << path;
    }
    ::close(bound);
}

TEST_F(UnixDomainSocketClientTest, NoPathNeverReachesAnAbstractSocket)
{
    // An all-zero address names an abstract socket on Linux; an empty path must not reach it.
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    ASSERT_EQ(::listen(listening, 4), 0);
    UnixDomainSocketClient(250).send("{}", "");
    UnixDomainSocketClient(250).send("{}", std::string_view("\0x", 2));
    EXPECT_EQ(pendingMessage(listening), std::nullopt);
    ::close(listening);
}

TEST_F(UnixDomainSocketClientTest, ZeroTimeOutStillDeliversWhenConnectingIsImmediate)
{
    const std::string path = directory.path() + "/s.sock";
    const int listening = listenUnixSocket(path);
    ASSERT_GE(listening, 0);
    UnixDomainSocketClient(0).send("{\"a\":1}", path);
    EXPECT_EQ(pendingMessage(listening), "{\"a\":1}\n");
    // A negative time-out counts as none at all.
    EXPECT_EQ(UnixDomainSocketClient(-5).timeoutMilliseconds, 0);
    UnixDomainSocketClient(-5).send("{}", path);
    EXPECT_EQ(pendingMessage(listening), "{}\n");
    ::close(listening);
}

TEST_F(UnixDomainSocketClientTest, ListenersThatDoNotReadOrCloseEarlyNeverStopTheSender)
{
    const std::string path = directory.path() + "/s.sock";
    const int listening = listenUnixSocket(path);
    ASSERT_GE(listening, 0);
    // The largest envelope fits the socket buffer: the send completes while the listener
    // has read nothing, and returns without waiting for its deadline.
    const std::string largest(16384, 'h');
    const auto started = std::chrono::steady_clock::now();
    UnixDomainSocketClient(longTimeout).send(largest, path);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(pendingMessage(listening), largest + "\n");
    ::close(listening);
    ::unlink(path.c_str());

    // A peer that closes first turns the write into an error, never into SIGPIPE: with the
    // default action restored, a signal would end this test process.
    DefaultBrokenPipeAction defaultAction;
    HookListener closing(listenUnixSocket(path), HookListener::Mode::closeAtOnce);
    for (int attempt = 0; attempt < 100; ++attempt) {
        UnixDomainSocketClient(250).send(largest, path);
    }
    EXPECT_EQ(closing.messages().size(), 0u);
}

TEST_F(UnixDomainSocketClientTest, AFullBacklogIsWaitedOutWithinTheDeadline)
{
    const std::string path = directory.path() + "/busy.sock";
    const int listening = listenUnixSocket(path);
    ASSERT_GE(listening, 0);
    ASSERT_EQ(::listen(listening, 0), 0);
    // Fill the backlog with connections nobody has accepted yet.
    std::vector<int> queued;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        if (::connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            ::close(filler);
            break;
        }
        queued.push_back(filler);
    }
    ASSERT_FALSE(queued.empty());

    // The listener catches up a little later; the sender keeps trying meanwhile.
    std::thread server([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        for (std::size_t index = 0; index < queued.size(); ++index) {
            const int connection = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                ::close(connection);
            }
        }
    });
    UnixDomainSocketClient(longTimeout).send("late but delivered", path);
    server.join();
    std::optional<std::string> message;
    for (int attempt = 0; attempt < 100 && !message; ++attempt) {
        message = pendingMessage(listening);
        if (!message) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_EQ(message, "late but delivered\n");
    for (const int filler : queued) {
        ::close(filler);
    }
    ::close(listening);
}

TEST_F(UnixDomainSocketClientTest, ListenerUnderAnotherUserReceivesNothing)
{
    if (!canActAsOtherUsers()) {
        GTEST_SKIP() << "a listener under another user id needs root";
    }
    const std::string path = directory.path() + "/s.sock";
    const int listening = listenUnixSocket(path, foreignUserId);
    ASSERT_GE(listening, 0);
    // The socket file is this user's; only the listening process runs under another user id.
    ASSERT_EQ(::lchown(path.c_str(), ::getuid(), ::getgid()), 0);
    UnixDomainSocketClient(250).send("{\"secret\":1}", path);
    // The client connected, found the peer under another user id and left without writing.
    EXPECT_EQ(pendingMessage(listening), "");
    ::close(listening);
}

// Anyone may make the socket folder under /tmp first. A folder or socket entry that is not
// this user's alone, or a symbolic link, may lead to a listener of someone else or to
// another socket of this user: the client does not even connect.
TEST_F(UnixDomainSocketClientTest, ConnectsOnlyToAnEndpointPrivateToTheUser)
{
    const std::string base = directory.path();
    struct Case {
        const char* name;
        bool needsRoot;
        mode_t folderMode;
        bool folderIsLink;
        bool socketIsLink;
        std::optional<uid_t> folderOwner;
        std::optional<uid_t> socketOwner;
        bool delivered;
    };
    const Case cases[] = {
        {"private folder and socket", false, 0700, false, false, std::nullopt, std::nullopt, true},
        {"folder open to the group", false, 0750, false, false, std::nullopt, std::nullopt, false},
        {"folder writable by others", false, 0703, false, false, std::nullopt, std::nullopt, false},
        {"folder is a link to a private folder", false, 0700, true, false, std::nullopt, std::nullopt, false},
        {"socket entry is a link to this user's socket", false, 0700, false, true, std::nullopt, std::nullopt,
         false},
        {"folder of another user", true, 0700, false, false, foreignUserId, std::nullopt, false},
        {"socket of another user", true, 0700, false, false, std::nullopt, foreignUserId, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !canActAsOtherUsers()) {
            continue;
        }
        const std::string folder = base + "/f" + std::to_string(index);
        const std::string real = c.folderIsLink ? base + "/r" + std::to_string(index) : folder;
        ++index;
        ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
        const std::string target = real + (c.socketIsLink ? "/real.sock" : "/s.sock");
        const int listening = listenUnixSocket(target);
        ASSERT_GE(listening, 0);
        if (c.folderIsLink) {
            ASSERT_EQ(::symlink(real.c_str(), folder.c_str()), 0);
        }
        if (c.socketIsLink) {
            ASSERT_EQ(::symlink(target.c_str(), (folder + "/s.sock").c_str()), 0);
        }
        if (c.socketOwner) {
            ASSERT_EQ(::lchown(target.c_str(), *c.socketOwner, *c.socketOwner), 0);
        }
        if (c.folderOwner) {
            ASSERT_EQ(::chown(real.c_str(), *c.folderOwner, *c.folderOwner), 0);
        }
        ASSERT_EQ(::chmod(real.c_str(), c.folderMode), 0);
        const std::string path = folder + "/s.sock";
        EXPECT_EQ(UnixDomainSocketClient::endpointIsPrivate(path, ::getuid()), c.delivered);

        UnixDomainSocketClient(250).send("{}", path);
        // Nothing connected at all: a listener of another user cannot even time the client.
        EXPECT_EQ(pendingMessage(listening), c.delivered ? std::optional<std::string>("{}\n") : std::nullopt);
        ::close(listening);
    }
    EXPECT_FALSE(UnixDomainSocketClient::endpointIsPrivate("relative.sock", ::getuid()));
    EXPECT_FALSE(UnixDomainSocketClient::endpointIsPrivate("/", ::getuid()));
}

TEST(UnixDomainSocketClientWaitTest, WaitsOnlyUntilTheDeadline)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
    const auto now = UnixDomainSocketClient::monotonicNanoseconds;
    EXPECT_TRUE(UnixDomainSocketClient::waitUntilWritable(pair[0], now() + 1'000'000'000));
    EXPECT_FALSE(UnixDomainSocketClient::waitUntilWritable(pair[0], now() - 1));

    // Fill the send buffer so the socket stays unwritable.
    const int small = 4096;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const std::string chunk(4096, 'f');
    while (::send(pair[0], chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
    const auto started = now();
    EXPECT_FALSE(UnixDomainSocketClient::waitUntilWritable(pair[0], started + 20'000'000));
    EXPECT_GE(now() - started, 20'000'000);
    ::close(pair[0]);
    ::close(pair[1]);
}
