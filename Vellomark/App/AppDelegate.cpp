#include "App/AppDelegate.h"

#include "App/AppTerminationCoordinator.h"
#include "App/MainWindowLookup.h"
#include "App/VellomarkCommands.h"
#include "Core/AppTerminationState.h"
#include "Platform/TerminationSignalNotifier.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vellomark {

AppDelegate::AppDelegate(Clock& clock, QObject* parent) : QObject(parent), delayedWork_(clock)
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    if (!signalNotifier_) {
        signalNotifier_ = std::make_unique<TerminationSignalNotifier>();
        connect(signalNotifier_.get(), &TerminationSignalNotifier::received, this,
                [] { AppTerminationCoordinator::runQuitSequence(); });
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &AppDelegate::applicationShouldTerminate);
        QCoreApplication::instance()->installEventFilter(this);
    }
    recoverMainWindowVisibility();
}

void AppDelegate::applicationShouldHandleReopen()
{
    recoverMainWindowVisibility();
}

void AppDelegate::applicationShouldTerminate()
{
    if (AppTerminationState::isTerminating()) {
        return;
    }
    AppTerminationCoordinator::runQuitSequence(false);
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        // The session ending (logout, shutdown) or Qt itself: left to Qt, the request would
        // first ask every window to close, and one that refuses would keep the process alive.
        AppTerminationCoordinator::runQuitSequence();
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // The menu commands take the key as their shortcut in the main and settings windows;
        // in any other window (a floating panel, the capture overlay) it arrives here.
        const auto* key = static_cast<const QKeyEvent*>(event);
        const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
        if (QKeySequence(pressed) == VellomarkCommands::quitShortcut()) {
            AppTerminationCoordinator::requestQuitFromUser();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::recoverMainWindowVisibility()
{
    for (const auto delay : kRecoveryDelays) {
        delayedWork_.runAfter(delay, [] { ensureMainWindowVisible(); });
    }
}

void AppDelegate::ensureMainWindowVisible()
{
    const QList<QWidget*> windows = MainWindowLookup::mainWindowsByIdentifierOrTitle();
    if (windows.isEmpty() || AppTerminationState::isTerminating()) {
        return;
    }
    for (QWidget* window : windows) {
        if (window->isVisible() && !window->isMinimized()) {
            return;
        }
    }
    for (QWidget* window : windows) {
        MainWindowLookup::bringForward(window);
    }
}

} // namespace vellomark
