#include "AgentMonitoring/Core/AgentBridgeProbe.h"
#include "AgentMonitoring/Core/AgentBridgeRuntime.h"
#include "AgentMonitoring/Core/AgentBridgeServer.h"

#include "AgentBridgeTestClient.h"
#include "FakeSteadyClock.h"
#include "UnixDomainSocketClient.h"
#include "VellomarkAgentHookMain.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include <csignal>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

using vellomark::AgentBridgeProbe;
using vellomark::AgentBridgeRuntime;
using vellomark::AgentBridgeServer;
using vellomark::AgentHookEnvelopeV1;
using namespace vellomark::test;
using namespace std::chrono_literals;

namespace {

constexpr uid_t kOtherUid = 65534; // "nobody"

mode_t permissionsOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return static_cast<mode_t>(-1);
    }
    return status.st_mode & 07777;
}

bool isSocketFile(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Leaves a socket file at `path` that nothing listens on, as a crashed run would.
void leaveStaleSocket(const QString& path)
{
    const auto address = AgentBridgeRuntime::socketAddress(QFile::encodeName(path));
    ASSERT_TRUE(address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&*address),
                     AgentBridgeRuntime::socketAddressLength(*address)),
              0);
    ::close(fd);
}

int errorCodeOfStart(AgentBridgeServer& server)
{
    try {
        server.start([](const AgentHookEnvelopeV1&) {});
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}

// A real server in a temporary parent folder, with a handler that records every
// envelope and the thread it arrived on.
class AgentBridgeServerTest : public ::testing::Test {
protected:
    explicit AgentBridgeServerTest(AgentBridgeServer::Timing timing = {})
        : server_(::getuid(), parent_.path(), std::move(timing))
    {
    }

    void startRecording()
    {
        server_.start([this](const AgentHookEnvelopeV1& envelope) {
            received_.push_back(envelope);
            onGuiThread_ = onGuiThread_ && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }

    // The sequence numbers of the titles received so far.
    std::vector<int> receivedSequences() const
    {
        std::vector<int> sequences;
        for (const auto& envelope : received_) {
            sequences.push_back(sequenceOfTitle(envelope.title.value_or(QString())));
        }
        return sequences;
    }

    // Sends the envelope numbered `sequence` and waits until it has been handed over;
    // everything sent earlier has been served by then.
    bool sendMarkerAndWait(int sequence)
    {
        if (!sendToAgentSocket(server_.socketPath(), sequencedEnvelopeMessage(sequence))) {
            return false;
        }
        return waitUntil([&] {
            return !received_.empty() &&
                   sequenceOfTitle(received_.back().title.value_or(QString())) == sequence;
        });
    }

    QTemporaryDir parent_;
    AgentBridgeServer server_;
    std::vector<AgentHookEnvelopeV1> received_;
    bool onGuiThread_ = true;
};

} // namespace

TEST_F(AgentBridgeServerTest, HandsAValidEnvelopeToTheGuiThread)
{
    startRecording();
    EXPECT_TRUE(server_.isListening());
    EXPECT_EQ(server_.socketPath(),
              parent_.path() + QStringLiteral("/com.zevk.Vellomark-%1/agent-hook-v1.sock").arg(::getuid()));
    EXPECT_EQ(permissionsOf(server_.directoryPath()), 0700u);
    EXPECT_EQ(permissionsOf(server_.socketPath()), 0600u);
    EXPECT_TRUE(AgentBridgeRuntime::endpointHasPrivateOwnership(::getuid(), parent_.path()));

    ASSERT_TRUE(sendMarkerAndWait(1));
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].sessionHash, testHash(1));
    EXPECT_TRUE(onGuiThread_);
}

TEST_F(AgentBridgeServerTest, DropsEverythingButValidEnvelopesAndKeepsServing)
{
    startRecording();
    QJsonObject wrongVersion = validEnvelopeObject();
    wrongVersion.insert(QStringLiteral("schemaVersion"), 2);
    QJsonObject padded = validEnvelopeObject();
    padded.insert(QStringLiteral("title"), QStringLiteral("#2"));
    const QByteArray header = compactJson(padded).chopped(1) + ",\"padding\":\"";
    const auto paddedTo = [&](qsizetype size) { // JSON text plus line feed of `size` bytes
        return header + QByteArray(size - header.size() - 3, 'x') + "\"}\n";
    };
    const QByteArray messages[] = {
        QByteArray(),                  // connects and closes (the bridge test)
        QByteArray("not json\n"),      // does not decode
        envelopeMessage(wrongVersion), // breaks a rule
        paddedTo(16385),               // 16384 bytes of JSON and the line feed
        QByteArray(100000, '{'),       // far too long; the server stops reading
        sequencedEnvelopeMessage(1),   // valid
        paddedTo(16384),               // the largest message that arrives
    };
    for (const QByteArray& message : messages) {
        ASSERT_TRUE(message.isEmpty()
                        ? AgentBridgeProbe::canConnect(server_.socketPath(), 250)
                        : sendToAgentSocket(server_.socketPath(), message) || message.size() > 16385);
    }
    ASSERT_TRUE(sendMarkerAndWait(3));
    EXPECT_EQ(receivedSequences(), (std::vector<int>{1, 2, 3}));
}

// A server of its own in a private folder, reading with the given time limits and clock,
// that records the titles' sequence numbers of the envelopes it hands over.
class TimedServer {
public:
    explicit TimedServer(AgentBridgeServer::Timing timing) : server_(::getuid(), parent_.path(), timing)
    {
        server_.start([this](const AgentHookEnvelopeV1& envelope) {
            received_.push_back(sequenceOfTitle(envelope.title.value_or(QString())));
        });
    }

    QString path() const { return server_.socketPath(); }
    // Has the server serve at its clock's present time; what it handed over by then is
    // received on return.
    void recheck()
    {
        server_.recheckDeadlines();
        QCoreApplication::sendPostedEvents();
    }
    const std::vector<int>& received() const { return received_; }
    bool hasReceived(int sequence) const
    {
        return std::find(received_.begin(), received_.end(), sequence) != received_.end();
    }
    std::vector<int> sortedReceived() const
    {
        std::vector<int> sorted = received_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

private:
    QTemporaryDir parent_;
    AgentBridgeServer server_;
    std::vector<int> received_;
};

const AgentBridgeServer::Timing kNeverTimesOut{std::chrono::hours(1), std::chrono::hours(1)};

// Whether the server has closed `connection`: a write then fails at once.
bool isClosedByServer(AgentBridgeTestConnection& connection)
{
    return !connection.write(QByteArray(" "));
}

// A local client of the same user that keeps 40 connections open and drips a byte into
// each every 200 ms holds up no one: the helper's own client, with its 250 ms, delivers
// every real event sent meanwhile. The dripping connections never time out here, so a
// server that read one connection at a time would never get past the first.
TEST(AgentBridgeServerConcurrencyTest, ADrippingClientHoldsUpNoRealEvent)
{
    TimedServer server(kNeverTimesOut);
    std::vector<AgentBridgeTestConnection> dripping(40);
    for (auto& connection : dripping) {
        ASSERT_TRUE(connection.connectTo(server.path()));
        ASSERT_TRUE(connection.write(QByteArray(" ")));
    }
    std::atomic<bool> drip{true};
    std::thread dripper([&] {
        while (drip.load()) {
            for (auto& connection : dripping) {
                connection.write(QByteArray(" "));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    const vellomark::agenthook::UnixDomainSocketClient helperClient(
        vellomark::agenthook::VellomarkAgentHookMain::sendTimeoutMilliseconds);
    for (int sequence = 1; sequence <= 10; ++sequence) {
        const QByteArray json =
            sequencedEnvelopeMessage(sequence).chopped(1); // the client adds the line feed
        helperClient.send(json.toStdString(), server.path().toStdString());
    }
    const bool allArrived = waitUntil([&] { return server.received().size() >= 10; });
    drip.store(false);
    dripper.join();
    ASSERT_TRUE(allArrived) << server.received().size();
    EXPECT_EQ(server.sortedReceived(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // Once they close, the dripping connections' blanks are dropped like any empty message.
    dripping.clear();
    ASSERT_TRUE(sendToAgentSocket(server.path(), sequencedEnvelopeMessage(11)));
    ASSERT_TRUE(waitUntil([&] { return server.hasReceived(11); }));
    EXPECT_EQ(server.received().size(), 11u);
}

// Each connection has its own read time-out: what arrived when the peer stops sending is
// its message, whatever the other connections do.
TEST(AgentBridgeServerConcurrencyTest, AConnectionThatFallsSilentIsReadToThatPoint)
{
    constexpr auto kReadTimeout = AgentBridgeServer::kReadTimeout;
    FakeSteadyClock clock;
    TimedServer server({kReadTimeout, std::chrono::hours(1), clock.reader()});
    // Sends nothing and never closes: nothing to hand over.
    AgentBridgeTestConnection silent(server.path());
    // Sends half an envelope, then waits: the half does not decode.
    AgentBridgeTestConnection half(server.path());
    ASSERT_TRUE(half.write(sequencedEnvelopeMessage(1).left(40)));
    server.recheck();
    // Later, sends a whole envelope and never closes: handed over once it falls silent.
    clock.advance(kReadTimeout / 2);
    AgentBridgeTestConnection open(server.path());
    ASSERT_TRUE(open.write(sequencedEnvelopeMessage(2)));
    server.recheck();
    // Served while the silent connections are still open.
    ASSERT_TRUE(sendToAgentSocket(server.path(), sequencedEnvelopeMessage(3)));
    ASSERT_TRUE(waitUntil([&] { return server.hasReceived(3); }));

    // The first two have waited their read time-out; the whole envelope not yet.
    clock.advance(kReadTimeout / 2);
    server.recheck();
    EXPECT_TRUE(isClosedByServer(silent));
    EXPECT_TRUE(isClosedByServer(half));
    EXPECT_EQ(server.received(), (std::vector<int>{3}));
    clock.advance(kReadTimeout / 2);
    server.recheck();
    EXPECT_TRUE(isClosedByServer(open));
    EXPECT_EQ(server.received(), (std::vector<int>{3, 2}));
}

// A connection's whole time is bounded too: a peer that keeps trickling bytes faster than
// the read time-out is cut off at its deadline, and what arrived by then is the message.
TEST(AgentBridgeServerConcurrencyTest, ATricklingConnectionIsCutOffAtItsDeadline)
{
    constexpr auto kDeadline = AgentBridgeServer::kConnectionDeadline;
    constexpr auto kStep = 200ms;
    static_assert(kStep < AgentBridgeServer::kReadTimeout);
    FakeSteadyClock clock;
    TimedServer server({AgentBridgeServer::kReadTimeout, kDeadline, clock.reader()});
    AgentBridgeTestConnection trickler(server.path());
    ASSERT_TRUE(trickler.write(sequencedEnvelopeMessage(1)));
    server.recheck(); // accepted: its time runs from here
    // A blank every step, up to just before the deadline: nothing is handed over, and the
    // connection stays open.
    for (std::chrono::milliseconds elapsed{0}; elapsed < kDeadline - 1ms;) {
        ASSERT_TRUE(trickler.write(QByteArray(" "))) << elapsed.count();
        const auto step = std::min<std::chrono::milliseconds>(kStep, kDeadline - 1ms - elapsed);
        clock.advance(step);
        elapsed += step;
        server.recheck();
        ASSERT_TRUE(server.received().empty()) << elapsed.count();
    }
    ASSERT_TRUE(trickler.write(QByteArray(" ")));
    // At the deadline it is handed over and cut off while the peer still sends.
    clock.advance(1ms);
    server.recheck();
    EXPECT_EQ(server.received(), (std::vector<int>{1}));
    EXPECT_TRUE(isClosedByServer(trickler));
}

// A server whose read limits never fall due while a test runs, for tests of what arrives
// rather than when: on a busy machine a client thread may wait longer than the real limits
// between connecting and writing.
class AgentBridgeServerWithoutLimitsTest : public AgentBridgeServerTest {
protected:
    AgentBridgeServerWithoutLimitsTest()
        : AgentBridgeServerTest({std::chrono::milliseconds(vellomark::test::kGenerousWaitMs),
                                 std::chrono::milliseconds(vellomark::test::kGenerousWaitMs)})
    {
    }
};

// Many clients at once, each connecting, writing and closing: every envelope arrives exactly
// once. When each client finishes before the next connects, they arrive in that order.
TEST_F(AgentBridgeServerWithoutLimitsTest, ServesManyConcurrentClients)
{
    startRecording();
    constexpr int kClients = 200;
    const auto runClients = [&](bool oneAfterAnother) {
        std::mutex turn;
        int nextSequence = 0;
        std::atomic<int> failures{0};
        std::latch go(kClients);
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&] {
                go.arrive_and_wait();
                AgentBridgeTestConnection connection;
                std::unique_lock lock(turn, std::defer_lock);
                if (oneAfterAnother) {
                    lock.lock();
                }
                const bool connected = connection.connectTo(server_.socketPath());
                if (!oneAfterAnother) {
                    lock.lock();
                }
                const int sequence = nextSequence++;
                if (!oneAfterAnother) {
                    lock.unlock();
                }
                if (!connected || !connection.write(sequencedEnvelopeMessage(sequence))) {
                    ++failures;
                }
                connection.close();
            });
        }
        for (auto& client : clients) {
            client.join();
        }
        return failures.load();
    };
    std::vector<int> expected(kClients);
    std::iota(expected.begin(), expected.end(), 0);

    ASSERT_EQ(runClients(false), 0);
    ASSERT_TRUE(waitUntil([&] { return received_.size() >= kClients; }, vellomark::test::kGenerousWaitMs))
        << received_.size();
    std::vector<int> unordered = receivedSequences();
    std::sort(unordered.begin(), unordered.end());
    EXPECT_EQ(unordered, expected);

    received_.clear();
    ASSERT_EQ(runClients(true), 0);
    ASSERT_TRUE(waitUntil([&] { return received_.size() >= kClients; }, vellomark::test::kGenerousWaitMs))
        << received_.size();
    EXPECT_EQ(receivedSequences(), expected);
}

// A signal that interrupts the server while it waits for the rest of a message does not
// cost the envelope.
TEST_F(AgentBridgeServerTest, RetriesReadsInterruptedBySignals)
{
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: waits and reads fail with EINTR
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    startRecording();

    // The server's thread, found by its name.
    pid_t serverThread = 0;
    ASSERT_TRUE(waitUntil([&] {
        QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "agent-bridge") {
                serverThread = task.toInt();
            }
        }
        return serverThread != 0;
    }));

    AgentBridgeTestConnection connection(server_.socketPath());
    const QByteArray message = sequencedEnvelopeMessage(1);
    ASSERT_TRUE(connection.write(message.left(20)));
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::syscall(SYS_tgkill, ::getpid(), serverThread, SIGUSR1);
    }
    ASSERT_TRUE(connection.write(message.mid(20)));
    connection.close();
    EXPECT_TRUE(waitUntil([&] { return received_.size() == 1; }));
    server_.stop();
    ::sigaction(SIGUSR1, &previous, nullptr);
}

// A peer running under another user id is refused even when it can reach the socket.
TEST_F(AgentBridgeServerTest, RefusesPeersOfAnotherUser)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a client under another user id (setpriv)";
    }
    startRecording();
    // Open the way to the socket, so that only the peer check stands between the other
    // user and the server.
    for (const QString& path : {parent_.path(), server_.directoryPath()}) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0711), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(server_.socketPath()).constData(), 0666), 0);

    QProcess client;
    client.start(QStringLiteral("setpriv"),
                 {QStringLiteral("--reuid=%1").arg(kOtherUid), QStringLiteral("--regid=%1").arg(kOtherUid),
                  QStringLiteral("--clear-groups"), QStringLiteral(AGENT_BRIDGE_TEST_CLIENT_PATH),
                  server_.socketPath()});
    ASSERT_TRUE(client.waitForStarted());
    client.write(sequencedEnvelopeMessage(1));
    client.closeWriteChannel();
    ASSERT_TRUE(client.waitForFinished());
    // It connects; whether its write completes depends on how soon the server closes on it.
    ASSERT_EQ(client.exitStatus(), QProcess::NormalExit);
    ASSERT_TRUE(client.exitCode() == 0 || client.exitCode() == 10)
        << "the other user's client did not connect (exit " << client.exitCode()
        << "): " << client.readAllStandardError().toStdString();

    ASSERT_TRUE(sendMarkerAndWait(2));
    EXPECT_EQ(receivedSequences(), (std::vector<int>{2}));
}

TEST_F(AgentBridgeServerTest, StartAgainOnlyReplacesTheHandlerAndStopRemovesTheSocket)
{
    std::vector<int> first;
    std::vector<int> second;
    const auto recordInto = [](std::vector<int>& into) {
        return [&into](const AgentHookEnvelopeV1& envelope) {
            into.push_back(sequenceOfTitle(envelope.title.value_or(QString())));
        };
    };
    server_.start(recordInto(first));
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(server_.socketPath()).constData(), &before), 0);
    server_.start(recordInto(second));
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(server_.socketPath()).constData(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino); // the same listener and socket

    ASSERT_TRUE(sendToAgentSocket(server_.socketPath(), sequencedEnvelopeMessage(1)));
    ASSERT_TRUE(waitUntil([&] { return !second.empty(); }));
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, (std::vector<int>{1}));

    server_.stop();
    EXPECT_FALSE(server_.isListening());
    EXPECT_FALSE(QFile::exists(server_.socketPath()));
    EXPECT_TRUE(QFileInfo(server_.directoryPath()).isDir());
    EXPECT_FALSE(AgentBridgeProbe::canConnect(server_.socketPath(), 250));
    server_.stop(); // harmless

    // Started again, it listens afresh.
    server_.start(recordInto(first));
    ASSERT_TRUE(sendToAgentSocket(server_.socketPath(), sequencedEnvelopeMessage(2)));
    EXPECT_TRUE(waitUntil([&] { return !first.empty(); }));
}

// An envelope that has been read but not yet handed over when the server stops is
// dropped, not given to a later handler.
TEST_F(AgentBridgeServerTest, DropsEnvelopesPendingAtStop)
{
    std::vector<int> early;
    server_.start(
        [&](const AgentHookEnvelopeV1& envelope) { early.push_back(sequenceOfTitle(*envelope.title)); });
    // The server thread serves it (and closes the connection) while the GUI event loop,
    // which would hand it over, does not run.
    AgentBridgeTestConnection connection(server_.socketPath());
    ASSERT_TRUE(connection.write(sequencedEnvelopeMessage(1)));
    ASSERT_TRUE(connection.finishAndAwaitServerClose(kGenerousWaitMs));
    server_.stop();
    std::vector<int> late;
    server_.start(
        [&](const AgentHookEnvelopeV1& envelope) { late.push_back(sequenceOfTitle(*envelope.title)); });
    ASSERT_TRUE(sendToAgentSocket(server_.socketPath(), sequencedEnvelopeMessage(2)));
    ASSERT_TRUE(waitUntil([&] { return !late.empty(); }));
    EXPECT_TRUE(early.empty());
    EXPECT_EQ(late, (std::vector<int>{2}));
}

// A second application instance finds the first one answering on the socket: it fails
// with EADDRINUSE and leaves the live socket alone, also when it stops or goes away.
TEST_F(AgentBridgeServerTest, ASecondInstanceLeavesALiveSocketAlone)
{
    startRecording();
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(server_.socketPath()).constData(), &before), 0);
    {
        AgentBridgeServer second(::getuid(), parent_.path());
        MemoryLogSink log;
        EXPECT_EQ(errorCodeOfStart(second), EADDRINUSE);
        EXPECT_FALSE(second.isListening());
        ASSERT_TRUE(second.lastStartFailure());
        EXPECT_EQ(second.lastStartFailure()->errorCode, EADDRINUSE);
        EXPECT_EQ(second.lastStartFailure()->ownerUid, ::getuid());
        EXPECT_TRUE(log.contains(QStringLiteral("event=agent_bridge_socket_refused")));
        second.stop();
    } // and the second instance goes away
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(server_.socketPath()).constData(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_TRUE(sendMarkerAndWait(1));
    EXPECT_EQ(server_.lastStartFailure(), std::nullopt);
}

// A server that never listened removes nothing when it stops or goes away, and a server
// removes only the socket file it bound: not one that another server put in its place.
TEST_F(AgentBridgeServerTest, StopRemovesOnlyTheSocketFileItBound)
{
    startRecording();
    {
        AgentBridgeServer neverStarted(::getuid(), parent_.path());
        neverStarted.stop();
    }
    ASSERT_TRUE(sendMarkerAndWait(1));

    // The socket file is taken away under the running server and another one listens there.
    ASSERT_EQ(::unlink(QFile::encodeName(server_.socketPath()).constData()), 0);
    AgentBridgeServer second(::getuid(), parent_.path());
    std::vector<int> secondReceived;
    second.start([&](const AgentHookEnvelopeV1& envelope) {
        secondReceived.push_back(sequenceOfTitle(*envelope.title));
    });
    server_.stop();
    EXPECT_TRUE(isSocketFile(second.socketPath()));
    ASSERT_TRUE(sendToAgentSocket(second.socketPath(), sequencedEnvelopeMessage(2)));
    EXPECT_TRUE(waitUntil([&] { return secondReceived == std::vector<int>{2}; }));

    second.stop();
    EXPECT_FALSE(QFileInfo::exists(second.socketPath()));
}

TEST_F(AgentBridgeServerTest, PreparesTheDirectoryAndReplacesAStaleSocket)
{
    // The user's own directory with too open a mode is tightened and used.
    ASSERT_TRUE(QDir().mkdir(server_.directoryPath()));
    ASSERT_EQ(::chmod(QFile::encodeName(server_.directoryPath()).constData(), 0755), 0);
    leaveStaleSocket(server_.socketPath());
    ASSERT_FALSE(AgentBridgeProbe::canConnect(server_.socketPath(), 250));

    startRecording();
    EXPECT_EQ(permissionsOf(server_.directoryPath()), 0700u);
    EXPECT_TRUE(AgentBridgeProbe::canConnect(server_.socketPath(), 250));
    EXPECT_TRUE(sendMarkerAndWait(1));
}

// A socket directory or socket path that is a link or belongs to someone else is refused
// with EPERM; nothing is followed, changed or left listening.
TEST_F(AgentBridgeServerTest, RefusesForeignOrLinkedEndpoints)
{
    const QString directory = server_.directoryPath();
    const QString socket = server_.socketPath();
    const QString elsewhere = parent_.path() + QStringLiteral("/elsewhere");
    const bool root = ::geteuid() == 0;
    const uid_t self = ::getuid();
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<void()> arrange;
        QString untouched; // a path whose mode must stay as arranged
        mode_t untouchedMode;
        uid_t owner; // the owner reported for the refused file
    };
    const Case cases[] = {
        {"directory is a link to a private directory", false,
         [&] {
             QDir().mkdir(elsewhere);
             ::chmod(QFile::encodeName(elsewhere).constData(), 0755);
             QFile::link(elsewhere, directory);
         },
         elsewhere, 0755, self},
        {"directory is a dangling link", false,
         [&] { QFile::link(elsewhere + QStringLiteral("/none"), directory); }, QString(), 0, self},
        {"directory is a file", false,
         [&] {
             QFile file(directory);
             file.open(QIODevice::WriteOnly);
         },
         QString(), 0, self},
        {"directory belongs to another user", true,
         [&] {
             QDir().mkdir(directory);
             ::chmod(QFile::encodeName(directory).constData(), 0755);
             ::chown(QFile::encodeName(directory).constData(), kOtherUid, kOtherUid);
         },
         directory, 0755, kOtherUid},
        {"socket path is a link", false,
         [&] {
             QDir().mkdir(directory);
             QFile target(elsewhere);
             target.open(QIODevice::WriteOnly);
             target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
             QFile::link(elsewhere, socket);
         },
         elsewhere, 0640, self},
        {"socket path belongs to another user", true,
         [&] {
             QDir().mkdir(directory);
             leaveStaleSocket(socket);
             ::lchown(QFile::encodeName(socket).constData(), kOtherUid, kOtherUid);
         },
         QString(), 0, kOtherUid},
    };
    for (const Case& test : cases) {
        if (test.needsRoot && !root) {
            std::printf("skipped \"%s\": needs root to give files to another user\n", test.name);
            continue;
        }
        QDir(directory).removeRecursively();
        QFile::remove(directory);
        QDir(elsewhere).removeRecursively();
        QFile::remove(elsewhere);
        test.arrange();
        MemoryLogSink log;
        EXPECT_EQ(errorCodeOfStart(server_), EPERM) << test.name;
        EXPECT_FALSE(server_.isListening()) << test.name;
        // Refused, logged and kept for the integration health, with the owner found.
        ASSERT_TRUE(server_.lastStartFailure()) << test.name;
        EXPECT_EQ(server_.lastStartFailure()->errorCode, EPERM) << test.name;
        EXPECT_EQ(server_.lastStartFailure()->ownerUid, test.owner) << test.name;
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                                   "event=agent_bridge_socket_refused metadata_keys=errno,owner_uid")})
            << test.name;
        EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/agent-hook-v1.sock"))) << test.name;
        if (!test.untouched.isEmpty()) {
            EXPECT_EQ(permissionsOf(test.untouched), test.untouchedMode) << test.name;
        }
    }
}

TEST_F(AgentBridgeServerTest, RefusesASocketPathLongerThan103Bytes)
{
    // Parent folders that bring the socket path to exactly 103 and to 104 bytes.
    const QString fixed = QStringLiteral("/com.zevk.Vellomark-%1/agent-hook-v1.sock").arg(::getuid());
    for (const int length : {103, 104}) {
        const qsizetype fill = length - parent_.path().size() - fixed.size() - 1;
        ASSERT_GT(fill, 0);
        const QString parent = parent_.path() + QLatin1Char('/') + QString(fill, QLatin1Char('p'));
        ASSERT_TRUE(QDir().mkpath(parent));
        AgentBridgeServer server(::getuid(), parent);
        ASSERT_EQ(AgentBridgeRuntime::nativePath(server.socketPath()).size(), length);
        MemoryLogSink log;
        const int error = errorCodeOfStart(server);
        if (length == 103) {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(server.lastStartFailure(), std::nullopt);
            EXPECT_TRUE(log.lines().isEmpty());
            EXPECT_TRUE(AgentBridgeProbe::canConnect(server.socketPath(), 250));
        } else {
            EXPECT_EQ(error, ENAMETOOLONG);
            ASSERT_TRUE(server.lastStartFailure());
            EXPECT_EQ(server.lastStartFailure()->errorCode, ENAMETOOLONG);
            EXPECT_EQ(server.lastStartFailure()->ownerUid, std::nullopt);
            EXPECT_FALSE(server.isListening());
            EXPECT_FALSE(QFileInfo::exists(server.socketPath()));
            EXPECT_FALSE(AgentBridgeProbe::canConnect(server.socketPath(), 250));
            EXPECT_EQ(log.lines(),
                      QStringList{QStringLiteral("event=agent_bridge_socket_refused metadata_keys=errno")});
        }
    }
}

TEST_F(AgentBridgeServerTest, ChecksPrivateOwnershipOfTheEndpoint)
{
    const uid_t uid = ::getuid();
    EXPECT_FALSE(AgentBridgeRuntime::endpointHasPrivateOwnership(uid, parent_.path())); // nothing there
    startRecording();
    EXPECT_TRUE(AgentBridgeRuntime::endpointHasPrivateOwnership(uid, parent_.path()));
    EXPECT_FALSE(AgentBridgeRuntime::endpointHasPrivateOwnership(uid + 1, parent_.path()));

    const QByteArray directory = QFile::encodeName(server_.directoryPath());
    const QByteArray socket = QFile::encodeName(server_.socketPath());
    ASSERT_EQ(::chmod(socket.constData(), 0660), 0);
    EXPECT_FALSE(AgentBridgeRuntime::endpointHasPrivateOwnership(uid, parent_.path()));
    ASSERT_EQ(::chmod(socket.constData(), 0600), 0);
    ASSERT_EQ(::chmod(directory.constData(), 0710), 0);
    EXPECT_FALSE(AgentBridgeRuntime::endpointHasPrivateOwnership(uid, parent_.path()));
    ASSERT_EQ(::chmod(directory.constData(), 0700), 0);
    EXPECT_TRUE(AgentBridgeRuntime::endpointHasPrivateOwnership(uid, parent_.path()));
}

TEST_F(AgentBridgeServerTest, ProbeConnectsOnlyToALiveListener)
{
    const QString path = server_.socketPath();
    EXPECT_FALSE(AgentBridgeProbe::canConnect(path, 250)); // no socket file
    startRecording();
    EXPECT_TRUE(AgentBridgeProbe::canConnect(path, 250));
    EXPECT_TRUE(AgentBridgeProbe::canConnect(path, 0)); // still polls for 1 ms when needed
    EXPECT_FALSE(AgentBridgeProbe::canConnect(QStringLiteral("relative/agent-hook-v1.sock"), 250));
    EXPECT_FALSE(AgentBridgeProbe::canConnect(QLatin1Char('/') + QString(103, QLatin1Char('x')), 250));
    // The probe's empty connections reach the handler as nothing.
    EXPECT_TRUE(sendMarkerAndWait(1));
    EXPECT_EQ(received_.size(), 1u);
}

TEST(AgentBridgeRuntimeTest, BuildsTheRealPathFromTheUserId)
{
    EXPECT_EQ(AgentBridgeRuntime::directoryPath(501), QStringLiteral("/tmp/com.zevk.Vellomark-501"));
    EXPECT_EQ(AgentBridgeRuntime::socketPath(501),
              QStringLiteral("/tmp/com.zevk.Vellomark-501/agent-hook-v1.sock"));
    AgentBridgeServer server;
    EXPECT_EQ(server.uid(), ::getuid());
    EXPECT_EQ(server.socketPath(), AgentBridgeRuntime::socketPath(::getuid()));
    EXPECT_FALSE(server.isListening());
}
