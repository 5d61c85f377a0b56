/*
 * Draws one line of bold text on an outlined rounded card of fixed height and derives its own
 * width from that text. The constructor gives the base view a measuring and a painting function
 * that both read look_ when they run, so setLook has only to store the new value and call refresh.
 */
#include "Today/CalendarStatusPill.h"

#include "UI/Fonts.h"
#include "UI/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark {

namespace {

constexpr qreal kInset = 9;
constexpr qreal kHeight = 26;
constexpr qreal kFontSize = 12;
constexpr qreal kMinimumScale = 0.82;

} // namespace

CalendarStatusPill::CalendarStatusPill(QWidget* parent) : ui::PaintedView(parent)
{
    setMeasure([this] {
        return QSizeF(
            kInset * 2 +
                QFontMetricsF(ui::systemFont(kFontSize, ui::FontWeight::bold)).horizontalAdvance(look_.text),
            kHeight);
    });
    setPainter([this](QPainter& painter, const QRectF& frame) {
        ui::paintRoundedCard(painter, frame, 6, look_.background, look_.stroke);
        const qreal room = std::max<qreal>(0, frame.width() - kInset * 2);
        QFont font = ui::systemFont(kFontSize, ui::FontWeight::bold);
        const qreal natural = QFontMetricsF(font).horizontalAdvance(look_.text);
        if (natural > room && natural > 0) {
            // In a frame 100 wide the room is 82: text 90 wide is set at 82/90 of 12 pt, about
            // 10.9, while text 120 wide stops at 0.82, 9.84 pt, and is elided.
            font = ui::systemFont(kFontSize * std::max(kMinimumScale, room / natural), ui::FontWeight::bold);
        }
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(look_.foreground);
        painter.drawText(
            QPointF(frame.left() + kInset, frame.center().y() - metrics.height() / 2 + metrics.ascent()),
            metrics.elidedText(look_.text, Qt::ElideRight, room));
    });
}

void CalendarStatusPill::setLook(Look look)
{
    look_ = std::move(look);
    refresh();
}

} // namespace vellomark
