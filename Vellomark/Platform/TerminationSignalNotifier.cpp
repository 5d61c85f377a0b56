#include "Platform/TerminationSignalNotifier.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vellomark {

namespace {

// The pipe of the installed handlers; -1 when there are none.
volatile sig_atomic_t writeFd = -1;
int readFd = -1;
// The signals the handlers were installed for and the actions they replaced.
std::vector<int> handledSignals;
std::vector<struct sigaction> replacedActions;
// Whether a notifier reads the pipe.
bool notifierAttached = false;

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

void uninstallHandlers()
{
    for (size_t index = 0; index < handledSignals.size(); ++index) {
        ::sigaction(handledSignals[index], &replacedActions[index], nullptr);
    }
    handledSignals.clear();
    replacedActions.clear();
    const int fd = writeFd;
    writeFd = -1;
    ::close(fd);
    ::close(readFd);
    readFd = -1;
}

} // namespace

bool TerminationSignalNotifier::installHandlers(const std::vector<int>& signalNumbers)
{
    if (writeFd >= 0) {
        return true;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    readFd = fds[0];
    writeFd = fds[1];
    for (const int number : signalNumbers) {
        struct sigaction old {};
        if (::sigaction(number, nullptr, &old) != 0) {
            uninstallHandlers();
            return false;
        }
        if (old.sa_handler == SIG_IGN) {
            continue; // started to ignore it (nohup, a background job): it stays ignored
        }
        struct sigaction action {};
        action.sa_handler = forwardSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(number, &action, &old) != 0) {
            uninstallHandlers();
            return false;
        }
        handledSignals.push_back(number);
        replacedActions.push_back(old);
    }
    return true;
}

TerminationSignalNotifier::TerminationSignalNotifier(std::vector<int> signalNumbers, QObject* parent)
    : QObject(parent)
{
    if (notifierAttached || !installHandlers(signalNumbers)) {
        return; // another notifier owns the handlers, or there are none
    }
    notifierAttached = true;
    // Bytes written before now (a signal during start-up) wake the notifier at once.
    notifier_ = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignalNotifier::drain);
    active_ = true;
}

TerminationSignalNotifier::~TerminationSignalNotifier()
{
    if (!active_) {
        return;
    }
    delete notifier_;
    notifierAttached = false;
    uninstallHandlers();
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
