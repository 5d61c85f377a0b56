/*
 * Finds the application's main windows by filtering Qt's top-level widgets by window type, object
 * name and title, and brings them to the front. Every lookup walks the widget list afresh, so no
 * state is kept between calls. Hidden widgets are in that list too, which is how a closed window
 * that still exists can be found and shown again.
 */
#include "App/MainWindowLookup.h"

#include <QApplication>
#include <QWidget>

namespace vellomark::MainWindowLookup {

bool isPanel(const QWidget* window)
{
    switch (window->windowType()) {
    case Qt::Tool:
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Drawer:
        return true;
    default:
        return false;
    }
}

QList<QWidget*> mainWindows()
{
    QList<QWidget*> byIdentifier;
    QList<QWidget*> byTitle;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (isPanel(window)) {
            continue;
        }
        // A window with both the identifier and the title counts once, as an identifier match.
        if (window->objectName() == kIdentifier) {
            byIdentifier << window;
        } else if (window->windowTitle() == kTitle) {
            byTitle << window;
        }
    }
    // Titles are only a fallback: with one window matching by identifier and two by title, the
    // result is the single identifier match.
    return byIdentifier.isEmpty() ? byTitle : byIdentifier;
}

QList<QWidget*> mainWindowsByIdentifierOrTitle()
{
    QList<QWidget*> result;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!isPanel(window) && (window->objectName() == kIdentifier || window->windowTitle() == kTitle)) {
            result << window;
        }
    }
    return result;
}

void bringForward(QWidget* window)
{
    if (window->isMinimized()) {
        // Clears just the minimised bit, so a window that was also maximised or full screen comes
        // back that way.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    // Showing comes first because a hidden window cannot take the activation.
    window->show();
    window->raise();
    window->activateWindow();
}

void activateApplication()
{
    for (QWidget* window : mainWindows()) {
        if (window->isVisible()) {
            window->activateWindow();
            return;
        }
    }
}

void bringMainWindowForward()
{
    const QList<QWidget*> windows = mainWindows();
    if (!windows.isEmpty()) {
        bringForward(windows.constFirst());
    }
}

} // namespace vellomark::MainWindowLookup
