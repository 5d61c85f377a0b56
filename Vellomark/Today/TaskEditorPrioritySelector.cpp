#include "Today/TaskEditorPrioritySelector.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/TaskPriorityStyle.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vellomark {

namespace {

constexpr qreal kDotSize = 9;
constexpr qreal kDotSpacing = 10;
constexpr qreal kCornerRadius = 10;
constexpr int kSegmentCount = 3;

} // namespace

TaskEditorPrioritySelector::TaskEditorPrioritySelector(ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), language_(language)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(&language_, &ui::LanguageSource::languageChanged, this, [this] { update(); });
}

void TaskEditorPrioritySelector::setPriority(TodoTaskPriority priority)
{
    if (priority_ != priority) {
        priority_ = priority;
        update();
    }
}

QRect TaskEditorPrioritySelector::segmentRect(TodoTaskPriority priority) const
{
    // Two 1-point dividers stand between the three equal segments.
    const int index = priorityRank(priority);
    const qreal segment = (width() - (kSegmentCount - 1)) / static_cast<qreal>(kSegmentCount);
    const int left = static_cast<int>(std::round(index * (segment + 1)));
    const int right = static_cast<int>(std::round(index * (segment + 1) + segment));
    return {left, 0, right - left, height()};
}

QSize TaskEditorPrioritySelector::sizeHint() const
{
    return {420, kHeight};
}

QSize TaskEditorPrioritySelector::minimumSizeHint() const
{
    return {180, kHeight};
}

void TaskEditorPrioritySelector::mouseReleaseEvent(QMouseEvent* event)
{
    for (const TodoTaskPriority priority : kAllTodoTaskPriorities) {
        if (segmentRect(priority).contains(event->position().toPoint())) {
            setPriority(priority);
            emit priorityChanged(priority);
            return;
        }
    }
}

void TaskEditorPrioritySelector::paintEvent(QPaintEvent*)
{
    const AppCopy copy = language_.copy();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath frame =
        ui::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius);
    painter.fillPath(frame, Qt::white);
    painter.save();
    painter.setClipPath(frame);
    const QFont font = ui::systemFont(16, ui::FontWeight::bold);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const TodoTaskPriority priority : kAllTodoTaskPriorities) {
        const QRect segment = segmentRect(priority);
        const bool selected = priority == priority_;
        if (selected) {
            painter.fillRect(segment, ui::withOpacity(VellomarkTheme::accent(), 0.07));
        }
        const QString name = ui::priorityName(priority, copy);
        const qreal labelWidth = kDotSize + kDotSpacing + metrics.horizontalAdvance(name);
        const qreal left = segment.left() + (segment.width() - labelWidth) / 2;
        const qreal middle = segment.center().y() + 0.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::priorityColor(priority));
        painter.drawEllipse(QRectF(left, middle - kDotSize / 2, kDotSize, kDotSize));
        painter.setPen(selected ? VellomarkTheme::accent() : VellomarkTheme::primaryText());
        painter.drawText(
            QPointF(left + kDotSize + kDotSpacing, middle + (metrics.ascent() - metrics.descent()) / 2),
            name);
        if (priority != TodoTaskPriority::Low) {
            painter.fillRect(QRect(segment.right() + 1, 0, 1, height()),
                             VellomarkModalTheme::controlStroke());
        }
    }
    painter.restore();
    painter.setPen(QPen(VellomarkModalTheme::controlStroke(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
}

} // namespace vellomark
