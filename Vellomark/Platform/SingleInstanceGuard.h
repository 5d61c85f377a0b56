#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;

namespace vellomark {

// Keeps one running application per user session. The first process holds a lock file
// and listens on a local socket in the user's run-time folder (both private to the
// user); a later launch finds the lock held, asks the running process to come forward
// and exits. A lock left by a crashed process is taken over.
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
    };

    // `basePath` names the lock file ("<basePath>.lock") and the socket ("<basePath>").
    explicit SingleInstanceGuard(QString basePath = defaultBasePath(), QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // Takes the lock when no live process holds it; true when this process is (now) the
    // instance. Needs no application object, so start-up can decide early.
    bool lock();
    // Finishes what lock() began (taking the lock first when lock() was not called): the
    // instance listens for later launches; any other process asks it to come forward.
    Outcome claim(int answerTimeoutMs = 3000);

    static QString defaultBasePath();

signals:
    // A later launch asked this instance to come forward.
    void reopenRequested();

private:
    bool forward(int timeoutMs);
    void listen();

    QString basePath_;
    QLockFile lock_;
    std::optional<bool> locked_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace vellomark
