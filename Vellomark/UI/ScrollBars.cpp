/*
 * Styles scroll bars with a fixed style sheet and makes a scrolling page follow the keyboard
 * focus. The area overloads accept null and do nothing; the one taking a bar needs a real one.
 */
#include "UI/ScrollBars.h"

#include "UI/FocusRing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

namespace vellomark::ui {

void applyOverlayScrollBarStyle(QScrollBar* bar)
{
    // The minimum lengths keep the thumb large enough to grab on a very long page.
    static const QString style = QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0 2px 2px 2px; }"
        "QScrollBar::handle { background: rgba(0, 0, 0, 64); border-radius: 4px; }"
        "QScrollBar::handle:vertical { min-height: 28px; }"
        "QScrollBar::handle:horizontal { min-width: 28px; }"
        "QScrollBar::handle:hover { background: rgba(0, 0, 0, 102); }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
    bar->setStyleSheet(style);
}

void applyOverlayScrollBarStyle(QAbstractScrollArea* area)
{
    if (area != nullptr) {
        applyOverlayScrollBarStyle(area->verticalScrollBar());
        applyOverlayScrollBarStyle(area->horizontalScrollBar());
    }
}

void makePageScroller(QScrollArea* area)
{
    if (area != nullptr) {
        area->setFocusPolicy(Qt::NoFocus);
    }
}

void keepFocusInView(QScrollArea* area)
{
    if (area == nullptr) {
        return;
    }
    // Room for the ring, drawn a little outside the control.
    constexpr int kRingRoom = 8;
    // With the area as context object the connection ends when it is destroyed, so the captured
    // pointer is not used afterwards. Each call adds another connection, so one call per area is
    // enough.
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        // Read at each focus change, so a page set or replaced later is followed too.
        QWidget* page = area->widget();
        if (now == nullptr || page == nullptr || !page->isAncestorOf(now) || !area->isVisible()) {
            return;
        }
        QWidget* shown = focusRingTarget(now);
        // The ring may belong to another widget; one outside the page cannot be scrolled to, so
        // the focused control is used.
        if (shown == nullptr || !page->isAncestorOf(shown)) {
            shown = now;
        }
        area->ensureWidgetVisible(shown, kRingRoom, kRingRoom);
    });
}

} // namespace vellomark::ui
