#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace vellomark {

// Finding and raising the application's main window among its top-level windows.
namespace MainWindowLookup {

// The main window's identifier (its object name) and title.
inline const QString kIdentifier = QStringLiteral("VellomarkMainWindow");
inline const QString kTitle = QStringLiteral("Vellomark");

// Floating panels (tool windows, popups, splash screens) and tooltips are no main windows.
bool isPanel(const QWidget* window);

// The windows that carry the identifier; when none does, the windows titled
// "Vellomark". Panels are left out; the application's window order is kept.
QList<QWidget*> mainWindows();

// One pass: the non-panel windows that carry the identifier or the title.
QList<QWidget*> mainWindowsByIdentifierOrTitle();

// Shows the window (restoring it when minimised), raises it and gives it the focus.
void bringForward(QWidget* window);

// Activates the application: the first visible main window gets the focus.
void activateApplication();

// Activates the application at its main window, from whichever of its windows: the main
// window is shown (when closed or minimised), raised over the application's other windows and
// given the focus.
void bringMainWindowForward();

} // namespace MainWindowLookup

} // namespace vellomark
