/*
 * Shows one priority value as three painted segments and lets the mouse or the keyboard change it.
 * Both ways of picking end in setPriority, which stores the value, asks for a repaint and tells
 * the keyboard helper, and then priorityPicked is emitted; a caller of setPriority alone gets no
 * signal. segmentRect is the single source of geometry for painting, hit testing and the focus
 * ring, so the three agree. The remembered pressed segment ties a release to the press before it.
 */
#include "UI/PrioritySegmentedControl.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/SegmentKeyboard.h"
#include "UI/Shapes.h"
#include "UI/TaskPriorityStyle.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"
#include "UI/WheelScrollsPage.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vellomark::ui {

namespace {

constexpr qreal kDotSize = 9;
// Divides the width and bounds the index in priorityAt, while painting and hit testing walk
// kAllTodoTaskPriorities, so the two must agree in length.
constexpr int kSegmentCount = 3;

} // namespace

PrioritySegmentedControl::PrioritySegmentedControl(Style style, ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), style_(style), language_(language)
{
    setFixedHeight(style_.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::wheelScrollsPage(this);
    if (style_.pointingCursor) {
        setCursor(Qt::PointingHandCursor);
    }
    // The names are fetched afresh at each paint, so a repaint is enough to show a new language.
    connect(&language_, &ui::LanguageSource::languageChanged, this, [this] { update(); });
    SegmentKeyboard::Segments segments;
    segments.count = [] { return kSegmentCount; };
    segments.rect = [this](int segment) { return segmentRect(priorityAt(segment)); };
    segments.name = [this](int segment) { return ui::priorityName(priorityAt(segment), language_.copy()); };
    segments.selected = [this] { return priorityRank(priority_); };
    segments.pick = [this](int segment) {
        setPriority(priorityAt(segment));
        emit priorityPicked(priority_);
    };
    // The helper is a QObject child of this control, which therefore owns it. The ring's radius is
    // 2 less than the frame's because paintRing insets the segment by 2 on each side.
    keyboard_ = new SegmentKeyboard(
        this, std::move(segments), [](const AppCopy& copy) { return copy.pick("Priority", "优先级"); },
        RingShape::roundedRect(style_.cornerRadius - 2), language_);
}

TodoTaskPriority PrioritySegmentedControl::priorityAt(int segment)
{
    // Clamped so that a stray index cannot read outside the array: -1 gives the first priority and
    // 3 the last. The order here must match priorityRank, which segmentRect uses to turn a
    // priority back into an index.
    return kAllTodoTaskPriorities[static_cast<std::size_t>(std::clamp(segment, 0, kSegmentCount - 1))];
}

void PrioritySegmentedControl::setPriority(TodoTaskPriority priority)
{
    if (priority_ != priority) {
        priority_ = priority;
        update();
        keyboard_->selectionChanged();
    }
}

QRect PrioritySegmentedControl::segmentRect(TodoTaskPriority priority) const
{
    // Two 1-point dividers sit between the three equal segments.
    const int index = priorityRank(priority);
    const qreal segment = (width() - (kSegmentCount - 1)) / static_cast<qreal>(kSegmentCount);
    // Both edges are rounded from the exact position, so rounding errors do not add up. At width
    // 300 a segment is 99.33 wide: the segments cover 0 to 99, 100 to 200 and 201 to 300, leaving
    // columns 99 and 200 for the dividers.
    const int left = static_cast<int>(std::round(index * (segment + 1)));
    const int right = static_cast<int>(std::round(index * (segment + 1) + segment));
    return {left, 0, right - left, height()};
}

void PrioritySegmentedControl::paintEvent(QPaintEvent*)
{
    const AppCopy copy = language_.copy();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-wide outline on whole pixels inside the widget.
    const QPainterPath frame =
        ui::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style_.cornerRadius);
    painter.fillPath(frame, Qt::white);
    painter.save();
    if (style_.clipsToFrame) {
        painter.setClipPath(frame);
    }
    const QFont font = ui::systemFont(style_.fontPointSize, ui::FontWeight::bold);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const TodoTaskPriority priority : kAllTodoTaskPriorities) {
        const QRect segment = segmentRect(priority);
        const bool selected = priority == priority_;
        if (selected) {
            painter.fillRect(segment, ui::withOpacity(VellomarkTheme::accent(), style_.selectedFillOpacity));
        }
        const QString name = ui::priorityName(priority, copy);
        // Dot, gap and name are centred as one block; a name too wide for its segment overruns
        // both sides equally.
        const qreal labelWidth = kDotSize + style_.dotSpacing + metrics.horizontalAdvance(name);
        const qreal left = segment.left() + (segment.width() - labelWidth) / 2;
        const qreal middle = segment.center().y() + 0.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::priorityColor(priority));
        painter.drawEllipse(QRectF(left, middle - kDotSize / 2, kDotSize, kDotSize));
        painter.setPen(selected ? VellomarkTheme::accent() : VellomarkTheme::primaryText());
        const qreal baseline = style_.centresOnLetters ? middle + (metrics.ascent() - metrics.descent()) / 2
                                                       : middle - metrics.height() / 2 + metrics.ascent();
        painter.drawText(QPointF(left + kDotSize + style_.dotSpacing, baseline), name);
        if (priority != TodoTaskPriority::Low) {
            // QRect::right is the last column inside the segment, so the divider takes the next
            // one.
            painter.fillRect(QRect(segment.right() + 1, 0, 1, height()),
                             VellomarkModalTheme::controlStroke());
        }
    }
    // Ends the clip before the outline and the ring, which are drawn over the tint.
    painter.restore();
    painter.setPen(QPen(VellomarkModalTheme::controlStroke(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
    keyboard_->paintRing(painter);
}

void PrioritySegmentedControl::mousePressEvent(QMouseEvent* event)
{
    // Any new press forgets the earlier one, so pressing another button while the left is held
    // cancels the click.
    pressedSegment_ = -1;
    for (const TodoTaskPriority priority : kAllTodoTaskPriorities) {
        if (event->button() == Qt::LeftButton &&
            segmentRect(priority).contains(event->position().toPoint())) {
            pressedSegment_ = priorityRank(priority);
        }
    }
    event->accept();
}

void PrioritySegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = pressedSegment_;
    // Cleared before the early returns, so one press gives at most one pick.
    pressedSegment_ = -1;
    event->accept();
    if (pressed < 0 || event->button() != Qt::LeftButton) {
        return;
    }
    const TodoTaskPriority priority = priorityAt(pressed);
    if (!segmentRect(priority).contains(event->position().toPoint())) {
        return;
    }
    // The value is stored before the signal, so a slot that reads priority() sees the new one.
    setPriority(priority);
    emit priorityPicked(priority);
}

} // namespace vellomark::ui
