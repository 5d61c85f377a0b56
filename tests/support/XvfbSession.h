#pragma once

#include "support/Waits.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <utility>

#include <memory>

namespace vellomark::test {

// A private X server for one test: Xvfb on a free display number (chosen by the server
// itself through -displayfd), optionally with the xcompmgr compositor for tests that
// screenshot translucent windows. Everything is stopped when the session ends.
// The integer settings as an XSETTINGS manager publishes them (little-endian).
QByteArray xsettingsList(const QList<std::pair<QByteArray, qint32>>& integers, quint32 serial = 1);

class XvfbSession {
public:
    struct Options {
        int width = 1600;
        int height = 1000;
        bool compositor = false;
        // The compositing manager casts window shadows (xcompmgr -c), as many desktops do.
        bool compositorShadows = false;
        // Runs the openbox window manager (with its default configuration) on the server.
        bool windowManager = false;
    };

    XvfbSession();
    explicit XvfbSession(Options options);
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    // False when Xvfb could not be started; `error()` then says why.
    bool isRunning() const;
    QString error() const;
    // The DISPLAY value, like ":17".
    QString display() const;
    // A process environment with DISPLAY set to this server and QT_QPA_PLATFORM=xcb.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // Runs a program (xdotool, import, ...) against this display and returns its exit code
    // (-1 when it had to be killed after `timeoutMs`); its standard output is stored in
    // `output` when given.
    int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
            int timeoutMs = kGenerousWaitMs) const;
    // Acts as the screen's XSETTINGS manager, publishing `settings` (an _XSETTINGS_SETTINGS
    // value); a later call replaces what was published, as a manager does on a change.
    bool publishXSettings(const QByteArray& settings);

    // Starts the xcompmgr compositing manager now (with window shadows when asked), as a
    // desktop may start one after the application; returns whether it has claimed the screen.
    bool startCompositor(bool shadows);

    // Ends the server (and what runs on it) as a display that goes away does: its clients
    // lose their connection. Then starts a new server with the same options, on a display
    // number of its own; false when it could not be started.
    bool restart();

    // Whether the requested window manager runs (it has announced itself on the root window).
    bool hasWindowManager() const;

    // The windows directly under the root, bottom of the stack first.
    QList<quint32> stackingOrder() const;
    // The window directly under the root that holds `window` (itself, or the window manager's
    // frame around it); 0 when it is gone.
    quint32 topLevelWindow(quint32 window) const;

private:
    void start();
    void stop();

    Options options_;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> compositor_;
    std::unique_ptr<QProcess> windowManager_;
    std::unique_ptr<QTemporaryDir> windowManagerHome_;
    QString display_;
    // The XSETTINGS manager's connection and window, once something was published.
    struct XSettingsOwner;
    std::unique_ptr<XSettingsOwner> xsettings_;
    QString error_;
};

} // namespace vellomark::test
