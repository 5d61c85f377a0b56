#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;

namespace vellomark {

// Keeps one running application per user's data. The first process holds a lock file
// beside the local database (so that two launches with different run-time folders still
// meet there; the file is the user's alone, 0600) and listens on a local socket in the
// user's run-time folder (both private to the user); a later launch finds the lock held,
// asks the running process to come forward and exits. A lock left by a crashed process is
// taken over, also one it left unwritten. A lock that cannot be made, or a held one that
// nobody answers for while its folder cannot be written, is told apart from a running
// instance (Unwritable). So is a lock file's place that holds a symbolic link or no plain
// file (a FIFO, which would hold the start up for good, a folder, a device): it is left as
// it is, and this process is not the instance (LockNotAPlainFile).
class SingleInstanceGuard final : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        // This process is the instance and now listens for later launches.
        Primary,
        // A running instance was asked to come forward; this process should exit.
        Forwarded,
        // Another live process holds the lock but did not answer in time.
        Unreachable,
        // Nothing can be written in the lock's folder (a read-only or full disk, no
        // permission), so no lock could be taken: see folder() and writeError().
        Unwritable,
        // The lock file's place holds a link or no plain file: see lockFilePath().
        LockNotAPlainFile,
    };

    // The lock file defaultLockPath() and the socket defaultSocketPath().
    SingleInstanceGuard();
    // `basePath` names the lock file ("<basePath>.lock") and the socket ("<basePath>").
    explicit SingleInstanceGuard(const QString& basePath, QObject* parent = nullptr);
    SingleInstanceGuard(QString lockPath, QString socketPath, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // Takes the lock when no live process holds it; true when this process is (now) the
    // instance. Needs no application object, so start-up can decide early.
    bool lock();
    // Finishes what lock() began (taking the lock first when lock() was not called): the
    // instance listens for later launches; any other process asks it to come forward.
    Outcome claim(int answerTimeoutMs = 3000);

    // The folder of the lock file.
    QString folder() const;
    QString lockFilePath() const { return lock_.fileName(); }
    // After claim() answered Unwritable: the system's error number of the failed write.
    int writeError() const { return writeError_; }

    // "<data folder>/com.zevk.Vellomark.instance.lock", beside the local database.
    static QString defaultLockPath();
    // "<run-time folder>/com.zevk.Vellomark.instance".
    static QString defaultSocketPath();

signals:
    // A later launch asked this instance to come forward.
    void reopenRequested();

private:
    // The held lock file names no holder, and has not for a while.
    bool holderUnreadable() const;
    bool forward(int timeoutMs);
    void listen();

    QString socketPath_;
    QLockFile lock_;
    std::optional<bool> locked_;
    bool lockNotAPlainFile_ = false;
    int writeError_ = 0;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace vellomark
