#include "App/AppDelegate.h"

#include "App/AppTerminationCoordinator.h"
#include "App/MainWindowLookup.h"
#include "Core/AppTerminationState.h"
#include "Platform/TerminationSignalNotifier.h"

#include <QCoreApplication>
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
