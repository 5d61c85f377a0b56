#pragma once

#include "support/Waits.h"

#include <QProcess>
#include <QString>

#include <memory>

namespace vellomark::test {

// A private X server for one test: Xvfb on a free display number (chosen by the server
// itself through -displayfd), optionally with the xcompmgr compositor for tests that
// screenshot translucent windows. Everything is stopped when the session ends.
class XvfbSession {
public:
    struct Options {
        int width = 1600;
        int height = 1000;
        bool compositor = false;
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

private:
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> compositor_;
    QString display_;
    QString error_;
};

} // namespace vellomark::test
