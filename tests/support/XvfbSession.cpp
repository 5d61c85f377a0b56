#include "support/XvfbSession.h"

#include "support/Waits.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vellomark::test {

namespace {

// Whether a compositing manager has claimed screen 0 of `display` (it owns the
// _NET_WM_CM_S0 selection once it composites).
bool compositorRunning(const QString& display)
{
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(connection)) {
        const char* name = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}

} // namespace

XvfbSession::XvfbSession() : XvfbSession(Options{})
{
}

XvfbSession::XvfbSession(Options options)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        error_ = QStringLiteral("Xvfb is not installed");
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = QStringLiteral("pipe failed");
        return;
    }
    const int writeEnd = fds[1];
    server_ = std::make_unique<QProcess>();
    server_->setProgram(QStringLiteral("Xvfb"));
    server_->setArguments({QStringLiteral("-displayfd"), QString::number(writeEnd), QStringLiteral("-screen"),
                           QStringLiteral("0"),
                           QStringLiteral("%1x%2x24").arg(options.width).arg(options.height),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                           QStringLiteral("+extension"), QStringLiteral("RANDR")});
    server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_->setChildProcessModifier([writeEnd] {
        // Let the write end of the pipe survive exec in the server.
        fcntl(writeEnd, F_SETFD, 0);
    });
    server_->start();
    const bool started = server_->waitForStarted(kGenerousWaitMs);
    ::close(writeEnd);
    if (!started) {
        ::close(fds[0]);
        error_ = QStringLiteral("Xvfb did not start");
        return;
    }
    QByteArray number;
    QDeadlineTimer deadline(kGenerousWaitMs);
    while (!deadline.hasExpired()) {
        pollfd pfd{fds[0], POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0) {
            continue;
        }
        char buffer[16];
        const ssize_t count = ::read(fds[0], buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        number.append(buffer, count);
        if (number.contains('\n')) {
            break;
        }
    }
    ::close(fds[0]);
    number = number.trimmed();
    if (number.isEmpty()) {
        error_ = QStringLiteral("Xvfb did not report a display");
        return;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(number);

    if (options.compositor && !QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
        compositor_ = std::make_unique<QProcess>();
        compositor_->setProcessEnvironment(environment());
        compositor_->start(QStringLiteral("xcompmgr"), {});
        // Windows shown before the compositor has claimed the screen are drawn without it.
        if (compositor_->waitForStarted(kGenerousWaitMs)) {
            QDeadlineTimer claimed(kGenerousWaitMs);
            while (!compositorRunning(display_) && !claimed.hasExpired()) {
                if (compositor_->waitForFinished(10)) {
                    break; // it gave up: the session runs without it
                }
            }
        }
    }
}

XvfbSession::~XvfbSession()
{
    for (auto* process : {compositor_.get(), server_.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }
}

bool XvfbSession::isRunning() const
{
    return server_ && server_->state() == QProcess::Running && !display_.isEmpty();
}

QString XvfbSession::error() const
{
    return error_;
}

QString XvfbSession::display() const
{
    return display_;
}

QProcessEnvironment XvfbSession::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), display_);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

int XvfbSession::run(const QString& program, const QStringList& arguments, QByteArray* output,
                     int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace vellomark::test
