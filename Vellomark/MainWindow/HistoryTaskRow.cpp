/*
 * Lays out and paints one history row from both ends inward: the delete button and accessory text
 * take their room at the trailing edge, the symbol at the leading edge, and the title gets what is
 * left. The functions keep no state, so a row depends only on its rectangle and content. The
 * delete button's square comes from one function that the list's hit tests use too, which keeps
 * the clickable area in step with the painted one.
 */
#include "MainWindow/HistoryTaskRow.h"

#include "Core/OutsideText.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/RootTheme.h"
#include "UI/Shadows.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark {

namespace {

constexpr int kPadding = 16;
constexpr int kSpacing = 8;
constexpr int kLabelSpacing = 12;
constexpr int kDeleteSide = 32;
constexpr qreal kIconWidth = 22;

} // namespace

// The title is put on one line before it is measured, so the cut fits the text that is drawn.
// Isolation comes last, so that eliding cannot cut into its result.
QString HistoryTaskRow::shownTitle(const QString& title, const QFont& font, qreal width)
{
    return isolatedText(QFontMetricsF(font).elidedText(ui::singleLineText(title), Qt::ElideRight, width));
}

// For a row of 600 by 54 the square starts at x = 600 - 16 - 32 = 552 and y = (54 - 32) / 2 = 11.
QRect HistoryTaskRow::deleteButtonRect(const QSize& rowSize)
{
    return {rowSize.width() - kPadding - kDeleteSide, (rowSize.height() - kDeleteSide) / 2, kDeleteSide,
            kDeleteSide};
}

// Deletion wins over the status: a task that was done and then deleted shows the bin.
QString HistoryTaskRow::symbolFor(const TodoTask& task)
{
    return !task.isDeleted() && task.status == TodoTaskStatus::Done ? QStringLiteral("checkmark.circle")
                                                                    : QStringLiteral("trash");
}

// `content.task` must be set, as it is dereferenced without a check. It is read only during the
// call.
void HistoryTaskRow::paint(QPainter& painter, const QRect& row, const Content& content)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is placed from `frame`, so the whole row moves up together while `row`
    // stays put.
    const QRectF frame = QRectF(row).translated(0, content.hovering ? -1 : 0);
    // Half a pixel inward, so the 1-pixel outline, centred on the path, stays inside the frame.
    const QPainterPath shape = ui::continuousRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 10);
    if (content.hovering) {
        ui::paintShadow(painter, shape, {ui::blackAt(0.04), 10, QPointF(0, 4)},
                        frame.adjusted(-14, -10, 14, 18));
    }
    painter.fillPath(shape, ui::whiteAt(content.hovering ? 0.96 : 0.86));
    painter.setPen(
        QPen(content.hovering ? ui::withOpacity(RootTheme::accent(), 0.2) : ui::blackAt(0.045), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    // The edge the accessory text ends at. In a 600-wide row at x = 0 it is 584 without a delete
    // button, and 552 - 8 = 544 with one.
    qreal right = frame.right() - kPadding;
    if (content.hasDelete) {
        const QRectF button = QRectF(deleteButtonRect(row.size())).translated(frame.topLeft());
        painter.fillPath(ui::continuousRoundedRect(button, 7),
                         ui::withOpacity(RootTheme::destructive(), 0.08));
        ui::paintSymbol(painter, button, QStringLiteral("trash"), 15, RootTheme::destructive(),
                        ui::FontWeight::semibold);
        right = button.left() - kSpacing;
    }
    const QFont accessoryFont = ui::systemFont(13, ui::FontWeight::medium);
    const qreal accessoryWidth = QFontMetricsF(accessoryFont).horizontalAdvance(content.accessory);
    const QRectF accessory(right - accessoryWidth, frame.top(), accessoryWidth + 1, frame.height());
    painter.setFont(accessoryFont);
    painter.setPen(RootTheme::secondaryText());
    painter.drawText(accessory, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, content.accessory);

    const QRectF icon(frame.left() + kPadding, frame.top(), kIconWidth, frame.height());
    ui::paintSymbol(painter, icon, symbolFor(*content.task), 18, RootTheme::secondaryText(),
                    ui::FontWeight::semibold);
    const QFont titleFont = ui::systemFont(15, ui::FontWeight::semibold);
    const qreal titleLeft = icon.right() + kLabelSpacing;
    // In a row at x = 0 the title starts at 16 + 22 + 12 = 50; with the accessory starting at 500
    // it gets 500 - 12 - 50 = 438.
    const QRectF title(titleLeft, frame.top(), accessory.left() - kLabelSpacing - titleLeft, frame.height());
    painter.setFont(titleFont);
    painter.setPen(RootTheme::primaryText());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     shownTitle(content.task->title, titleFont, title.width()));
    painter.restore();
}

} // namespace vellomark
