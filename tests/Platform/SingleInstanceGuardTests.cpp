/*
 * Tests how launches of the application agree on a single running instance. A lock file decides
 * who is first, and a local socket lets later launches ask the first to come forward: lock()
 * settles only the former, and claim() goes on to listen or to forward. The tests place guards,
 * plain QLockFile holders, forked children that die and odd files at the same paths, then check
 * the outcome. Failures to take the lock are told apart: a holder that does not answer, a folder
 * that cannot be written and a lock path that is no plain file.
 */
#include "Platform/AppPaths.h"
#include "Platform/SingleInstanceGuard.h"
#include "support/FifoInPlace.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vellomark {
namespace {

// Bytes written to `socket` that the other end has not read yet (none once it is closed).
int unreadByPeer(const QLocalSocket& socket)
{
    // The kernel's count of the socket's send queue. A closed socket has the descriptor -1 and
    // counts as read, as does a failed query, so a wait for zero also ends when the instance hangs
    // up.
    int unread = 0;
    if (socket.socketDescriptor() < 0 ||
        ::ioctl(static_cast<int>(socket.socketDescriptor()), SIOCOUTQ, &unread) != 0) {
        return 0;
    }
    return unread;
}

// The base path is the socket itself, and the lock file is the same path with ".lock" added.
// Guards made from one base path therefore compete for one lock.
class SingleInstanceGuardTest : public test::IsolatedHomeTest {
protected:
    QString basePath() const { return home().runtimeDir() + QStringLiteral("/instance"); }
};

TEST_F(SingleInstanceGuardTest, LaterLaunchAsksTheRunningInstanceToComeForward)
{
    SingleInstanceGuard first(basePath());
    ASSERT_EQ(first.claim(), SingleInstanceGuard::Outcome::Primary);
    QSignalSpy reopened(&first, &SingleInstanceGuard::reopenRequested);

    SingleInstanceGuard second(basePath());
    EXPECT_EQ(second.claim(), SingleInstanceGuard::Outcome::Forwarded);
    // The signal need not have been delivered when the second claim() returns, so the test waits
    // for it.
    ASSERT_TRUE(test::waitUntil([&] { return reopened.size() == 1; }));

    const QFileInfo socket(basePath());
    EXPECT_TRUE(socket.exists());
    // Only the bits of group and others are looked at: 0700 passes, 0755 does not.
    EXPECT_EQ(socket.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

// The lock file names the holder's process and machine: the user's alone, whatever the
// umask, also when an older version left it readable by everyone.
TEST_F(SingleInstanceGuardTest, TheLockFileIsReadableByTheUserAlone)
{
    const QString lockPath = basePath() + QStringLiteral(".lock");
    const auto modeOf = [&lockPath] {
        struct stat info {};
        return ::stat(QFile::encodeName(lockPath).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // Under 022 a file created as 0666 ends up 0644, so a guard that relied on the umask would be
    // caught. The umask belongs to the whole process; the destructor restores it even when an
    // assertion leaves the test early.
    struct UsualUmask {
        mode_t before = ::umask(022);
        ~UsualUmask() { ::umask(before); }
    } usualUmask;
    {
        SingleInstanceGuard guard(basePath());
        ASSERT_TRUE(guard.lock());
        EXPECT_EQ(modeOf(), 0600) << "made now";
    }
    {
        // Left readable by everyone, held by a live process (and by a dead one below).
        QLockFile held(lockPath);
        ASSERT_TRUE(held.tryLock(0));
        ASSERT_EQ(::chmod(QFile::encodeName(lockPath).constData(), 0644), 0);
        SingleInstanceGuard guard(basePath());
        // The lock is refused, yet the file's mode is still tightened: the guard need not own the
        // lock to close the file to others.
        EXPECT_FALSE(guard.lock());
        EXPECT_EQ(modeOf(), 0600) << "held by another instance";
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Allocated and never deleted, since the destructor would unlock and remove the file.
        // Leaving through _exit also skips the cleanup that the child inherited from the test
        // process.
        auto* lock = new QLockFile(lockPath);
        ::_exit(lock->tryLock(0) && ::chmod(QFile::encodeName(lockPath).constData(), 0644) == 0 ? 0 : 1);
    }
    int status = 0;
    // Waiting also reaps the child. Until then its process number would still exist, and the
    // holder would not look dead.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    SingleInstanceGuard guard(basePath());
    EXPECT_TRUE(guard.lock());
    EXPECT_EQ(modeOf(), 0600) << "taken over from a dead holder";
}

// lock() can be called ahead of claim(), any number of times, and the answer stays. The socket
// appears only with claim(), so a later launch can forward only after that.
TEST_F(SingleInstanceGuardTest, LockDecidesEarlyAndClaimFinishesLater)
{
    SingleInstanceGuard first(basePath());
    SingleInstanceGuard second(basePath());
    EXPECT_TRUE(first.lock());
    EXPECT_TRUE(first.lock()) << "asking again keeps the answer";
    EXPECT_FALSE(second.lock());
    EXPECT_FALSE(QFileInfo::exists(basePath())) << "nobody listens before claim()";
    EXPECT_EQ(first.claim(), SingleInstanceGuard::Outcome::Primary);
    QSignalSpy reopened(&first, &SingleInstanceGuard::reopenRequested);
    EXPECT_EQ(second.claim(), SingleInstanceGuard::Outcome::Forwarded);
    ASSERT_TRUE(test::waitUntil([&] { return reopened.size() == 1; }));
}

TEST_F(SingleInstanceGuardTest, LaunchesWithDifferentRunTimeFoldersMeetAtTheLockBesideTheData)
{
    // The default lock lies in the data folder, not in the run-time folder, because the data is
    // what two instances must not share.
    EXPECT_EQ(QFileInfo(SingleInstanceGuard::defaultLockPath()).absolutePath(), AppPaths::dataDirectory());
    SingleInstanceGuard first;
    ASSERT_TRUE(first.lock());

    const QString otherRuntime = home().path() + QStringLiteral("/other-run");
    QDir().mkpath(otherRuntime);
    QFile::setPermissions(otherRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    test::ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", otherRuntime);
    // Makes sure the new variable took effect; otherwise both guards would use the same folder and
    // the test would prove nothing.
    ASSERT_TRUE(SingleInstanceGuard::defaultSocketPath().startsWith(otherRuntime));
    SingleInstanceGuard second;
    EXPECT_FALSE(second.lock()) << "the second launch must not open the same database";
}

TEST_F(SingleInstanceGuardTest, LockLeftByADeadProcessIsTakenOver)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The "crashed" instance: takes the lock and dies without releasing it.
        auto* lock = new QLockFile(basePath() + QStringLiteral(".lock"));
        ::_exit(lock->tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit code of 0 says the child did get the lock, so the file checked next is a real
    // leftover naming a dead process.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(basePath() + QStringLiteral(".lock")));

    SingleInstanceGuard guard(basePath());
    EXPECT_EQ(guard.claim(), SingleInstanceGuard::Outcome::Primary);
}

// A crash (or a full disk) between making the lock file and writing the holder into it
// leaves an empty file, which QLockFile alone never takes for stale.
TEST_F(SingleInstanceGuardTest, LockFileLeftUnwrittenIsTakenOverOnceItIsOld)
{
    const QString lockPath = basePath() + QStringLiteral(".lock");
    // Makes an empty lock file and sets its modification time back by the given number of seconds,
    // so the test need not wait for it to age.
    const auto leaveEmptyLock = [&lockPath](int ageSeconds) {
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QDateTime written = QDateTime::currentDateTime().addSecs(-ageSeconds);
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    };

    leaveEmptyLock(0);
    // Age 0: an empty file this new is left alone. The same file at 60 seconds is taken further
    // down.
    EXPECT_FALSE(SingleInstanceGuard(basePath()).lock()) << "a holder may be writing it right now";

    leaveEmptyLock(60);
    {
        // A live holder keeps its file locked: its unwritten file is not taken.
        const int held = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        // flock belongs to the open file, not to the process, so this lock stands in the guard's
        // way although both are in one process. It goes with the descriptor when that is closed.
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        SingleInstanceGuard guard(basePath());
        // Old and empty, but locked, so it counts as held. Nobody listens on the socket, and the
        // short limit of 300 keeps the wait brief.
        EXPECT_EQ(guard.claim(300), SingleInstanceGuard::Outcome::Unreachable);
        ::close(held);
    }

    // The same old file without the flock: now it is taken over.
    SingleInstanceGuard guard(basePath());
    EXPECT_EQ(guard.claim(), SingleInstanceGuard::Outcome::Primary);
    qint64 pid = 0;
    QString hostName;
    QString appName;
    EXPECT_TRUE(QLockFile(lockPath).getLockInfo(&pid, &hostName, &appName));
    // The file that was empty now names this process as the holder.
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
}

TEST_F(SingleInstanceGuardTest, LiveHolderThatDoesNotAnswerIsReportedUnreachable)
{
    // A bare QLockFile holds the lock but opens no socket, so there is a live holder and nothing
    // to connect to.
    QLockFile held(basePath() + QStringLiteral(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    SingleInstanceGuard guard(basePath());
    EXPECT_EQ(guard.claim(300), SingleInstanceGuard::Outcome::Unreachable);
}

TEST_F(SingleInstanceGuardTest, ALockThatCannotBeMadeIsNoRunningInstance)
{
    // A file where the data folder should be: nothing can be made under it, root or not.
    const QString data = home().dataHome() + QStringLiteral("/Vellomark");
    ASSERT_TRUE(QDir().mkpath(home().dataHome()));
    QFile blocker(data);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Lock and socket paths are given separately here: only the lock lies under the blocked
    // folder, so the socket's place cannot be the cause of the outcome.
    SingleInstanceGuard guard(data + QStringLiteral("/instance.lock"), basePath());
    EXPECT_FALSE(guard.lock());
    // Told at once, without waiting for an instance to answer.
    EXPECT_EQ(guard.claim(60'000), SingleInstanceGuard::Outcome::Unwritable);
    EXPECT_EQ(guard.folder(), data);
    // ENOTDIR, because a component of the path is a plain file. The guard and AppPaths must give
    // the same reason, and 0 stands for a folder that can be written.
    EXPECT_EQ(guard.writeError(), ENOTDIR);
    EXPECT_EQ(AppPaths::writeErrorOf(data), ENOTDIR);
    EXPECT_EQ(AppPaths::writeErrorOf(home().dataHome()), 0);
    // Hidden entries are listed too, so a leftover with a dot in front would show up.
    EXPECT_EQ(QDir(home().dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Vellomark")})
        << "the check leaves nothing behind";
}

// A FIFO, a folder or a link where the lock file belongs: QLockFile would wait on the FIFO
// for good. Nothing is waited on, taken, followed or replaced, and it is told apart from a
// running instance at once.
TEST_F(SingleInstanceGuardTest, ALockFileThatIsNoPlainFileIsLeftAloneAndNeverWaitedOn)
{
    const QString lockPath = basePath() + QStringLiteral(".lock");
    const QString elsewhere = home().path() + QStringLiteral("/elsewhere");
    enum class Place { Fifo, Folder, LinkToAFile, LinkToNothing };
    for (const auto& [name, place] : {std::pair{"a FIFO", Place::Fifo}, std::pair{"a folder", Place::Folder},
                                      std::pair{"a link to a file", Place::LinkToAFile},
                                      std::pair{"a link to nothing", Place::LinkToNothing}}) {
        SCOPED_TRACE(name);
        std::unique_ptr<test::FifoInPlace> fifo;
        switch (place) {
        case Place::Fifo:
            fifo = std::make_unique<test::FifoInPlace>(lockPath);
            ASSERT_TRUE(fifo->isMade());
            break;
        case Place::Folder:
            ASSERT_TRUE(QDir().mkdir(lockPath));
            break;
        case Place::LinkToAFile: {
            QFile target(elsewhere);
            ASSERT_TRUE(target.open(QIODevice::WriteOnly));
            // Known content, read back afterwards to show that the guard neither truncated nor
            // wrote through the link.
            target.write("the user's own bytes");
            target.close();
            ASSERT_TRUE(QFile::link(elsewhere, lockPath));
            break;
        }
        case Place::LinkToNothing:
            // Nothing exists at the target in this round, since the round before removed its file.
            ASSERT_TRUE(QFile::link(elsewhere, lockPath));
            break;
        }
        std::optional<SingleInstanceGuard::Outcome> outcome;
        // The guard is made and destroyed inside the function, so its whole life runs under the
        // FIFO's watch for waiting.
        const auto claim = [&] {
            SingleInstanceGuard guard(basePath());
            EXPECT_FALSE(guard.lock());
            // Told at once, without waiting for an instance to answer.
            outcome = guard.claim(60'000);
            EXPECT_EQ(guard.lockFilePath(), lockPath);
        };
        if (fifo) {
            EXPECT_TRUE(fifo->runWithoutWaiting(claim)) << "the guard waited on the FIFO";
            EXPECT_TRUE(fifo->isStillThere());
        } else {
            claim();
        }
        // The optional starts empty, so this also fails if the claim never got as far as an
        // outcome.
        EXPECT_EQ(outcome, SingleInstanceGuard::Outcome::LockNotAPlainFile);
        EXPECT_FALSE(QFileInfo::exists(basePath())) << "nobody listens";
        // Each round must leave the lock path free for the next. The FIFO has no removal here: its
        // helper goes out of scope at the end of the round.
        switch (place) {
        case Place::Fifo:
            break;
        case Place::Folder:
            EXPECT_TRUE(QFileInfo(lockPath).isDir());
            EXPECT_TRUE(QDir().rmdir(lockPath));
            break;
        case Place::LinkToAFile: {
            EXPECT_TRUE(QFileInfo(lockPath).isSymLink());
            QFile target(elsewhere);
            ASSERT_TRUE(target.open(QIODevice::ReadOnly));
            EXPECT_EQ(target.readAll(), QByteArray("the user's own bytes"));
            target.close();
            EXPECT_TRUE(QFile::remove(elsewhere));
            EXPECT_TRUE(QFile::remove(lockPath));
            break;
        }
        case Place::LinkToNothing:
            EXPECT_TRUE(QFileInfo(lockPath).isSymLink());
            EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "nothing made where it leads";
            EXPECT_TRUE(QFile::remove(lockPath));
            break;
        }
    }
    // A plain file there again: the guard works as before.
    SingleInstanceGuard guard(basePath());
    EXPECT_EQ(guard.claim(), SingleInstanceGuard::Outcome::Primary);
}

TEST_F(SingleInstanceGuardTest, OtherMessagesDoNotReopen)
{
    SingleInstanceGuard first(basePath());
    ASSERT_EQ(first.claim(), SingleInstanceGuard::Outcome::Primary);
    QSignalSpy reopened(&first, &SingleInstanceGuard::reopenRequested);
    // One whole line with an unknown word, and 200 bytes without a line end: neither an unknown
    // command nor an endless one may count as a request.
    for (const QByteArray& message : {QByteArrayLiteral("quit\n"), QByteArray(200, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(basePath());
        ASSERT_TRUE(socket.waitForConnected(test::kGenerousWaitMs));
        socket.write(message);
        // Moves the bytes from Qt's buffer into the kernel. Without it the unread count could be 0
        // because nothing had been sent yet.
        ASSERT_TRUE(socket.waitForBytesWritten(test::kGenerousWaitMs));
        // Once the instance has read everything, it has also dealt with it.
        ASSERT_TRUE(test::waitUntil([&] { return unreadByPeer(socket) == 0; }));
    }
    EXPECT_TRUE(reopened.isEmpty());
}

} // namespace
} // namespace vellomark
