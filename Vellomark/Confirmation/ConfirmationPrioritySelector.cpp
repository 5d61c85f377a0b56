#include "Confirmation/ConfirmationPrioritySelector.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/TaskPriorityStyle.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace vellomark {

namespace {

constexpr int kHeight = 38;
constexpr qreal kDotSize = 9;
constexpr qreal kDotSpacing = 8;
constexpr qreal kCornerRadius = 8;
constexpr int kSegmentCount = 3;

} // namespace

ConfirmationPrioritySelector::ConfirmationPrioritySelector(ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), language_(language)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&language_, &ui::LanguageSource::languageChanged, this, [this] { update(); });
}

void ConfirmationPrioritySelector::setPriority(TodoTaskPriority priority)
{
    if (priority_ != priority) {
        priority_ = priority;
        update();
    }
}

QRect ConfirmationPrioritySelector::segmentRect(TodoTaskPriority priority) const
{
    // Two 1-point dividers sit between the three equal segments.
    const int index = priorityRank(priority);
    const qreal segment = (width() - (kSegmentCount - 1)) / static_cast<qreal>(kSegmentCount);
    const int left = static_cast<int>(std::round(index * (segment + 1)));
    const int right = static_cast<int>(std::round(index * (segment + 1) + segment));
    return {left, 0, right - left, height()};
}

QSize ConfirmationPrioritySelector::sizeHint() const
{
    return {300, kHeight};
}

QSize ConfirmationPrioritySelector::minimumSizeHint() const
{
    return {120, kHeight};
}

void ConfirmationPrioritySelector::paintEvent(QPaintEvent*)
{
    const AppCopy copy = language_.copy();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath frame =
        ui::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius);
    painter.fillPath(frame, Qt::white);

    const QFont font = ui::systemFont(14, ui::FontWeight::bold);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const TodoTaskPriority priority : kAllTodoTaskPriorities) {
        const QRect segment = segmentRect(priority);
        const bool selected = priority == priority_;
        if (selected) {
            // A plain rectangle: the control is not clipped to its rounded frame.
            painter.fillRect(segment, ui::withOpacity(VellomarkTheme::accent(), 0.08));
        }
        const QString name = ui::priorityName(priority, copy);
        const qreal labelWidth = kDotSize + kDotSpacing + metrics.horizontalAdvance(name);
        const qreal x = segment.left() + (segment.width() - labelWidth) / 2;
        const qreal centreY = segment.center().y() + 0.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::priorityColor(priority));
        painter.drawEllipse(QRectF(x, centreY - kDotSize / 2, kDotSize, kDotSize));
        painter.setPen(selected ? VellomarkTheme::accent() : VellomarkTheme::primaryText());
        painter.drawText(
            QPointF(x + kDotSize + kDotSpacing, centreY - metrics.height() / 2 + metrics.ascent()), name);
        if (priority != TodoTaskPriority::Low) {
            painter.fillRect(QRect(segment.right() + 1, 0, 1, height()),
                             VellomarkModalTheme::controlStroke());
        }
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(VellomarkModalTheme::controlStroke(), 1));
    painter.drawPath(frame);
}

void ConfirmationPrioritySelector::mousePressEvent(QMouseEvent* event)
{
    pressedSegment_ = -1;
    for (const TodoTaskPriority priority : kAllTodoTaskPriorities) {
        if (event->button() == Qt::LeftButton &&
            segmentRect(priority).contains(event->position().toPoint())) {
            pressedSegment_ = priorityRank(priority);
        }
    }
    event->accept();
}

void ConfirmationPrioritySelector::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = pressedSegment_;
    pressedSegment_ = -1;
    event->accept();
    if (pressed < 0 || event->button() != Qt::LeftButton) {
        return;
    }
    const TodoTaskPriority priority = kAllTodoTaskPriorities[static_cast<std::size_t>(pressed)];
    if (!segmentRect(priority).contains(event->position().toPoint())) {
        return;
    }
    setPriority(priority);
    emit priorityPicked(priority);
}

} // namespace vellomark
