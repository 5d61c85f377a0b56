#pragma once

#include <QObject>

#include <csignal>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace vellomark {

// Turns the POSIX signals that ask the process to end (SIGTERM, SIGINT) into a Qt
// signal on the GUI thread. The handler only writes the signal number into a pipe (the
// self-pipe pattern: nothing else is safe inside a signal handler); a socket notifier
// on the read end emits `received` from the event loop.
//
// One notifier may exist at a time. Destroying it restores the handlers it replaced.
class TerminationSignalNotifier final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignalNotifier(std::vector<int> signalNumbers = {SIGTERM, SIGINT},
                                       QObject* parent = nullptr);
    ~TerminationSignalNotifier() override;

    // False when the pipe or a handler could not be set up.
    bool isActive() const { return active_; }

signals:
    void received(int signalNumber);

private:
    void drain();

    std::vector<int> signalNumbers_;
    std::vector<struct sigaction> previous_;
    QSocketNotifier* notifier_ = nullptr;
    bool active_ = false;
};

} // namespace vellomark
