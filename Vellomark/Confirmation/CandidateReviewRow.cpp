/*
 * Lays out, paints and hit-tests one row of the review list. Painting and hit testing both take
 * their geometry from columnsFor, so the check box that is drawn and the one that reacts to a
 * click cannot drift apart. The text methods turn the draft into strings, which paint places on a
 * common vertical centre. Nothing is cached, so every call reads the draft again, and it has to
 * point to a live candidate before a text method or paint is called.
 */
#include "Confirmation/CandidateReviewRow.h"

#include "Confirmation/Core/CandidateDueText.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TabularDigits.h"
#include "UI/TaskPriorityStyle.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vellomark {

namespace {

// The title gets whatever these widths leave. Padding on both sides and the fixed columns add up
// to 332, so a row 600 wide has a title column of 268.
constexpr int kPadding = 8;
constexpr int kCheckBoxWidth = 30;
constexpr int kPositionWidth = 28;
constexpr int kPriorityWidth = 82;
constexpr int kDueWidth = 92;
constexpr int kConfidenceWidth = 84;
constexpr qreal kCornerRadius = 8;
constexpr qreal kDotSize = 9;

// QPainter::drawText at a point expects the baseline, not the top of the text. With a line height
// of 20 and an ascent of 16, a box 56 high gives 18 + 16 = 34 below its top.
qreal baselineFor(const QRectF& box, const QFontMetricsF& metrics)
{
    return box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
}

// Drawing at a point does not clip, so the text is shortened with an ellipsis to the box width
// first. The painter keeps this font and pen afterwards, so code that draws next has to set its
// own.
void drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
              const QColor& color)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(
        QPointF(box.left(), baselineFor(box, metrics)),
        metrics.elidedText(ui::singleLineText(text), Qt::ElideRight, std::max<qreal>(0, box.width())));
}

struct Columns {
    QRectF checkBox;
    QRectF position;
    QRectF title;
    QRectF priority;
    QRectF due;
    QRectF confidence;
};

// Columns run left to right from the row's own left edge, so the same code serves a row at the
// origin and one further down the list. Below a width of 332 the title shrinks to 0 and the last
// columns keep their size, running past the right edge.
Columns columnsFor(const QRectF& row)
{
    Columns c;
    qreal x = row.left() + kPadding;
    const qreal right = row.right() - kPadding;
    c.checkBox = QRectF(x, row.top(), kCheckBoxWidth, row.height());
    x += kCheckBoxWidth;
    c.position = QRectF(x, row.top(), kPositionWidth, row.height());
    x += kPositionWidth;
    const qreal fixedTail = kPriorityWidth + kDueWidth + kConfidenceWidth;
    c.title = QRectF(x, row.top(), std::max<qreal>(0, right - fixedTail - x), row.height());
    x = c.title.right();
    c.priority = QRectF(x, row.top(), kPriorityWidth, row.height());
    c.due = QRectF(c.priority.right(), row.top(), kDueWidth, row.height());
    c.confidence = QRectF(c.due.right(), row.top(), kConfidenceWidth, row.height());
    return c;
}

} // namespace

// The result covers x from 8 to 37 over the full row height. The padding to its left therefore
// counts as the row, while points above or below the drawn symbol still count as the check box.
QRect CandidateReviewRow::checkBoxRect(int width)
{
    return columnsFor(QRectF(0, 0, width, kHeight)).checkBox.toRect();
}

CandidateReviewRow::Part CandidateReviewRow::partAt(const QPoint& point, int width)
{
    return checkBoxRect(width).contains(point) ? Part::checkBox : Part::row;
}

QString CandidateReviewRow::titleText(const AppCopy& copy) const
{
    // Only an empty title gets the placeholder; one made of spaces is returned as it is.
    return draft->title.isEmpty() ? copy.pick("Title", "标题") : draft->title;
}

QString CandidateReviewRow::dueText(const AppCopy& copy, const QDateTime& now, const QLocale& locale) const
{
    return candidateDueText(draft->hasDueAt, draft->dueAt, now, copy, locale, CandidateDueTextForm::dateOnly);
}

QString CandidateReviewRow::confidenceText() const
{
    // Truncating instead of rounding keeps 0.999 at 99%, so 100% is not shown for anything less
    // than full confidence.
    const double percent = std::trunc(draft->confidence * 100.0);
    // Normalised candidates lie between 0 and 1; anything that is not a number shows a dash.
    if (!std::isfinite(percent) || std::abs(percent) > 1.0e9) {
        return QStringLiteral("\u2014");
    }
    // The check above also keeps this cast defined, because C++ gives no result for converting
    // NaN, infinity or a value outside the integer's range.
    return QString::number(static_cast<qint64>(percent)) + QLatin1Char('%');
}

void CandidateReviewRow::paint(QPainter& painter, const QRect& rect, const AppCopy& copy,
                               const QDateTime& now, const QLocale& locale) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF row(rect);
    // The card goes first because everything else is painted over it. Focus changes only the card
    // and inclusion only the check box, so the two can be combined freely.
    ui::paintRoundedCard(painter, row, kCornerRadius,
                         isFocused ? ui::withOpacity(VellomarkTheme::accent(), 0.065) : ui::whiteAt(0.7),
                         isFocused ? ui::withOpacity(VellomarkTheme::accent(), 0.92)
                                   : VellomarkModalTheme::controlStroke(),
                         isFocused ? 1.4 : 1.0);

    const Columns c = columnsFor(row);
    ui::paintSymbol(
        painter, c.checkBox, isIncluded ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
        18, isIncluded ? VellomarkTheme::accent() : ui::withOpacity(VellomarkTheme::secondaryText(), 0.78),
        ui::FontWeight::bold);

    const QFont positionFont = ui::systemFont(13, ui::FontWeight::semibold);
    const QString position = QString::number(index);
    const QFontMetricsF positionMetrics(positionFont);
    painter.setFont(positionFont);
    painter.setPen(VellomarkTheme::secondaryText());
    painter.drawText(QPointF(c.position.center().x() - positionMetrics.horizontalAdvance(position) / 2,
                             baselineFor(c.position, positionMetrics)),
                     position);

    drawLine(painter, c.title, titleText(copy), ui::systemFont(15, ui::FontWeight::semibold),
             VellomarkTheme::primaryText());

    const QFont rowFont = ui::systemFont(14, ui::FontWeight::medium);
    const QFontMetricsF rowMetrics(rowFont);
    // Without this the dot would be outlined with the pen left over from the title. The drawLine
    // call that follows sets a pen again.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::priorityColor(draft->priority));
    painter.drawEllipse(
        QRectF(c.priority.left(), c.priority.center().y() - kDotSize / 2 + 0.5, kDotSize, kDotSize));
    // The name starts 9 + 7 = 16 after the column's left edge, which leaves 66 of the 82 for text
    // before it is elided.
    drawLine(painter, c.priority.adjusted(kDotSize + 7, 0, 0, 0), ui::priorityName(draft->priority, copy),
             rowFont, VellomarkTheme::primaryText());

    constexpr qreal dueSymbolSize = 13;
    ui::paintSymbol(painter, QRectF(c.due.left(), c.due.top(), dueSymbolSize, c.due.height()),
                    QStringLiteral("calendar"), dueSymbolSize, VellomarkTheme::secondaryText(),
                    ui::FontWeight::semibold);
    drawLine(painter, c.due.adjusted(dueSymbolSize + 6, 0, 0, 0), dueText(copy, now, locale), rowFont,
             VellomarkTheme::secondaryText());

    const QString percent = confidenceText();
    // The pen still holds the secondary colour of the due text, and the percentage does not go
    // through drawLine, so it is set here.
    painter.setPen(VellomarkTheme::primaryText());
    ui::drawTabularText(painter, QPointF(c.confidence.left(), baselineFor(c.confidence, rowMetrics)), percent,
                        rowFont);
    if (draft->needsReview) {
        // The mark follows the measured text instead of a fixed position: a percentage 30 wide
        // puts it 37 into the column.
        const qreal x = c.confidence.left() + ui::tabularTextWidth(percent, rowFont) + 7;
        ui::paintSymbol(painter, QRectF(x, c.confidence.top(), 14, c.confidence.height()),
                        QStringLiteral("exclamationmark.circle"), 14, ui::systemOrange(),
                        ui::FontWeight::semibold);
    }
}

} // namespace vellomark
