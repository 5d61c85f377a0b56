// The floating capture panel on the X server in DISPLAY, over a white backdrop, reached
// through the real floating capture road with fake selection, recognition and extraction.
// Prints "REVIEW <panel window> <x> <y> <width> <height> <corner radius>" once the review is on
// the screen (the visible card, in screen coordinates), and "CONFIRMATION ..." likewise after the
// command "CONFIRM" (which asks the review for its tasks). "QUIT" ends it.
//
//     FloatingPanelProbe [--chinese]
#include "Capture/FloatingCapturePanel.h"
#include "Capture/FloatingCapturePipelineController.h"
#include "Capture/FloatingCaptureReviewFlowView.h"
#include "Capture/OCRReviewSheet.h"
#include "Confirmation/TaskConfirmationView.h"
#include "FakeCaptureServices.h"
#include "UI/LanguageSource.h"
#include "UI/VellomarkModalShell.h"
#include "support/ProbeOutput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace {

using namespace vellomark;
using namespace vellomark::test;

void say(const QString& line)
{
    tellTest(line);
}

VellomarkModalShell* visibleShell(FloatingCapturePanel* panel)
{
    for (VellomarkModalShell* shell : panel->findChildren<VellomarkModalShell*>()) {
        if (shell->isVisibleTo(panel)) {
            return shell;
        }
    }
    return nullptr;
}

// The visible card of the panel's content, in screen coordinates.
QRect visibleCard(FloatingCapturePanel* panel)
{
    const VellomarkModalShell* shell = visibleShell(panel);
    return shell != nullptr ? QRect(shell->mapToGlobal(shell->cardRect().topLeft()), shell->cardRect().size())
                            : QRect();
}

// Says `stage` with the panel's window and card once the panel is on the screen and drawn.
void reportWhenShown(FloatingCapturePipelineController& controller, const QString& stage)
{
    auto* poll = new QTimer(&controller);
    poll->setInterval(50);
    int settled = 0;
    QObject::connect(poll, &QTimer::timeout, [&controller, stage, poll, settled]() mutable {
        FloatingCapturePanel* panel = controller.panel();
        if (!panel || !panel->windowHandle() || !panel->windowHandle()->isExposed() ||
            visibleCard(panel).isEmpty()) {
            settled = 0;
            return;
        }
        // A few turns more, so that the content's second layout and drawing have reached the screen.
        if (++settled < 6) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        const QRect card = visibleCard(panel);
        say(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                .arg(stage)
                .arg(panel->winId())
                .arg(card.x())
                .arg(card.y())
                .arg(card.width())
                .arg(card.height())
                .arg(visibleShell(panel)->fields().layout.cornerRadius));
    });
    poll->start();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (QApplication::arguments().contains(QStringLiteral("--chinese"))) {
        ui::LanguageSource::shared().setLanguage(AppLanguage::Chinese);
    }
    QTemporaryDir directory;
    FakeCaptureWorld world(
        std::make_shared<UserDefaults>(directory.filePath(QStringLiteral("defaults.json"))));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    world.selection.script = {capturedRegion(1)};
    world.recognition.script = {ocrResult(QStringLiteral("Buy milk tomorrow\nCall Ann at five"))};
    world.ai.script = {extraction(
        {titled(QStringLiteral("Buy milk tomorrow")), titled(QStringLiteral("Call Ann at five"))})};
    auto screens = std::make_shared<FixedScreens>();
    screens->described = {{1, screen, 1, true}};

    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    // A line short of the screen: a window manager would take a focused window without a
    // frame that covers the whole screen for a full-screen one, and keep it above the panel.
    backdrop.setGeometry(screen.adjusted(0, 0, 0, -1));
    backdrop.setStyleSheet(QStringLiteral("background: white"));
    backdrop.show();

    FloatingCapturePipelineController controller(world.services(), screens);
    QObject::connect(&controller, &FloatingCapturePipelineController::runFinished,
                     [&controller] { reportWhenShown(controller, QStringLiteral("REVIEW")); });
    QTimer::singleShot(0, [&controller] { controller.start(QStringLiteral("hotkey")); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QCoreApplication::exit(0);
            return;
        }
        for (const QByteArray& command : QByteArray(buffer, static_cast<int>(count)).split('\n')) {
            if (command == "CONFIRM") {
                auto* flow = controller.panel()
                                 ? qobject_cast<FloatingCaptureReviewFlowView*>(controller.panel()->content())
                                 : nullptr;
                if (flow && flow->reviewSheet()) {
                    QObject::connect(
                        flow, &FloatingCaptureReviewFlowView::stageChanged, &controller,
                        [&controller] { reportWhenShown(controller, QStringLiteral("CONFIRMATION")); },
                        Qt::SingleShotConnection);
                    flow->reviewSheet()->extractButton()->click();
                }
            } else if (command == "QUIT") {
                QCoreApplication::exit(0);
            }
        }
    });
    return application.exec();
}
