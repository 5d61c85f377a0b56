#pragma once

#include "support/Waits.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellomark::test {

// A FIFO made at `path` (mode 0600), for code that must never wait on one: opening a FIFO waits
// for the other end. Should the code wait after all, runWithoutWaiting() opens the other end
// itself once the generous wait has passed, so the code goes on (and the test fails) instead
// of holding up the suite for good. The FIFO goes with the object.
class FifoInPlace {
public:
    explicit FifoInPlace(QString path) : path_(std::move(path))
    {
        made_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
    }
    ~FifoInPlace()
    {
        if (made_ && isStillThere()) {
            ::unlink(QFile::encodeName(path_).constData());
        }
    }
    FifoInPlace(const FifoInPlace&) = delete;
    FifoInPlace& operator=(const FifoInPlace&) = delete;

    bool isMade() const { return made_; }
    const QString& path() const { return path_; }

    // Whether a FIFO is still what stands at the path.
    bool isStillThere() const
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(path_).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    }

    // Runs `work` on this thread; false when it waited on the FIFO until the generous wait ran
    // out and had to be let go.
    template <typename Work> bool runWithoutWaiting(Work&& work, int deadlineMs = kGenerousWaitMs)
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool letGo = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            auto wait = std::chrono::milliseconds(deadlineMs);
            while (!finished.wait_for(lock, wait, [&] { return done; })) {
                letGo = true;
                // Both ends at once, without waiting: a reader that waits gets its writer (and
                // then the end of the data), a writer its reader. Again while the work goes on
                // waiting.
                const int fd = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                }
                wait = std::chrono::milliseconds(100);
            }
        });
        std::forward<Work>(work)();
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_one();
        watchdog.join();
        return !letGo;
    }

private:
    QString path_;
    bool made_ = false;
};

} // namespace vellomark::test
