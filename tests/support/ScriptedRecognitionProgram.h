#pragma once

#include "Platform/TextRecognitionProcess.h"
#include "support/Waits.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <memory>

#include <sys/types.h>

namespace vellomark::test {

// Whether process `pid` is gone and reaped: not even a zombie is left.
inline bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The scripted stand-in for the text recognition program (support/recognition/
// ScriptedTextRecognition.cpp), with its script and its journal in a folder of its own.
// For the suites that build it.
class ScriptedRecognitionProgram {
public:
    explicit ScriptedRecognitionProgram(const QByteArray& script) { setScript(script); }

    // What the processes started from now on do.
    void setScript(const QByteArray& script) const
    {
        QFile file(folder_.filePath(QStringLiteral("script")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(script + '\n');
        }
    }

    // What the processes noted, in order.
    QList<QByteArray> journal() const
    {
        QFile file(folder_.filePath(QStringLiteral("journal")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>{};
    }
    bool noted(const QByteArray& line) const { return journal().contains(line); }

    // The processes started so far, oldest first.
    QList<pid_t> started() const
    {
        QList<pid_t> pids;
        for (const QByteArray& line : journal()) {
            if (line.startsWith("started ")) {
                pids << static_cast<pid_t>(line.mid(8).toLongLong());
            }
        }
        return pids;
    }

    // Limits that never end a process that works, however busy the machine, and give a
    // process told to stop a short grace.
    static TextRecognitionProcess::Limits patientLimits()
    {
        TextRecognitionProcess::Limits limits;
        limits.loadTimeLimit = std::chrono::milliseconds(kGenerousWaitMs);
        limits.recognitionTimeLimit = std::chrono::milliseconds(kGenerousWaitMs);
        limits.exchangeTimeLimit = std::chrono::milliseconds(kGenerousWaitMs);
        limits.stopGrace = std::chrono::milliseconds(100);
        return limits;
    }

    std::shared_ptr<TextRecognitionProcess>
    engine(TextRecognitionProcess::Limits limits = patientLimits()) const
    {
        return std::make_shared<TextRecognitionProcess>(
            QStringLiteral(VELLOMARK_SCRIPTED_RECOGNITION_PATH),
            QStringList{folder_.filePath(QStringLiteral("script")),
                        folder_.filePath(QStringLiteral("journal"))},
            limits);
    }

private:
    QTemporaryDir folder_;
};

} // namespace vellomark::test
