#pragma once

// A stand-in for a coding agent's process, for tests that run the real hook helper: Perl runs
// the hook command for each payload it is given, as a child reading the payload from a pipe
// of its own and writing its output and errors into another (the way Claude Code and Codex
// run their hooks, to read their replies), and says when that child has exited. It keeps
// running between payloads, as the agent does between hooks.

#include "support/Waits.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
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
        process_.start(
            QStringLiteral("perl"),
            {QStringLiteral("-e"),
             QStringLiteral(R"(use IPC::Open3; $| = 1; my @command = split(/\n/, $ENV{AGENT_HOOK_COMMAND});)"
                            R"( while (my $payload = <STDIN>) {)"
                            R"( my $pid = open3(my $hook, my $reply, undef, @command);)"
                            R"( print $hook $payload; close($hook); my @reply = <$reply>;)"
                            R"( waitpid($pid, 0); print "sent\n"; })")});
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

// The wrapper scripts users write around the hook command, each an executable started
// through its "#!" line.
enum class HookWrapper {
    // A shell that pipes the payload into the helper, then notes the call.
    Shell,
    // Python reads the payload and hands it to the helper, a child that writes to Python's own
    // output and error; then it notes the call.
    Python,
    // Python that replaces itself with the helper: the agent is the helper's parent, and no
    // call is noted.
    PythonExec,
};

// The Python 3 interpreter, the system's first; empty when there is none.
inline QString python3Interpreter()
{
    const QString system = QStandardPaths::findExecutable(
        QStringLiteral("python3"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : system;
}

// Writes, at `path`, a wrapper script of `kind` around the helper for `provider`, which notes
// each call in `logPath` once the helper has ended (but PythonExec). Returns whether it is in
// place. With a FIFO at `logPath` (see `HookWrapperLog`), the script stays until the test reads
// its note.
inline bool writeHookWrapperScript(const QString& path, const QString& helper, const QString& provider,
                                   const QString& logPath, HookWrapper kind = HookWrapper::Shell)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly)) {
        return false;
    }
    QString text;
    switch (kind) {
    case HookWrapper::Shell:
        text = QStringLiteral("#!/bin/bash\n"
                              "cat | '%1' --provider %2\n"
                              "echo \"hook $$ ran\" >> '%3'\n")
                   .arg(helper, provider, logPath);
        break;
    case HookWrapper::Python:
        text = QStringLiteral("#!%1\n"
                              "import os, subprocess, sys\n"
                              "payload = sys.stdin.buffer.read()\n"
                              "subprocess.run(['%2', '--provider', '%3'], input=payload)\n"
                              "with open('%4', 'w') as log:\n"
                              "    log.write('hook %d ran\\n' % os.getpid())\n")
                   .arg(python3Interpreter(), helper, provider, logPath);
        break;
    case HookWrapper::PythonExec:
        text = QStringLiteral("#!%1\n"
                              "import os\n"
                              "os.execv('%2', ['%2', '--provider', '%3'])\n")
                   .arg(python3Interpreter(), helper, provider);
        break;
    }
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
