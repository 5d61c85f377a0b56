/*
 * Measures and draws a pill from a Look, either as a widget or straight into a painted row. The
 * static width() and paint() hold all the geometry, and the widget only passes its stored look to
 * them, so both uses come out alike. The two must be changed together, as paint() sizes its
 * background with width().
 */
#include "Today/TaskMetaPill.h"

#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark {

namespace {

constexpr qreal kPadding = 7;
constexpr qreal kCornerRadius = 5;
constexpr qreal kSymbolSize = 10;
constexpr ui::FontWeight kSymbolWeight = ui::FontWeight::bold;
constexpr qreal kDotSize = 6;

QFont pillFont()
{
    return ui::systemFont(12, ui::FontWeight::bold);
}

// The mark and the gap after it, or 0 without a mark. A valid dot wins over a symbol, in the same
// order as in paint().
qreal markWidth(const TaskMetaPill::Look& look)
{
    if (look.dot.isValid()) {
        return kDotSize + look.spacing;
    }
    if (!look.systemImage.isEmpty()) {
        return kSymbolSize + look.spacing;
    }
    return 0;
}

} // namespace

void TaskMetaPill::prepareSymbol(const Look& look)
{
    if (!look.systemImage.isEmpty()) {
        ui::prepareSymbol(look.systemImage, kSymbolSize, kSymbolWeight);
    }
}

TaskMetaPill::TaskMetaPill(QWidget* parent) : TaskMetaPill(Look{}, parent)
{
}

TaskMetaPill::TaskMetaPill(Look look, QWidget* parent) : ui::PaintedView(parent)
{
    // These callbacks read the look when they are called, so setLook() needs only to store it and
    // refresh.
    setMeasure([this] { return QSizeF(width(look_), kHeight); });
    setPainter([this](QPainter& painter, const QRectF& frame) {
        paint(painter, frame.left(), frame.center().y(), look_);
    });
    setToolTipText([this] { return look_.toolTip(); });
    setLook(std::move(look));
}

void TaskMetaPill::setLook(Look look)
{
    look_ = std::move(look);
    refresh();
}

qreal TaskMetaPill::width(const Look& look)
{
    // With a dot, the default spacing of 4 and text 40 wide, this is 14 + 10 + 40 = 64; paint()
    // starts the text at 7 + 10 = 17, which leaves 7 on the right.
    return kPadding * 2 + markWidth(look) +
           QFontMetricsF(pillFont()).horizontalAdvance(ui::singleLineText(look.text));
}

void TaskMetaPill::paint(QPainter& painter, qreal left, qreal centreY, const Look& look)
{
    const QRectF frame(left, centreY - kHeight / 2, width(look), kHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(frame, kCornerRadius), look.background);
    qreal x = frame.left() + kPadding;
    if (look.dot.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.dot);
        painter.drawEllipse(QRectF(x, centreY - kDotSize / 2, kDotSize, kDotSize));
        x += kDotSize + look.spacing;
    } else if (!look.systemImage.isEmpty()) {
        ui::paintSymbol(painter, QRectF(x, frame.top(), kSymbolSize, kHeight), look.systemImage, kSymbolSize,
                        look.foreground, kSymbolWeight);
        x += kSymbolSize + look.spacing;
    }
    const QFont font = pillFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(look.foreground);
    painter.drawText(QPointF(x, centreY - metrics.height() / 2 + metrics.ascent()),
                     ui::singleLineText(look.text));
    painter.restore();
}

} // namespace vellomark
