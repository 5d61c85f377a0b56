/*
 * Runs an X server for a test as a child process, with a compositor and a window manager beside it
 * on request. start() launches Xvfb, reads the display number it chose from a pipe, and only then
 * starts the helpers, which need that number in their environment. The queries about the screen
 * each open a short connection of their own and close it again; only the XSETTINGS owner keeps one
 * open, because its window must live on. stop() takes everything down in reverse dependency order
 * and leaves the object ready for another start().
 */
#include "support/XvfbSession.h"

#include "support/Waits.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vellomark::test {

namespace {

// The atom named `name` on `connection`, or XCB_ATOM_NONE.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    // Creates the atom if the server does not know it yet, so the name can be asked for before the
    // program that uses it has started.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Whether a compositing manager has claimed screen 0 of `display` (it owns the
// _NET_WM_CM_S0 selection once it composites).
bool compositorRunning(const QString& display)
{
    // Opened anew for each question, so nothing is kept between polls. The object exists even
    // after a failed connect, which is why the disconnect below has no condition.
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_atom_t atom = atomNamed(connection, "_NET_WM_CM_S0");
        if (atom != XCB_ATOM_NONE) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr);
            // An atom may exist without an owner, as right after the lookup above created it.
            owned = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
    }
    xcb_disconnect(connection);
    return owned;
}

// Whether a window manager has announced itself (the root's _NET_SUPPORTING_WM_CHECK).
bool windowManagerRunning(const QString& display)
{
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool announced = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_atom_t atom = atomNamed(connection, "_NET_SUPPORTING_WM_CHECK");
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (atom != XCB_ATOM_NONE && screen) {
            // Reads at most one 32-bit unit and deletes nothing. The value length counts bytes, so
            // 4 means that a window id is there; a missing property gives 0.
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, screen->root, atom, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            announced = property && xcb_get_property_value_length(property) >= 4;
            std::free(property);
        }
    }
    xcb_disconnect(connection);
    return announced;
}

} // namespace

// Closing the connection makes the server destroy the window, and with it the selection and the
// published property. It must therefore stay open as long as the settings are to be seen.
struct XvfbSession::XSettingsOwner {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    ~XSettingsOwner()
    {
        if (connection) {
            xcb_disconnect(connection);
        }
    }
};

// Writes a 12-byte header (byte order, padding, serial, count), then for each setting its type,
// name and value. One setting with a 7-byte name takes 12 + 4 + 8 + 8 = 32 bytes. The same serial
// goes into the header and into every entry.
QByteArray xsettingsList(const QList<std::pair<QByteArray, qint32>>& integers, quint32 serial)
{
    QByteArray data;
    auto card32 = [&data](quint32 value) {
        // Lowest byte first whatever the host's order: 300 becomes 2C 01 00 00.
        for (int i = 0; i < 4; ++i) {
            data.append(static_cast<char>((value >> (8 * i)) & 0xff));
        }
    };
    // The first zero declares little-endian order, which card32 and the name lengths below must
    // match.
    data.append('\0').append(3, '\0');
    card32(serial);
    card32(static_cast<quint32>(integers.size()));
    for (const auto& [name, value] : integers) {
        data.append('\0').append('\0');
        // The length is that of the bare name, without the padding, in two bytes.
        data.append(static_cast<char>(name.size() & 0xff)).append(static_cast<char>(name.size() >> 8));
        // Fills the name up to a multiple of four: 7 bytes get one zero, 5 get three. The outer
        // remainder turns 4 into 0 when the name already fits.
        data.append(name).append((4 - name.size() % 4) % 4, '\0');
        card32(serial);
        // The cast keeps the bit pattern, so -1 is written as four FF bytes.
        card32(static_cast<quint32>(value));
    }
    return data;
}

XvfbSession::XvfbSession() : XvfbSession(Options{})
{
}

XvfbSession::XvfbSession(Options options) : options_(options)
{
    start();
}

// Every failure before the display number is known sets `error_` and returns with `display_`
// empty, so isRunning() is false. Trouble with the compositor or window manager leaves the server
// running and sets no error.
void XvfbSession::start()
{
    const Options& options = options_;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        error_ = QStringLiteral("Xvfb is not installed");
        return;
    }
    int fds[2];
    // Both ends are closed on exec, so other programs started from this process do not inherit
    // them; a stray copy of the write end would hide the server's exit from the reader.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = QStringLiteral("pipe failed");
        return;
    }
    // A descriptor keeps its number in the child, so this one can go on the command line.
    const int writeEnd = fds[1];
    server_ = std::make_unique<QProcess>();
    server_->setProgram(QStringLiteral("Xvfb"));
    // With -noreset the server keeps its state when the last client leaves, which happens here
    // whenever a short connection closes with no other client present.
    server_->setArguments({QStringLiteral("-displayfd"), QString::number(writeEnd), QStringLiteral("-screen"),
                           QStringLiteral("0"),
                           QStringLiteral("%1x%2x24").arg(options.width).arg(options.height),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                           QStringLiteral("+extension"), QStringLiteral("RANDR")});
    server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs in the child before exec, so the flag changes there and this process's descriptor keeps
    // its own.
    server_->setChildProcessModifier([writeEnd] {
        // Let the write end of the pipe survive exec in the server.
        fcntl(writeEnd, F_SETFD, 0);
    });
    server_->start();
    // After this wait the parent's write end is closed. While it stayed open, the read below could
    // not meet end of file if the server died.
    const bool started = server_->waitForStarted(kGenerousWaitMs);
    ::close(writeEnd);
    if (!started) {
        ::close(fds[0]);
        error_ = QStringLiteral("Xvfb did not start");
        return;
    }
    // The number may come in pieces, so reading goes on to the newline: "17\n" ends up as ":17".
    QByteArray number;
    QDeadlineTimer deadline(kGenerousWaitMs);
    while (!deadline.hasExpired()) {
        pollfd pfd{fds[0], POLLIN, 0};
        // A timeout and an interrupted call both lead back to the deadline check.
        if (::poll(&pfd, 1, 100) <= 0) {
            continue;
        }
        char buffer[16];
        const ssize_t count = ::read(fds[0], buffer, sizeof buffer);
        // Zero means that the server closed its end, usually by exiting; waiting longer would
        // bring nothing.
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

    if (options.compositor) {
        startCompositor(options.compositorShadows);
    }
    // A missing openbox is no error. Tests that need it can ask hasWindowManager().
    if (options.windowManager && !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        windowManager_ = std::make_unique<QProcess>();
        // Nothing of this machine's own openbox configuration takes part.
        windowManagerHome_ = std::make_unique<QTemporaryDir>();
        // environment() puts `display_` in, so this has to come after the number was read.
        QProcessEnvironment managerEnvironment = environment();
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            managerEnvironment.insert(QString::fromLatin1(variable), windowManagerHome_->path());
        }
        managerEnvironment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
        windowManager_->setProcessEnvironment(managerEnvironment);
        windowManager_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager_->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (windowManager_->waitForStarted(kGenerousWaitMs)) {
            QDeadlineTimer announced(kGenerousWaitMs);
            while (!windowManagerRunning(display_) && !announced.hasExpired()) {
                // Serves as the pause between polls and as the check for an early exit, which
                // would make further waiting useless.
                if (windowManager_->waitForFinished(10)) {
                    break;
                }
            }
        }
    }
}

bool XvfbSession::startCompositor(bool shadows)
{
    // The process object stays once it is made, even if the compositor gave up, so a later call
    // returns false until stop() has cleared it.
    if (display_.isEmpty() || compositor_ ||
        QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
        return false;
    }
    compositor_ = std::make_unique<QProcess>();
    compositor_->setProcessEnvironment(environment());
    compositor_->start(QStringLiteral("xcompmgr"),
                       shadows ? QStringList{QStringLiteral("-c")} : QStringList{});
    // Windows shown before the compositor has claimed the screen are drawn without it.
    if (!compositor_->waitForStarted(kGenerousWaitMs)) {
        return false;
    }
    QDeadlineTimer claimed(kGenerousWaitMs);
    while (!compositorRunning(display_) && !claimed.hasExpired()) {
        if (compositor_->waitForFinished(10)) {
            return false; // it gave up: the session runs without it
        }
    }
    // Asked again because the loop also ends when the deadline passes.
    return compositorRunning(display_);
}

XvfbSession::~XvfbSession()
{
    stop();
}

void XvfbSession::stop()
{
    // Goes first, while the server still runs, so that its connection closes in the normal way.
    xsettings_.reset();
    // The server comes last because the other two are its clients and would lose their display
    // under them. Each gets three seconds to end by itself before it is killed.
    for (auto* process : {windowManager_.get(), compositor_.get(), server_.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }
    windowManager_.reset();
    compositor_.reset();
    server_.reset();
    // Deletes the directory on disk, so openbox, whose home it is, must have ended before.
    windowManagerHome_.reset();
    // Cleared together with the error, so after a failed restart() both describe the new attempt.
    // The options stay, which gives the next server the same size and helpers.
    display_.clear();
    error_.clear();
}

bool XvfbSession::restart()
{
    stop();
    start();
    return isRunning();
}

bool XvfbSession::isRunning() const
{
    // The display is tested too, since the server process may be running without having reported
    // its number.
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
    // A program that prefers Wayland when this is set would otherwise open on the desktop of
    // whoever runs the test.
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

int XvfbSession::run(const QString& program, const QStringList& arguments, QByteArray* output,
                     int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    // Also fails when the program could not be started, so that gives -1 as well, and `output`
    // stays untouched.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    // After a crash the exit code means nothing, so -1 stands for it.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The first call makes the window and takes the selection; later calls reuse both and just replace
// the property, so clients keep watching the same window.
bool XvfbSession::publishXSettings(const QByteArray& settings)
{
    if (!xsettings_) {
        // Held locally until the setup is done. An early return then closes the connection, and
        // the next call starts afresh.
        auto owner = std::make_unique<XSettingsOwner>();
        owner->connection = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(owner->connection)) {
            return false;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(owner->connection)).data;
        owner->window = xcb_generate_id(owner->connection);
        // Never mapped: the window exists to own the selection and to carry the property.
        xcb_create_window(owner->connection, XCB_COPY_FROM_PARENT, owner->window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t selection = atomNamed(owner->connection, "_XSETTINGS_S0");
        if (selection == XCB_ATOM_NONE) {
            return false;
        }
        xcb_set_selection_owner(owner->connection, owner->window, selection, XCB_CURRENT_TIME);
        xsettings_ = std::move(owner);
    }
    const xcb_atom_t property = atomNamed(xsettings_->connection, "_XSETTINGS_SETTINGS");
    if (property == XCB_ATOM_NONE) {
        return false;
    }
    // The atom serves as the property's name and as its type. Format 8 sends plain bytes, which
    // the server does not swap, so the byte order declared in the data holds.
    xcb_change_property(xsettings_->connection, XCB_PROP_MODE_REPLACE, xsettings_->window, property, property,
                        8, static_cast<uint32_t>(settings.size()), settings.constData());
    // A round trip, so that the value is on the server when this returns.
    std::free(xcb_get_input_focus_reply(xsettings_->connection, xcb_get_input_focus(xsettings_->connection),
                                        nullptr));
    return true;
}

bool XvfbSession::hasWindowManager() const
{
    // The root's property can outlive the manager that set it, so the process has to be running as
    // well.
    return windowManager_ && windowManager_->state() == QProcess::Running && windowManagerRunning(display_);
}

QList<quint32> XvfbSession::stackingOrder() const
{
    // Stays empty when the connection or the query fails.
    QList<quint32> order;
    xcb_connection_t* connection = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
    const xcb_screen_t* screen = xcb_connection_has_error(connection)
                                     ? nullptr
                                     : xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
        if (tree) {
            // Points into the reply, so the ids are copied out before it is freed. The server
            // lists children from bottom to top.
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                order.append(children[i]);
            }
            std::free(tree);
        }
    }
    xcb_disconnect(connection);
    return order;
}

// Climbs one parent per query. For window 30 in a frame 20 under the root, the first query gives
// parent 20, the second finds the root above it, and the result is 20.
quint32 XvfbSession::topLevelWindow(quint32 window) const
{
    xcb_connection_t* connection = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
    quint32 current = window;
    while (!xcb_connection_has_error(connection) && current != 0) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr);
        // No reply means that the window is gone, perhaps destroyed during the climb.
        if (!tree) {
            current = 0;
            break;
        }
        const bool underRoot = tree->parent == tree->root;
        const quint32 parent = tree->parent;
        std::free(tree);
        if (underRoot) {
            break;
        }
        // The root has parent 0, so starting from the root itself ends the loop with 0.
        current = parent;
    }
    xcb_disconnect(connection);
    return current;
}

} // namespace vellomark::test
