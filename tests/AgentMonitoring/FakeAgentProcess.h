#pragma once

// A stand-in for a coding agent's process, for tests that run the real hook helper: Perl runs
// the hook command for each payload it is given, as a child reading the payload (the way
// Claude Code and Codex run their hooks), and says when that child has exited. It keeps
// running between payloads, as the agent does between hooks.

#include "support/Waits.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellomark::test {

class FakeAgentProcess {
public:
    // `hookCommand` is the program and its arguments, started directly (as an executable,
    // without a shell in between); the helper finds the socket under `socketParent`.
    FakeAgentProcess(const QString& socketParent, const QStringList& hookCommand)
    {
        // The command comes through the environment: a command line that named the helper
        // would read as a wrapper of the hook's own.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELLOMARK_AGENT_SOCKET_PARENT"), socketParent);
        environment.insert(QStringLiteral("AGENT_HOOK_COMMAND"), hookCommand.join(QLatin1Char('\n')));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral("perl"),
                       {QStringLiteral("-e"),
                        QStringLiteral(R"($| = 1; my @command = split(/\n/, $ENV{AGENT_HOOK_COMMAND});)"
                                       R"( while (my $payload = <STDIN>) {)"
                                       R"( open(my $hook, "|-", @command) or exit 1;)"
                                       R"( print $hook $payload; close($hook); print "sent\n"; })")});
    }
    ~FakeAgentProcess()
    {
        process_.kill();
        process_.waitForFinished(kGenerousWaitMs);
    }
    FakeAgentProcess(const FakeAgentProcess&) = delete;
    FakeAgentProcess& operator=(const FakeAgentProcess&) = delete;

    bool started() { return process_.waitForStarted(kGenerousWaitMs); }
    qint64 processID() const { return process_.processId(); }

    // Runs the hook command with `payload` (one line of JSON); true once it has exited.
    bool hook(const QByteArray& payload) { return startHook(payload) && waitForHookEnd(); }
    // The same in two steps: hands the payload over at once, and later waits for the end.
    bool startHook(const QByteArray& payload) { return process_.write(payload + '\n') == payload.size() + 1; }
    bool waitForHookEnd()
    {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(kGenerousWaitMs)) {
                return false;
            }
        }
        return process_.readLine() == "sent\n";
    }

private:
    QProcess process_;
};

// Writes, at `path`, a wrapper script as users write one around the hook command: an
// executable started through its "#!" line, which pipes the payload into the helper for
// `provider` and then notes the call in `logPath`. Returns whether it is in place. With a
// FIFO at `logPath` (see `HookWrapperLog`), the script stays until the test reads its note.
inline bool writeHookWrapperScript(const QString& path, const QString& helper, const QString& provider,
                                   const QString& logPath)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QString text = QStringLiteral("#!/bin/bash\n"
                                        "cat | '%1' --provider %2\n"
                                        "echo \"hook $$ ran\" >> '%3'\n")
                             .arg(helper, provider, logPath);
    return script.write(text.toUtf8()) == text.toUtf8().size() && script.flush() &&
           script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A FIFO that the wrapper scripts of a test note their calls in: a script's last line waits
// until the test takes its note, so the test decides how long each script's shell lives.
class HookWrapperLog {
public:
    explicit HookWrapperLog(QString path) : path_(std::move(path))
    {
        valid_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
    }
    // A script still waiting to write its note is let go, and one that comes later writes a
    // plain file instead: none is left waiting for a reader.
    ~HookWrapperLog()
    {
        const QByteArray path = QFile::encodeName(path_);
        const int descriptor = valid_ ? ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        if (valid_) {
            ::unlink(path.constData());
        }
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    HookWrapperLog(const HookWrapperLog&) = delete;
    HookWrapperLog& operator=(const HookWrapperLog&) = delete;

    bool isValid() const { return valid_; }
    const QString& path() const { return path_; }

    // Takes the next script's note (one line); nothing when none came in time.
    std::optional<QByteArray> takeNote() const
    {
        const int descriptor =
            ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            return std::nullopt;
        }
        QByteArray note;
        QDeadlineTimer deadline(kGenerousWaitMs);
        while (!note.endsWith('\n') && !deadline.hasExpired()) {
            pollfd readable{descriptor, POLLIN, 0};
            if (::poll(&readable, 1, 100) <= 0) {
                continue;
            }
            char buffer[256];
            const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
            if (count == 0) {
                break; // the script closed its end without a whole line
            }
            if (count > 0) {
                note.append(buffer, count);
            }
        }
        ::close(descriptor);
        return note.endsWith('\n') ? std::optional(note) : std::nullopt;
    }

private:
    QString path_;
    bool valid_ = false;
};

} // namespace vellomark::test
