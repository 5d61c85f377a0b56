/*
 * Draws a task's priority as a flag and the priority's name on one line, as a widget or directly
 * into another painter. The static functions do the work through SummaryLine, and the widget feeds
 * them its stored priority, overdue state and current language.
 */
#include "Today/TaskPrioritySummary.h"

#include "Today/SummaryLine.h"
#include "UI/LanguageSource.h"
#include "UI/TaskPriorityStyle.h"
#include "UI/VellomarkTheme.h"

namespace vellomark {

namespace {

constexpr qreal kHeight = 20;
const QString kFlag = QStringLiteral("flag.fill");

} // namespace

TaskPrioritySummary::TaskPrioritySummary(ui::LanguageSource& language, TodoTaskPriority priority,
                                         bool overdue, QWidget* parent)
    : ui::PaintedView(parent), language_(language), priority_(priority), overdue_(overdue)
{
    setMeasure([this] { return QSizeF(width(priority_, language_.copy()), kHeight); });
    setPainter([this](QPainter& painter, const QRectF& frame) {
        paint(painter, frame.left(), frame.center().y(), frame.width(), priority_, overdue_,
              language_.copy());
    });
    // The priority's name differs by language and so does its width, so a language change needs
    // the same refresh as a new priority.
    connect(&language_, &ui::LanguageSource::languageChanged, this, &TaskPrioritySummary::refresh);
}

void TaskPrioritySummary::setPriority(TodoTaskPriority priority, bool overdue)
{
    priority_ = priority;
    overdue_ = overdue;
    refresh();
}

// Overdue overrides the priority's own colour but leaves the name as it is, which is why width()
// doesn't ask for it.
QColor TaskPrioritySummary::color(TodoTaskPriority priority, bool overdue)
{
    return overdue ? VellomarkTheme::danger() : ui::priorityColor(priority);
}

QString TaskPrioritySummary::symbol()
{
    return kFlag;
}

qreal TaskPrioritySummary::width(TodoTaskPriority priority, const AppCopy& copy)
{
    return SummaryLine::width(ui::priorityName(priority, copy));
}

void TaskPrioritySummary::paint(QPainter& painter, qreal left, qreal centreY, qreal maxWidth,
                                TodoTaskPriority priority, bool overdue, const AppCopy& copy)
{
    SummaryLine::paint(painter, left, centreY, maxWidth, kFlag, ui::priorityName(priority, copy),
                       color(priority, overdue));
}

} // namespace vellomark
