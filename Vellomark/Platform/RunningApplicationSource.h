#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vellomark {

// One application window that the window manager lists as a client.
struct RunningApplication {
    quint32 windowID = 0;
    // The two strings of the window's WM_CLASS: instance and class name.
    QString wmClassInstance;
    QString wmClassName;
    // The window's _NET_WM_PID, when it names a process of this machine.
    std::optional<qint64> processID;

    bool operator==(const RunningApplication&) const = default;

    // Whether the application goes by `identifier`: its WM_CLASS class name or instance,
    // compared character for character. An empty identifier names nothing.
    bool hasIdentifier(const QString& identifier) const
    {
        return !identifier.isEmpty() && (wmClassName == identifier || wmClassInstance == identifier);
    }
};

// The running applications and the means to bring one forward. Read afresh at every
// call; nothing is ever launched. GUI thread only.
class RunningApplicationSource {
public:
    virtual ~RunningApplicationSource() = default;

    // The client windows in the window manager's order (oldest first).
    virtual QList<RunningApplication> runningApplications() const = 0;
    // Asks the window manager to activate the window (raise, de-iconify, focus); true
    // when the request was delivered.
    virtual bool activate(const RunningApplication& application) = 0;

    // The X11 source on the application's own connection, or one that knows no
    // application when the application does not run on X11.
    static std::unique_ptr<RunningApplicationSource> createForApplication();
};

// The source of a session without X11: no application runs, nothing is activated.
class NoRunningApplicationSource final : public RunningApplicationSource {
public:
    QList<RunningApplication> runningApplications() const override { return {}; }
    bool activate(const RunningApplication&) override { return false; }
};

} // namespace vellomark
