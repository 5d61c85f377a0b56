#include "Platform/TerminationSignalNotifier.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vellomark {

namespace {

// The pipe of the live notifier; -1 when there is none.
volatile sig_atomic_t writeFd = -1;
int readFd = -1;

extern "C" void forwardSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = writeFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe drops the byte: earlier bytes already wake the notifier.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignalNotifier::TerminationSignalNotifier(std::vector<int> signalNumbers, QObject* parent)
    : QObject(parent), signalNumbers_(std::move(signalNumbers))
{
    if (writeFd >= 0) {
        return; // another notifier owns the handlers
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readFd = fds[0];
    writeFd = fds[1];

    for (const int number : signalNumbers_) {
        struct sigaction action {};
        action.sa_handler = forwardSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction old {};
        ::sigaction(number, &action, &old);
        previous_.push_back(old);
    }
    notifier_ = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignalNotifier::drain);
    active_ = true;
}

TerminationSignalNotifier::~TerminationSignalNotifier()
{
    if (!active_) {
        return;
    }
    for (size_t index = 0; index < signalNumbers_.size(); ++index) {
        ::sigaction(signalNumbers_[index], &previous_[index], nullptr);
    }
    delete notifier_;
    const int fd = writeFd;
    writeFd = -1;
    ::close(fd);
    ::close(readFd);
    readFd = -1;
}

void TerminationSignalNotifier::drain()
{
    unsigned char buffer[32];
    for (;;) {
        const ssize_t count = ::read(readFd, buffer, sizeof buffer);
        if (count <= 0) {
            if (count < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        for (ssize_t index = 0; index < count; ++index) {
            emit received(buffer[index]);
        }
    }
}

} // namespace vellomark
