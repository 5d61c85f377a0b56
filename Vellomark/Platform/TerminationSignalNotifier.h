#pragma once

#include <QObject>

#include <csignal>
#include <vector>

class QSocketNotifier;

namespace vellomark {

// Turns the POSIX signals that ask the process to end (SIGTERM, SIGINT, and SIGHUP: the
// session's end, a closed terminal) into a Qt signal on the GUI thread. The handler only
// writes the signal number into a pipe (the self-pipe pattern: nothing else is safe inside a
// signal handler); a socket notifier on the read end emits `received` from the event loop.
//
// The handlers can be put in place on their own, before anything else of the program runs
// (installHandlers()): a signal that arrives while the program starts up waits in the pipe
// and is delivered as soon as a notifier exists and the event loop runs.
//
// One notifier may exist at a time. Destroying it restores the handlers that were there
// before the pipe's handlers.
class TerminationSignalNotifier final : public QObject {
    Q_OBJECT

public:
    // SIGTERM, SIGINT and SIGHUP.
    static std::vector<int> endRequestSignals() { return {SIGTERM, SIGINT, SIGHUP}; }

    explicit TerminationSignalNotifier(std::vector<int> signalNumbers = endRequestSignals(),
                                       QObject* parent = nullptr);
    ~TerminationSignalNotifier() override;

    // Installs the pipe's handlers for `signalNumbers` unless they are in place already (a
    // later notifier takes them over, whatever signals it names). A signal the process was
    // started to ignore (SIGHUP under nohup) stays ignored. Needs no Qt object.
    // Returns false when the pipe or a handler could not be set up.
    static bool installHandlers(const std::vector<int>& signalNumbers = endRequestSignals());

    // False when the pipe or a handler could not be set up.
    bool isActive() const { return active_; }

signals:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
    bool active_ = false;
};

} // namespace vellomark
