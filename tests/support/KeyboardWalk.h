#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace vellomark::test {

// Where one press of Tab left the focus: a view, and for a list that walks its rows the row
// and the part; `name` is what a screen reader says of it.
struct TabStop {
    QPointer<QWidget> widget;
    QString name;
    int row = -1;
    int part = -1;
};

// Presses Tab in the active window `window` from the focused view (or from the window) until
// the focus comes back to the first stop, and returns the stops in order, starting with the
// focused view. Stops after `limit`
// presses.
QList<TabStop> tabStops(QWidget* window, int limit = 300);
// Presses Tab until the focus is on the stop named `name`; false when a whole round of the
// window's stops passes without it.
bool tabTo(QWidget* window, const QString& name, int limit = 300);
// Tabs to the list that walks its rows (`list`, one Tab stop), then walks its rows and their
// parts with the arrow keys until the part named `name` has the keyboard; false when no part
// of any row has that name.
bool arrowTo(QWidget* window, QWidget* list, const QString& name, int limit = 300);
// The stops' names one per line, for a failure message.
QString describeStops(const QList<TabStop>& stops);

} // namespace vellomark::test
