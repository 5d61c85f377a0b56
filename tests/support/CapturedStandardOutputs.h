#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vellomark::test {

// Points this process's standard output and error (descriptors 1 and 2) at files in `folder`
// until `restore()` or the end of the scope, so that a test sees whatever reaches them
// meanwhile, from this process or from a child that shares them. Nothing the test itself
// prints (a failed check) may happen in between: restore first, then check.
class CapturedStandardOutputs {
public:
    explicit CapturedStandardOutputs(const QString& folder)
        : outputPath_(folder + QStringLiteral("/captured-stdout")),
          errorPath_(folder + QStringLiteral("/captured-stderr"))
    {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOutput_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        savedError_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        capturing_ = savedOutput_ >= 0 && savedError_ >= 0 && redirect(outputPath_, STDOUT_FILENO) &&
                     redirect(errorPath_, STDERR_FILENO);
    }
    ~CapturedStandardOutputs() { restore(); }
    CapturedStandardOutputs(const CapturedStandardOutputs&) = delete;
    CapturedStandardOutputs& operator=(const CapturedStandardOutputs&) = delete;

    // Whether both descriptors were pointed at the files.
    bool capturing() const { return capturing_; }

    // Puts the process's own outputs back (once); what reached each file so far.
    void restore()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        for (auto [saved, number] :
             {std::pair{&savedOutput_, STDOUT_FILENO}, {&savedError_, STDERR_FILENO}}) {
            if (*saved >= 0) {
                ::dup2(*saved, number);
                ::close(*saved);
                *saved = -1;
            }
        }
    }
    QByteArray output() const { return contents(outputPath_); }
    QByteArray error() const { return contents(errorPath_); }

private:
    static bool redirect(const QString& path, int number)
    {
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        const bool redirected = ::dup2(fd, number) == number;
        ::close(fd);
        return redirected;
    }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(not captured)");
    }

    QString outputPath_;
    QString errorPath_;
    int savedOutput_ = -1;
    int savedError_ = -1;
    bool capturing_ = false;
};

} // namespace vellomark::test
