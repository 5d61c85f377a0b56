#include "Platform/SingleInstanceGuard.h"

#include "BundleInfo.h"
#include "Platform/AppPaths.h"
#include "Platform/PlainFile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellomark {

namespace {

// Whether `path` is a folder of this user's that no one else may enter.
bool isOwnPrivateDirectory(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Takes the group's and others' permissions away from the lock file when it is there (QLockFile
// makes it with the umask's mode; an older version left it so), never making one.
void makeLockFilePrivate(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0) {
        ::fchmod(fd, info.st_mode & 0700);
    }
    ::close(fd);
}

const QByteArray kReopenMessage = QByteArrayLiteral("reopen\n");

// A holder writes its lock file at once after making it: one that is still unreadable after
// this long was cut short (a crash or a full disk while it was written).
constexpr qint64 kUnreadableLockAgeMs = 2000;

} // namespace

SingleInstanceGuard::SingleInstanceGuard() : SingleInstanceGuard(defaultLockPath(), defaultSocketPath())
{
}

SingleInstanceGuard::SingleInstanceGuard(const QString& basePath, QObject* parent)
    : SingleInstanceGuard(basePath + QStringLiteral(".lock"), basePath, parent)
{
}

SingleInstanceGuard::SingleInstanceGuard(QString lockPath, QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), lock_(lockPath)
{
    // A live holder is never stale, however old its lock; a dead one always is.
    lock_.setStaleLockTime(0);
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (server_) {
        server_->close();
    }
}

QString SingleInstanceGuard::defaultLockPath()
{
    return AppPaths::dataDirectory() + QLatin1Char('/') + QString::fromLatin1(bundle::kIdentifier) +
           QStringLiteral(".instance.lock");
}

QString SingleInstanceGuard::defaultSocketPath()
{
    return AppPaths::runtimeDirectory() + QLatin1Char('/') + QString::fromLatin1(bundle::kIdentifier) +
           QStringLiteral(".instance");
}

bool SingleInstanceGuard::lock()
{
    if (!locked_) {
        AppPaths::ensurePrivateDirectory(QFileInfo(lock_.fileName()).absolutePath());
        // QLockFile reads a lock file that is there to find its holder, and a FIFO there would
        // keep it waiting for a writer for good: what is there is looked at without waiting
        // first, and left alone unless it is a plain file.
        const PlainFile::Kind kind = PlainFile::kindOf(lock_.fileName(), PlainFile::Links::Refuse);
        if (kind == PlainFile::Kind::NotPlain) {
            lockNotAPlainFile_ = true;
            locked_ = false;
            return false;
        }
        locked_ = lock_.tryLock(0);
        // A lock file that names no holder never looks stale to QLockFile, which would keep
        // every later launch out for good. A running holder keeps its file locked with the
        // system's file lock, which removeStaleLockFile() needs before it removes anything.
        if (!*locked_ && holderUnreadable()) {
            locked_ = lock_.removeStaleLockFile() && lock_.tryLock(0);
        }
        makeLockFilePrivate(lock_.fileName());
    }
    return *locked_;
}

bool SingleInstanceGuard::holderUnreadable() const
{
    qint64 pid = 0;
    QString hostName;
    QString appName;
    if (lock_.error() != QLockFile::LockFailedError || lock_.getLockInfo(&pid, &hostName, &appName)) {
        return false;
    }
    const QFileInfo file(lock_.fileName());
    const QDateTime written = file.lastModified();
    return file.exists() && written.isValid() &&
           std::abs(written.msecsTo(QDateTime::currentDateTime())) > kUnreadableLockAgeMs;
}

QString SingleInstanceGuard::folder() const
{
    return QFileInfo(lock_.fileName()).absolutePath();
}

SingleInstanceGuard::Outcome SingleInstanceGuard::claim(int answerTimeoutMs)
{
    if (lock()) {
        if (!server_) {
            listen();
        }
        return Outcome::Primary;
    }
    if (lockNotAPlainFile_) {
        return Outcome::LockNotAPlainFile;
    }
    if (lock_.error() != QLockFile::LockFailedError) {
        // The lock file could not be made: nobody holds it. Find out why from the folder
        // itself; QLockFile keeps only a coarse kind.
        writeError_ = AppPaths::writeErrorOf(folder());
        if (writeError_ == 0) {
            writeError_ = lock_.error() == QLockFile::PermissionError ? EACCES : EIO;
        }
        return Outcome::Unwritable;
    }
    if (forward(answerTimeoutMs)) {
        return Outcome::Forwarded;
    }
    // A lock left by a process that is gone cannot be taken over in a folder that cannot be
    // written any more.
    writeError_ = AppPaths::writeErrorOf(folder());
    return writeError_ != 0 ? Outcome::Unwritable : Outcome::Unreachable;
}

bool SingleInstanceGuard::forward(int timeoutMs)
{
    // The running instance may still be starting up: retry until it listens.
    QDeadlineTimer deadline(timeoutMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(200)) {
            socket.write(kReopenMessage);
            const bool written = socket.waitForBytesWritten(qMax<qint64>(100, deadline.remainingTime()));
            socket.disconnectFromServer();
            return written;
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

void SingleInstanceGuard::listen()
{
    server_ = std::make_unique<QLocalServer>();
    // In a folder that is the user's alone, no one else can reach the socket whatever its
    // own mode, and it is made the user's alone once bound. Elsewhere Qt binds it in a
    // private temporary folder first (a folder made and removed on the disk, at every start).
    const QString directory = QFileInfo(socketPath_).absolutePath();
    const bool privateDirectory =
        AppPaths::ensurePrivateDirectory(directory) && isOwnPrivateDirectory(directory);
    if (!privateDirectory) {
        server_->setSocketOptions(QLocalServer::UserAccessOption);
    }
    // We hold the lock, so a socket file left behind belongs to a dead process.
    QLocalServer::removeServer(socketPath_);
    if (!server_->listen(socketPath_)) {
        return;
    }
    if (privateDirectory) {
        QFile::setPermissions(socketPath_, QFile::ReadOwner | QFile::WriteOwner);
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // One short line per connection; anything else is ignored.
                if (socket->bytesAvailable() > 64) {
                    socket->abort();
                    return;
                }
                if (socket->canReadLine() && socket->readLine() == kReopenMessage) {
                    emit reopenRequested();
                }
            });
        }
    });
}

} // namespace vellomark
