// Runs one real screen-region selection on the X display it is started on, for the X11
// selection test. It covers the screen with a window showing a known pattern, starts the
// selection, prints "READY" once the overlay is up, and after the user (xdotool) finishes
// prints either
//     REGION <x> <y> <width> <height> <displayID>
// and saves the captured pixels to the PNG path given as its argument, or
//     ERROR <message>
// Exit status 0 after a region, 1 after an error, 2 when it could not start.
//
// With "--from-menu" after the path it first opens a menu over the pattern and prints
//     MENU <x> <y>
// the point of its one item, which starts the selection when it is chosen, as the
// application's own menu does; without it the selection starts as from the hot key. With
// "--chinese" the overlay speaks Simplified Chinese.

#include "Capture/CaptureOverlayView.h"
#include "Capture/ScreenCaptureCoordinator.h"
#include "Core/VellomarkError.h"
#include "SelectionPattern.h"
#include "support/ProbeOutput.h"
#include "support/Waits.h"

#include <QApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <optional>

using namespace vellomark;

namespace {

class PatternWindow final : public QWidget {
public:
    PatternWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image(size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                row[x] = test::selectionPatternPixel(x, y);
            }
        }
        QPainter(this).drawImage(0, 0, image);
        painted = true;
    }

public:
    bool painted = false;
};

void say(const QString& line)
{
    test::tellTest(line);
}

// Runs the selection, prints its outcome, stores the exit status and ends the event loop.
QCoro::Task<> runSelection(QString outputPath, AppCopy copy, CaptureOrigin origin, int* status)
{
    ScreenCaptureCoordinator coordinator;
    try {
        const CapturedRegion region = co_await coordinator.startSelectionCapture(copy, origin);
        if (region.image) {
            region.image->save(outputPath, "PNG");
        }
        say(QStringLiteral("REGION %1 %2 %3 %4 %5")
                .arg(region.bounds.x())
                .arg(region.bounds.y())
                .arg(region.bounds.width())
                .arg(region.bounds.height())
                .arg(region.displayID));
        *status = 0;
    } catch (const VellomarkError& error) {
        say(QStringLiteral("ERROR ") + error.message());
        *status = 1;
    }
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2 || QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fputs("usage: CaptureSelectionProbe <output.png> [--from-menu] [--chinese] (on an X display)\n",
                   stderr);
        return 2;
    }
    const QString outputPath = QString::fromLocal8Bit(argv[1]);
    const QStringList options = QApplication::arguments().mid(2);
    const bool fromMenu = options.contains(QStringLiteral("--from-menu"));
    const AppCopy copy{options.contains(QStringLiteral("--chinese")) ? AppLanguage::Chinese
                                                                     : AppLanguage::English};

    PatternWindow pattern;
    pattern.setGeometry(QGuiApplication::primaryScreen()->geometry());
    pattern.show();
    QDeadlineTimer bound(test::kGenerousWaitMs);
    while (!(pattern.painted && pattern.windowHandle() && pattern.windowHandle()->isExposed())) {
        if (bound.hasExpired()) {
            std::fputs("the pattern window was never shown\n", stderr);
            return 2;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Let the server finish drawing the pattern before the screen is read.
    QApplication::sync();
    QApplication::processEvents();

    int status = -1;
    std::optional<QCoro::Task<>> selection;
    QMenu menu;
    if (fromMenu) {
        QAction* start = menu.addAction(QStringLiteral("Capture in Window, from a menu that is wide"));
        QObject::connect(start, &QAction::triggered, [&] {
            selection.emplace(runSelection(outputPath, copy, CaptureOrigin::ownWindow, &status));
        });
        menu.popup(QPoint(240, 180));
        while (!(menu.windowHandle() && menu.windowHandle()->isExposed())) {
            if (bound.hasExpired()) {
                std::fputs("the menu was never shown\n", stderr);
                return 2;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QApplication::sync();
        const QPoint item = menu.mapToGlobal(menu.actionGeometry(start).center());
        say(QStringLiteral("MENU %1 %2").arg(item.x()).arg(item.y()));
    } else {
        selection.emplace(runSelection(outputPath, copy, CaptureOrigin::hotKey, &status));
    }
    // Report readiness once the first overlay is mapped.
    QTimer readiness;
    QObject::connect(&readiness, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* overlay = qobject_cast<CaptureOverlayView*>(widget);
            if (overlay && overlay->windowHandle() && overlay->windowHandle()->isExposed()) {
                readiness.stop();
                say(QStringLiteral("READY"));
                return;
            }
        }
    });
    readiness.start(20);
    if (status < 0) {
        app.exec();
    }
    return status < 0 ? 2 : status;
}
