// The real status island on the X server in DISPLAY, over a backdrop window that reports the
// clicks it receives. Prints "READY <island window> <backdrop window>" once the island is on
// the screen, then one line per event: "BACKDROP_CLICK x y", "GLOBAL_PRESS", "PAINTED <ms>"
// (the expanded list painted, <ms> after the poll that saw the pointer inside), "COLLAPSED"
// (after HOVER_OUT, the island compact again and its panel back at the size it was shown
// with). Reads commands from standard input: "HOVER_IN", "HOVER_OUT", "QUIT", "FLIGHT" (shows a flight,
// then prints "FLIGHT <panel window>"), "WINDOW" (shows an ordinary window, then prints
// "WINDOW <window>").
//
//     StatusIslandProbe [--real-pointer] [--tasks N] [--compositing] [--chinese]
//
// With --real-pointer the island reads the X pointer as the application does, instead of the
// commands. With --compositing the island asks the X server whether a compositing manager
// runs, as the application does, and is see-through when one does; otherwise it is shaped.
// With --chinese the island speaks Chinese.
#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Core/LocalSettingsStore.h"
#include "Core/TaskStore.h"
#include "FlightReminders/FlightReminderPanelController.h"
#include "Platform/GlobalMouseDownMonitor.h"
#include "Platform/PointerPosition.h"
#include "Platform/UserDefaults.h"
#include "StatusIsland/StatusIslandExpandedContent.h"
#include "StatusIsland/StatusIslandFloatingView.h"
#include "StatusIsland/StatusIslandHostingView.h"
#include "StatusIsland/StatusIslandPanel.h"
#include "StatusIsland/StatusIslandSurface.h"
#include "StatusIsland/StatusIslandWindowController.h"
#include "UI/LanguageSource.h"
#include "support/ProbeOutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace {

using namespace vellomark;

void say(const QString& line)
{
    test::tellTest(line);
}

class Backdrop final : public QWidget {
protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint global = event->globalPosition().toPoint();
        say(QStringLiteral("BACKDROP_CLICK %1 %2").arg(global.x()).arg(global.y()));
    }
};

// The window system's watch, reporting each press it passes on.
class ReportingMonitors final : public GlobalMouseDownMonitorSource {
public:
    std::unique_ptr<GlobalMouseDownMonitor> install(std::function<void()> handler) override
    {
        return real_->install([handler = std::move(handler)] {
            say(QStringLiteral("GLOBAL_PRESS"));
            handler();
        });
    }

private:
    std::unique_ptr<GlobalMouseDownMonitorSource> real_ =
        GlobalMouseDownMonitorSource::createForApplication();
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool realPointer = arguments.contains(QStringLiteral("--real-pointer"));
    if (arguments.contains(QStringLiteral("--chinese"))) {
        ui::LanguageSource::shared().setLanguage(AppLanguage::Chinese);
    }
    int taskCount = 3;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--tasks"));
        at >= 0 && at + 1 < arguments.size()) {
        taskCount = arguments[at + 1].toInt();
    }

    QTemporaryDir directory;
    LocalSettingsStore settings(
        std::make_shared<UserDefaults>(directory.filePath(QStringLiteral("defaults.json"))));
    TodoTaskList tasks;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < taskCount; ++i) {
        TodoTask task;
        task.id = QUuid::createUuid();
        task.title = QStringLiteral("Task %1").arg(i + 1);
        task.dueAt = now.addSecs(3600 * (i + 1));
        task.createdAt = now;
        task.updatedAt = now;
        tasks.append(task);
    }
    TaskStore taskStore(tasks);
    AgentRunStore runs;

    Backdrop backdrop;
    backdrop.setWindowFlags(Qt::FramelessWindowHint);
    // A line short of the screen: a window manager would take a focused window without a
    // frame that covers the whole screen for a full-screen one, and keep it above the island.
    backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry().adjusted(0, 0, 0, -1));
    backdrop.setStyleSheet(QStringLiteral("background: white"));
    backdrop.show();
    backdrop.activateWindow();

    bool hoverInside = false;
    std::optional<qint64> sawInsideAt;
    QElapsedTimer elapsed;
    elapsed.start();
    ReportingMonitors monitors;
    StatusIslandWindowController::Dependencies dependencies;
    dependencies.mouseDownMonitors = &monitors;
    if (!arguments.contains(QStringLiteral("--compositing"))) {
        dependencies.compositingAvailable = [] { return false; };
    }
    StatusIslandWindowController* controllerPointer = nullptr;
    const PointerPosition pointer;
    dependencies.pointerLocation = [&]() -> QPoint {
        QPoint location;
        if (realPointer) {
            location = pointer.current();
        } else {
            const QRect panel = controllerPointer && controllerPointer->panel()
                                    ? controllerPointer->panel()->geometry()
                                    : QRect();
            location = hoverInside ? QPoint(panel.center().x(), 5) : QPoint(0, 700);
        }
        if (!sawInsideAt && controllerPointer && controllerPointer->state() == StatusIslandState::Compact &&
            controllerPointer->panel() && controllerPointer->panel()->geometry().contains(location)) {
            sawInsideAt = elapsed.nsecsElapsed();
        }
        return location;
    };
    StatusIslandWindowController controller(std::move(dependencies));
    controllerPointer = &controller;
    controller.configure({&taskStore, &settings, &runs, [] {}, [](const QString&) {}});

    QObject::connect(&controller, &QObject::destroyed, [] {});
    QMetaObject::Connection paintedConnection;
    auto watchPaints = [&] {
        if (!controller.hostingView() || paintedConnection) {
            return;
        }
        paintedConnection =
            QObject::connect(controller.hostingView()->rootView()->surface()->expandedContent(),
                             &StatusIslandExpandedContent::painted, [&] {
                                 if (sawInsideAt) {
                                     say(QStringLiteral("PAINTED %1")
                                             .arg((elapsed.nsecsElapsed() - *sawInsideAt) / 1e6, 0, 'f', 2));
                                     sawInsideAt.reset();
                                 }
                             });
    };
    watchPaints();
    // With the real pointer the panel's enter event may see the pointer before the poll does.
    struct EnterWatch final : QObject {
        std::function<void()> onEnter;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
                onEnter();
            }
            return false;
        }
    } enterWatch;
    enterWatch.onEnter = [&] {
        if (!sawInsideAt && controller.state() == StatusIslandState::Compact) {
            sawInsideAt = elapsed.nsecsElapsed();
        }
    };
    if (controller.hostingView()) {
        controller.hostingView()->installEventFilter(&enterWatch);
    }

    QSize compactPanelSize;
    QTimer ready;
    ready.setInterval(10);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        StatusIslandPanel* panel = controller.panel();
        if (panel && panel->windowHandle() && panel->windowHandle()->isExposed() && backdrop.windowHandle() &&
            backdrop.windowHandle()->isExposed()) {
            ready.stop();
            compactPanelSize = panel->windowHandle()->geometry().size();
            say(QStringLiteral("READY %1 %2").arg(panel->winId()).arg(backdrop.winId()));
        }
    });
    ready.start();

    FlightReminderPanelController::Services flightServices;
    flightServices.prefersReducedMotion = [] { return true; };
    FlightReminderPanelController flights(std::nullopt, SystemClock::shared(), std::move(flightServices));
    QWidget ordinaryWindow(nullptr, Qt::FramelessWindowHint);
    ordinaryWindow.setStyleSheet(QStringLiteral("background: #3060c0"));
    ordinaryWindow.setGeometry(QGuiApplication::primaryScreen()->geometry().adjusted(0, 0, 0, -200));
    // Reports a window once it is mapped.
    auto reportWhenExposed = [](const QString& name, QWidget* window) {
        auto* poll = new QTimer(window);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [name, window, poll] {
            if (window->windowHandle() && window->windowHandle()->isExposed()) {
                poll->stop();
                poll->deleteLater();
                say(QStringLiteral("%1 %2").arg(name).arg(window->winId()));
            }
        });
        poll->start();
    };

    QTimer collapsed;
    collapsed.setInterval(10);
    QObject::connect(&collapsed, &QTimer::timeout, [&] {
        const StatusIslandPanel* panel = controller.panel();
        if (controller.state() == StatusIslandState::Compact && panel && panel->windowHandle() &&
            panel->windowHandle()->geometry().size() == compactPanelSize) {
            collapsed.stop();
            say(QStringLiteral("COLLAPSED"));
        }
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QApplication::quit();
            return;
        }
        for (const QByteArray& command : QByteArray(buffer, static_cast<int>(count)).split('\n')) {
            if (command == "HOVER_IN") {
                hoverInside = true;
            } else if (command == "HOVER_OUT") {
                hoverInside = false;
                collapsed.start();
            } else if (command == "FLIGHT") {
                TodoTask task;
                task.id = QUuid::createUuid();
                task.title = QStringLiteral("Flight over the island");
                FlightReminderActions actions;
                actions.presentation =
                    FlightReminderPresentation(QStringLiteral("Done"), FlightReminderPresentation::Kind::Task,
                                               FlightReminderFlagTheme::Standard);
                flights.show(task, actions, false, FlightReminderBannerStyle::Normal);
                reportWhenExposed(QStringLiteral("FLIGHT"), flights.panel());
            } else if (command == "WINDOW") {
                ordinaryWindow.show();
                reportWhenExposed(QStringLiteral("WINDOW"), &ordinaryWindow);
            } else if (command == "QUIT") {
                QApplication::quit();
            }
        }
    });
    return application.exec();
}
