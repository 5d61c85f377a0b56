// Shows a few lines of known text in black on white at a fixed place of the X display it is
// started on, for the end-to-end capture test and the capture benchmark, and prints "READY"
// once the window is on the screen. Runs until it is killed.
//
//     CaptureTextProbe <x> <y> <width> <height> <line>...

#include "support/Waits.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QLabel>
#include <QWindow>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 6) {
        std::fputs("usage: CaptureTextProbe <x> <y> <width> <height> <line>...\n", stderr);
        return 2;
    }
    QLabel label(arguments.mid(5).join(QLatin1Char('\n')), nullptr,
                 Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    label.setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    label.setFont(font);
    label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label.setMargin(24);
    label.setStyleSheet(QStringLiteral("QLabel { background: white; color: black; }"));
    label.setGeometry(arguments[1].toInt(), arguments[2].toInt(), arguments[3].toInt(), arguments[4].toInt());
    label.show();
    QDeadlineTimer bound(vellomark::test::kGenerousWaitMs);
    while (!(label.windowHandle() && label.windowHandle()->isExposed())) {
        if (bound.hasExpired()) {
            return 2;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QApplication::processEvents();
    QApplication::sync();
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
    return app.exec();
}
