#include "AgentMonitoring/Core/AgentBridgeServer.h"

#include "AgentMonitoring/Core/AgentBridgeEnvelopeValidator.h"
#include "AgentMonitoring/Core/AgentBridgeRuntime.h"
#include "Platform/AppPaths.h"

#include <QByteArray>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellomark {

namespace {

using TimePoint = std::chrono::steady_clock::time_point;
using std::chrono::milliseconds;

// How long to back off when the process is out of descriptors or memory, so that a
// listener that stays readable does not spin.
constexpr milliseconds kResourceBackoff{100};

// A failed start step, with the owner of the file that was refused when one was examined.
class StartError : public std::system_error {
public:
    StartError(int error, const char* what, std::optional<uid_t> owner)
        : std::system_error(error > 0 ? error : EIO, std::generic_category(), what), owner_(owner)
    {
    }
    std::optional<uid_t> owner() const { return owner_; }

private:
    std::optional<uid_t> owner_;
};

[[noreturn]] void throwError(int error, const char* what, std::optional<uid_t> owner = std::nullopt)
{
    throw StartError(error, what, owner);
}

// Closes its descriptor when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

bool isSameFile(const struct stat& status, dev_t device, ino_t inode)
{
    return status.st_dev == device && status.st_ino == inode;
}

// The owner of `path`, examined without following a link; nothing when it cannot be examined.
std::optional<uid_t> ownerOf(const char* path)
{
    struct stat status {};
    if (::lstat(path, &status) != 0) {
        return std::nullopt;
    }
    return status.st_uid;
}

// Opens the socket directory, creating it (mode 0700, parents not created) when missing.
// A symbolic link, anything but a directory, or a directory of another user is refused
// with EPERM and neither followed nor changed; the user's own directory gets mode 0700.
FileDescriptor preparePrivateDirectory(const QByteArray& path, uid_t uid)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0) {
        if (errno != ENOENT) {
            throwError(errno, "examine socket directory");
        }
        if (::mkdir(path.constData(), AgentBridgeRuntime::kDirectoryMode) != 0 && errno != EEXIST) {
            throwError(errno, "create socket directory");
        }
    }
    // Opening without following links pins the directory that is checked and changed.
    FileDescriptor directory(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.get() < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
            throwError(EPERM, "socket directory is not a directory", ownerOf(path.constData()));
        }
        throwError(errno, "open socket directory");
    }
    if (::fstat(directory.get(), &status) != 0) {
        throwError(errno, "examine socket directory");
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != uid) {
        throwError(EPERM, "socket directory belongs to another user", status.st_uid);
    }
    if ((status.st_mode & 07777) != AgentBridgeRuntime::kDirectoryMode &&
        ::fchmod(directory.get(), AgentBridgeRuntime::kDirectoryMode) != 0) {
        throwError(errno, "restrict socket directory", status.st_uid);
    }
    return directory;
}

// Holds an exclusive lock on the socket directory, so that two instances never examine,
// remove or bind the socket file at the same time.
class DirectoryLock {
public:
    explicit DirectoryLock(int directory) : directory_(directory)
    {
        while (::flock(directory_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                throwError(errno, "lock socket directory");
            }
        }
    }
    ~DirectoryLock() { ::flock(directory_, LOCK_UN); }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int directory_;
};

// Whether a listener answers on `path`: a connection completes or waits in its backlog.
// Nothing listening (a stale socket file) gives false; the probe sends nothing, which a
// server ignores.
bool listenerAnswers(const QByteArray& path, uid_t owner)
{
    const auto address = AgentBridgeRuntime::socketAddress(path);
    const FileDescriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!address || probe.get() < 0) {
        throwError(address ? errno : ENAMETOOLONG, "probe socket", owner);
    }
    int result;
    do {
        result = ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&*address),
                           AgentBridgeRuntime::socketAddressLength(*address));
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno == EAGAIN || errno == EINPROGRESS) {
        return true;
    }
    if (errno == ECONNREFUSED || errno == ENOENT) {
        return false;
    }
    throwError(errno, "probe socket", owner);
}

// Makes room at the socket path: what an earlier run left there is removed, a directory
// only when empty. A symbolic link or an entry of another user is refused with EPERM; a
// socket on which a listener answers is refused with EADDRINUSE and left alone.
void removeStaleEntry(int directory, const QByteArray& socketPath, uid_t uid)
{
    const char* name = AgentBridgeRuntime::kSocketFileName;
    struct stat status {};
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throwError(errno, "examine socket path");
    }
    if (S_ISLNK(status.st_mode) || status.st_uid != uid) {
        throwError(EPERM, "socket path belongs to another user", status.st_uid);
    }
    if (S_ISSOCK(status.st_mode) && listenerAnswers(socketPath, status.st_uid)) {
        throwError(EADDRINUSE, "another instance serves the socket", status.st_uid);
    }
    if (::unlinkat(directory, name, S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
        throwError(errno, "remove stale socket", status.st_uid);
    }
}

// Binds `fd` to the socket path inside the checked directory and listens; `bound` runs
// right after a successful bind. The directory path must still name the directory that
// was checked.
void bindAndListen(int fd, int directory, const QByteArray& directoryPath, const QByteArray& socketPath,
                   const std::function<void()>& bound)
{
    const auto address = AgentBridgeRuntime::socketAddress(socketPath);
    if (!address) {
        throwError(socketPath.size() > AgentBridgeRuntime::kMaximumSocketPathBytes ? ENAMETOOLONG : EINVAL,
                   "socket path");
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address),
               AgentBridgeRuntime::socketAddressLength(*address)) != 0) {
        throwError(errno, "bind");
    }
    bound();
    struct stat checked {};
    struct stat named {};
    if (::fstat(directory, &checked) != 0 || ::lstat(directoryPath.constData(), &named) != 0 ||
        !isSameFile(named, checked.st_dev, checked.st_ino)) {
        throwError(EPERM, "socket directory was replaced");
    }
    if (::listen(fd, AgentBridgeServer::kListenBacklog) != 0) {
        throwError(errno, "listen");
    }
}

// The socket file in `directory`, examined without following a link, when it is a socket.
std::optional<struct stat> socketFileStatus(int directory)
{
    struct stat status {};
    if (::fstatat(directory, AgentBridgeRuntime::kSocketFileName, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISSOCK(status.st_mode)) {
        return std::nullopt;
    }
    return status;
}

// Makes a non-blocking eventfd.
FileDescriptor makeEventFd()
{
    FileDescriptor event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (event.get() < 0) {
        throwError(errno, "eventfd");
    }
    return event;
}

// Makes `event` readable.
void signalEvent(const FileDescriptor& event)
{
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(event.get(), &one, sizeof(one));
}

} // namespace

// The serving thread: waits on the listening socket and on every open connection at once,
// reads each connection as its bytes arrive, and hands valid envelopes to `deliver` in the
// order their messages end. One eventfd wakes it to stop, another to recheck the deadlines.
class AgentBridgeServer::Listener {
public:
    using Deliver = std::function<void(AgentHookEnvelopeV1)>;

    Listener(FileDescriptor listening, uid_t uid, Timing timing, Deliver deliver)
        : listening_(std::move(listening)), stop_(makeEventFd()), recheck_(makeEventFd()), uid_(uid),
          timing_(std::move(timing)), deliver_(std::move(deliver))
    {
        thread_ = std::thread([this] { run(); });
    }

    ~Listener()
    {
        signalEvent(stop_);
        thread_.join();
    }

    // Wakes the thread to serve everything at the clock's present time; returns once it has.
    void recheck()
    {
        std::unique_lock lock(recheckMutex_);
        const quint64 asked = ++rechecksAsked_;
        signalEvent(recheck_);
        rechecked_.wait(lock, [&] { return rechecksAnswered_ >= asked; });
    }

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    // One connection being read: what arrived so far and when the server stops waiting.
    struct Connection {
        FileDescriptor fd;
        QByteArray message;
        // The current read gives up at this time; each read that brings bytes moves it on.
        TimePoint readDeadline;
        // The connection's whole time runs out here, however its peer keeps sending.
        TimePoint finalDeadline;

        TimePoint deadline() const { return std::min(readDeadline, finalDeadline); }
    };

    // Where the stop and recheck eventfds, the listening socket and the connections are
    // watched.
    static constexpr std::size_t kStopSlot = 0;
    static constexpr std::size_t kRecheckSlot = 1;
    static constexpr std::size_t kListeningSlot = 2;
    static constexpr std::size_t kFirstConnectionSlot = 3;

    enum class Read { Waiting, Ended };

    void run()
    {
        ::pthread_setname_np(::pthread_self(), "agent-bridge");
        std::vector<pollfd> watched;
        std::optional<TimePoint> backingOffUntil;
        for (;;) {
            auto now = timing_.clock();
            if (backingOffUntil && now >= *backingOffUntil) {
                backingOffUntil.reset();
            }
            // Connections beyond the limit wait in the listening socket's backlog.
            const bool accepting = !backingOffUntil && connections_.size() < kMaximumOpenConnections;
            watched.clear();
            watched.push_back({stop_.get(), POLLIN, 0});
            watched.push_back({recheck_.get(), POLLIN, 0});
            watched.push_back({accepting ? listening_.get() : -1, POLLIN, 0});
            std::optional<TimePoint> wakeAt = backingOffUntil;
            for (const Connection& connection : connections_) {
                watched.push_back({connection.fd.get(), POLLIN, 0});
                wakeAt = wakeAt ? std::min(*wakeAt, connection.deadline()) : connection.deadline();
            }
            // Rounded up, so the wait ends at or after the next deadline; whatever is due by
            // then ends below. A clock that stands still gives the same wait each time round.
            int timeout = -1;
            if (wakeAt) {
                const auto left = std::chrono::ceil<milliseconds>(*wakeAt - now).count();
                timeout = static_cast<int>(std::clamp<qint64>(left, 0, std::numeric_limits<int>::max()));
            }
            const int ready = ::poll(watched.data(), watched.size(), timeout);
            if (ready < 0 && errno != EINTR) {
                // Nothing to wait on can fail but for lack of memory: try again shortly.
                backingOffUntil = timing_.clock() + kResourceBackoff;
                continue;
            }
            const auto isReady = [&](std::size_t slot) { return ready > 0 && watched[slot].revents != 0; };
            if (isReady(kStopSlot)) {
                return;
            }
            // A recheck serves everything that was there when it was asked, whatever the
            // wait reported, against the clock read after it was asked.
            const std::optional<quint64> answering =
                isReady(kRecheckSlot) ? std::optional(takeRecheckRequests()) : std::nullopt;
            now = timing_.clock();
            // Connections in the order they were accepted: those that ended, by end of stream,
            // their limit or a deadline, are handed over and closed.
            std::size_t kept = 0;
            for (std::size_t index = 0; index < connections_.size(); ++index) {
                Connection& connection = connections_[index];
                const bool readable = answering || isReady(index + kFirstConnectionSlot);
                bool ended = readable && readAvailable(connection, now) == Read::Ended;
                ended = ended || now >= connection.deadline();
                if (ended) {
                    finish(connection);
                } else if (kept != index) {
                    connections_[kept] = std::move(connection);
                }
                kept += ended ? 0 : 1;
            }
            connections_.resize(kept);
            if (accepting && (answering || isReady(kListeningSlot)) && !acceptPending(now)) {
                backingOffUntil = now + kResourceBackoff;
            }
            if (answering) {
                answerRechecks(*answering);
            }
        }
    }

    // Empties the recheck eventfd; the rechecks asked so far are the ones being answered.
    quint64 takeRecheckRequests()
    {
        quint64 count = 0;
        [[maybe_unused]] const auto drained = ::read(recheck_.get(), &count, sizeof(count));
        const std::lock_guard lock(recheckMutex_);
        return rechecksAsked_;
    }

    void answerRechecks(quint64 answered)
    {
        {
            const std::lock_guard lock(recheckMutex_);
            rechecksAnswered_ = answered;
        }
        rechecked_.notify_all();
    }

    // Accepts every waiting connection, up to the limit of open ones. False when the
    // process is out of descriptors or memory.
    bool acceptPending(TimePoint now)
    {
        while (connections_.size() < kMaximumOpenConnections) {
            const int fd = ::accept4(listening_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                switch (errno) {
                case EINTR:
                case ECONNABORTED:
                    continue;
                case EAGAIN:
                    return true;
                default: // out of descriptors or memory: back off, then try again
                    return false;
                }
            }
            Connection connection{FileDescriptor(fd), QByteArray(), now + timing_.readTimeout,
                                  now + timing_.connectionDeadline};
            ucred peer{};
            socklen_t size = sizeof(peer);
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof(peer) ||
                peer.uid != uid_) {
                continue;
            }
            // A helper has mostly written and closed by the time it is accepted.
            if (readAvailable(connection, now) == Read::Ended) {
                finish(connection);
            } else {
                connections_.push_back(std::move(connection));
            }
        }
        return true;
    }

    // Reads what has arrived; Ended at end of stream, on a failed read, or once one byte
    // more than the largest message is there.
    Read readAvailable(Connection& connection, TimePoint now) const
    {
        char chunk[kReadChunkBytes];
        for (;;) {
            const qsizetype room =
                AgentBridgeEnvelopeValidator::kMaximumMessageBytes + 1 - connection.message.size();
            if (room <= 0) {
                return Read::Ended;
            }
            const ssize_t count =
                ::read(connection.fd.get(), chunk, static_cast<size_t>(std::min(room, kReadChunkBytes)));
            if (count > 0) {
                connection.message.append(chunk, count);
                connection.readDeadline = now + timing_.readTimeout;
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && errno == EAGAIN) {
                return Read::Waiting;
            } else {
                return Read::Ended;
            }
        }
    }

    // What arrived is the message: an empty or oversized one is dropped, a valid envelope
    // handed over. The connection is closed when it goes.
    void finish(const Connection& connection) const
    {
        const QByteArray& message = connection.message;
        if (message.isEmpty() || message.size() > AgentBridgeEnvelopeValidator::kMaximumMessageBytes) {
            return;
        }
        try {
            deliver_(AgentBridgeEnvelopeValidator::decode(message));
        } catch (const std::exception&) {
            // Rejected envelopes are dropped without an answer.
        }
    }

    FileDescriptor listening_;
    FileDescriptor stop_;
    FileDescriptor recheck_;
    uid_t uid_;
    Timing timing_;
    Deliver deliver_;
    std::vector<Connection> connections_;
    std::mutex recheckMutex_;
    std::condition_variable rechecked_;
    quint64 rechecksAsked_ = 0;
    quint64 rechecksAnswered_ = 0;
    std::thread thread_;
};

AgentBridgeServer::AgentBridgeServer(QObject* parent)
    : AgentBridgeServer(::getuid(), AppPaths::agentSocketParentDirectory(), parent)
{
}

AgentBridgeServer::AgentBridgeServer(uid_t uid, QString parentDirectory, QObject* parent)
    : AgentBridgeServer(uid, std::move(parentDirectory), Timing{}, parent)
{
}

AgentBridgeServer::AgentBridgeServer(uid_t uid, QString parentDirectory, Timing timing, QObject* parent)
    : QObject(parent), uid_(uid), parentDirectory_(std::move(parentDirectory)), timing_(std::move(timing))
{
}

AgentBridgeServer::~AgentBridgeServer()
{
    stop();
}

QString AgentBridgeServer::directoryPath() const
{
    return AgentBridgeRuntime::directoryPath(uid_, parentDirectory_);
}

QString AgentBridgeServer::socketPath() const
{
    return AgentBridgeRuntime::socketPath(uid_, parentDirectory_);
}

void AgentBridgeServer::recheckDeadlines()
{
    if (listener_) {
        listener_->recheck();
    }
}

bool AgentBridgeServer::isListening() const
{
    return listener_ != nullptr;
}

void AgentBridgeServer::start(Handler handler)
{
    if (listener_) {
        handler_ = std::move(handler);
        return;
    }
    try {
        listen(std::move(handler));
    } catch (const StartError& error) {
        lastStartFailure_ =
            StartFailure{error.code().value(), error.owner(), QString::fromUtf8(error.what())};
        PrivacyLogMetadata metadata{
            {QStringLiteral("errno"), PrivacyLogValue::numeric(error.code().value())}};
        if (error.owner()) {
            metadata.emplace(QStringLiteral("owner_uid"), PrivacyLogValue::numeric(*error.owner()));
        }
        logger_.error(QStringLiteral("agent_bridge_socket_refused"), metadata);
        throw;
    }
    lastStartFailure_.reset();
}

void AgentBridgeServer::listen(Handler handler)
{
    const QByteArray directoryPath = AgentBridgeRuntime::nativePath(this->directoryPath());
    const QByteArray socketPath = AgentBridgeRuntime::nativePath(this->socketPath());
    const FileDescriptor directory = preparePrivateDirectory(directoryPath, uid_);
    const DirectoryLock lock(directory.get());
    removeStaleEntry(directory.get(), socketPath, uid_);

    FileDescriptor listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (listening.get() < 0) {
        throwError(errno, "socket");
    }
    const quint64 session = ++session_;
    std::optional<FileIdentity> bound;
    try {
        bindAndListen(listening.get(), directory.get(), directoryPath, socketPath, [&] {
            if (const auto status = socketFileStatus(directory.get())) {
                bound = FileIdentity{status->st_dev, status->st_ino};
            }
        });
        if (!bound) {
            throwError(EPERM, "socket file was replaced");
        }
        if (::fchmodat(directory.get(), AgentBridgeRuntime::kSocketFileName, AgentBridgeRuntime::kSocketMode,
                       0) != 0) {
            throwError(errno, "restrict socket");
        }
        listener_ = std::make_unique<Listener>(
            std::move(listening), uid_, timing_, [this, session](AgentHookEnvelopeV1 envelope) {
                QMetaObject::invokeMethod(
                    this, [this, session, envelope = std::move(envelope)] { deliver(session, envelope); },
                    Qt::QueuedConnection);
            });
    } catch (...) {
        listening = FileDescriptor();
        // Only the file this server bound; a failed bind leaves whatever is there alone.
        const auto status = bound ? socketFileStatus(directory.get()) : std::nullopt;
        if (status && isSameFile(*status, bound->device, bound->inode)) {
            ::unlinkat(directory.get(), AgentBridgeRuntime::kSocketFileName, 0);
        }
        throw;
    }
    boundSocket_ = bound;
    handler_ = std::move(handler);
}

void AgentBridgeServer::stop()
{
    handler_ = nullptr;
    ++session_;
    listener_.reset();
    const auto bound = std::exchange(boundSocket_, std::nullopt);
    if (!bound) {
        return;
    }
    // Remove the socket file only while it is still the one this server bound, inside the
    // user's own directory; errors are ignored.
    const FileDescriptor directory(::open(AgentBridgeRuntime::nativePath(directoryPath()).constData(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (directory.get() < 0 || ::fstat(directory.get(), &status) != 0 || status.st_uid != uid_) {
        return;
    }
    try {
        const DirectoryLock lock(directory.get());
        const auto socket = socketFileStatus(directory.get());
        if (socket && isSameFile(*socket, bound->device, bound->inode)) {
            ::unlinkat(directory.get(), AgentBridgeRuntime::kSocketFileName, 0);
        }
    } catch (const std::system_error&) {
        // The lock could not be taken: leave the file.
    }
}

void AgentBridgeServer::deliver(quint64 session, const AgentHookEnvelopeV1& envelope)
{
    if (session != session_ || !handler_) {
        return;
    }
    // A copy, so the handler may stop or restart the server while it runs.
    const Handler handler = handler_;
    handler(envelope);
}

} // namespace vellomark
