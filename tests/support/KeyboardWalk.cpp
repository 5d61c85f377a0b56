/*
 * Drives the real focus with synthetic key presses and reads back where it landed, so the walks
 * see what a keyboard user would. Tab moves between widgets, while a PaintedRowList is walked
 * inside with the arrow keys. Each walk leaves the focus where it ended, and the next one goes on
 * from there.
 */
#include "support/KeyboardWalk.h"

#include "UI/Accessibility.h"
#include "UI/PaintedRowList.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

namespace vellomark::test {

namespace {

// A row list is one widget, so the row and part are needed to tell its stops apart. A part below 0
// means the row itself, named through its accessible item; other widgets keep -1 for both. No
// focus gives a null widget.
TabStop currentStop()
{
    TabStop stop;
    stop.widget = QApplication::focusWidget();
    if (stop.widget == nullptr) {
        return stop;
    }
    if (auto* list = qobject_cast<ui::PaintedRowList*>(stop.widget.data())) {
        stop.row = list->currentRow();
        stop.part = list->currentPart();
        const QList<ui::PaintedRowPart> parts = list->rowParts(stop.row);
        if (stop.part >= 0 && stop.part < parts.size()) {
            stop.name = parts[stop.part].name;
        } else if (QAccessibleInterface* row = ui::accessibleItem(list, stop.row); stop.part < 0 && row) {
            stop.name = row->text(QAccessible::Name); // the row itself
        }
        return stop;
    }
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(stop.widget.data())) {
        stop.name = iface->text(QAccessible::Name);
    }
    return stop;
}

bool sameStop(const TabStop& a, const TabStop& b)
{
    // Names are left out, since different controls may share one.
    return a.widget == b.widget && a.row == b.row && a.part == b.part;
}

} // namespace

QList<TabStop> tabStops(QWidget* window, int limit)
{
    QList<TabStop> stops;
    if (QApplication::focusWidget() != nullptr && QApplication::focusWidget()->window() == window) {
        stops << currentStop();
    }
    for (int i = 0; i < limit; ++i) {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
        QTest::keyClick(target, Qt::Key_Tab);
        const TabStop stop = currentStop();
        // Only a return to the first stop ends the round; a cycle that misses it runs until the
        // limit. If nothing in the window had focus, the first Tab supplies that first stop.
        if (stop.widget == nullptr || (!stops.isEmpty() && sameStop(stop, stops.first()))) {
            break;
        }
        stops << stop;
    }
    return stops;
}

bool tabTo(QWidget* window, const QString& name, int limit)
{
    // Tab comes before the comparison, so a stop that already has the focus matches only after
    // coming round again. The limit alone ends a search without a match.
    for (int i = 0; i < limit; ++i) {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
        QTest::keyClick(target, Qt::Key_Tab);
        const TabStop stop = currentStop();
        if (stop.widget == nullptr) {
            return false;
        }
        if (stop.name == name) {
            return true;
        }
    }
    return false;
}

bool arrowTo(QWidget* window, QWidget* list, const QString& name, int limit)
{
    auto* rows = qobject_cast<ui::PaintedRowList*>(list);
    if (rows == nullptr) {
        return false;
    }
    for (int i = 0; i < limit && QApplication::focusWidget() != rows; ++i) {
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window,
                        Qt::Key_Tab);
    }
    if (QApplication::focusWidget() != rows) {
        return false;
    }
    QTest::keyClick(rows, Qt::Key_Home);
    if (rows->currentPart() < 0) {
        QTest::keyClick(rows, Qt::Key_Right); // from the row itself to its parts
    }
    // The counter only bounds the walk; the list's own current row says where it is. Left is
    // pressed once per part, enough to come back from the last one, then names are compared before
    // each Right, so a match keeps the keyboard on that part.
    for (int row = 0; row < rows->rowCount(); ++row) {
        const qsizetype parts = rows->rowParts(rows->currentRow()).size();
        for (qsizetype part = 0; part < parts; ++part) {
            QTest::keyClick(rows, Qt::Key_Left);
        }
        for (qsizetype part = 0; part < parts; ++part) {
            if (currentStop().name == name) {
                return true;
            }
            QTest::keyClick(rows, Qt::Key_Right);
        }
        QTest::keyClick(rows, Qt::Key_Down);
    }
    return false;
}

QString describeStops(const QList<TabStop>& stops)
{
    QStringList lines;
    for (const TabStop& stop : stops) {
        // The widget pointer clears itself when the widget is destroyed, so such a stop prints
        // only its name.
        lines << QStringLiteral("%1 \"%2\"")
                     .arg(stop.widget != nullptr ? QString::fromLatin1(stop.widget->metaObject()->className())
                                                 : QString(),
                          stop.name);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace vellomark::test
