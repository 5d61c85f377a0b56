#include "UI/OverlayScrollBar.h"

#include "UI/ScrollBars.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QSignalBlocker>

namespace vellomark::ui {

OverlayScrollBar* OverlayScrollBar::install(QAbstractScrollArea* area)
{
    return area != nullptr ? new OverlayScrollBar(area) : nullptr;
}

OverlayScrollBar::OverlayScrollBar(QAbstractScrollArea* area)
    : QScrollBar(Qt::Vertical, area), area_(area), source_(area->verticalScrollBar())
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyOverlayScrollBarStyle(this);
    hide();
    // The area sets its bar's range before its page step: the step is taken again once the
    // area has finished.
    connect(source_, &QScrollBar::rangeChanged, this, &OverlayScrollBar::follow);
    connect(source_, &QScrollBar::rangeChanged, this, &OverlayScrollBar::follow, Qt::QueuedConnection);
    connect(source_, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
    connect(this, &QScrollBar::valueChanged, source_, &QScrollBar::setValue);
    area->installEventFilter(this);
    follow();
}

bool OverlayScrollBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area_ && event->type() == QEvent::Resize) {
        place();
    }
    return QScrollBar::eventFilter(watched, event);
}

void OverlayScrollBar::follow()
{
    // Mirrored without moving the area's bar back: a range that shrinks clamps this bar's
    // position on the way.
    const QSignalBlocker quiet(this);
    setSingleStep(source_->singleStep());
    setPageStep(source_->pageStep());
    setRange(source_->minimum(), source_->maximum());
    setValue(source_->value());
    const bool scrolls = maximum() > minimum();
    if (scrolls) {
        place();
        raise();
    }
    setVisible(scrolls);
}

void OverlayScrollBar::place()
{
    const int width = sizeHint().width();
    const QRect inside = area_->contentsRect();
    setGeometry(inside.right() + 1 - width, inside.top(), width, inside.height());
}

} // namespace vellomark::ui
