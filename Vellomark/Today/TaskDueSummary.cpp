/*
 * Shows a due time by joining wording, symbol and colour and leaving the drawing to SummaryLine.
 * The widget's callbacks go through the static width and paint, so a caller that draws without a
 * widget gets the same look. A new due time or a language change leads to a refresh.
 */
#include "Today/TaskDueSummary.h"

#include "Core/Clock.h"
#include "Today/Core/TaskPillTexts.h"
#include "Today/SummaryLine.h"
#include "UI/LanguageSource.h"
#include "UI/VellomarkTheme.h"

namespace vellomark {

namespace {

constexpr qreal kHeight = 20;

} // namespace

TaskDueSummary::TaskDueSummary(ui::LanguageSource& language, const Clock& clock, const QDateTime& dueAt,
                               TodoTaskDeadlineState state, QWidget* parent)
    : ui::PaintedView(parent), language_(language), clock_(clock), dueAt_(dueAt), state_(state)
{
    setMeasure([this] { return QSizeF(width(dueText()), kHeight); });
    setPainter([this](QPainter& painter, const QRectF& frame) {
        paint(painter, frame.left(), frame.center().y(), frame.width(), dueText(), state_);
    });
    // The wording, and with it the width, depends on the language, so the line is measured again
    // as well as redrawn.
    connect(&language_, &ui::LanguageSource::languageChanged, this, &TaskDueSummary::refresh);
}

void TaskDueSummary::setDue(const QDateTime& dueAt, TodoTaskDeadlineState state)
{
    dueAt_ = dueAt;
    state_ = state;
    refresh();
}

QString TaskDueSummary::dueText() const
{
    // Built afresh on each call from the current clock and language. The state is the one last
    // handed in; it is not worked out again here, and it also picks the symbol and the colour.
    return TaskPillTexts::dueText(dueAt_, state_, language_.copy(), clock_.now());
}

QColor TaskDueSummary::color(TodoTaskDeadlineState state)
{
    return state == TodoTaskDeadlineState::Overdue ? VellomarkTheme::danger()
                                                   : VellomarkTheme::secondaryText();
}

QString TaskDueSummary::symbol(TodoTaskDeadlineState state)
{
    return state == TodoTaskDeadlineState::Overdue ? QStringLiteral("exclamationmark.triangle.fill")
                                                   : QStringLiteral("calendar");
}

qreal TaskDueSummary::width(const QString& text)
{
    return SummaryLine::width(text);
}

void TaskDueSummary::paint(QPainter& painter, qreal left, qreal centreY, qreal maxWidth, const QString& text,
                           TodoTaskDeadlineState state)
{
    SummaryLine::paint(painter, left, centreY, maxWidth, symbol(state), text, color(state));
}

} // namespace vellomark
