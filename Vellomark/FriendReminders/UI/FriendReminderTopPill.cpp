/*
 * Draws a rounded pill with a symbol and a bold title, just wide enough for its text. sizeHint()
 * and paintEvent() rely on the same font, padding and gap, so a change in one must be matched in
 * the other or the title is cut off.
 */
#include "FriendReminders/UI/FriendReminderTopPill.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace vellomark {

namespace {

constexpr qreal kFontSize = 13;
constexpr qreal kGap = 6;

QFont pillFont()
{
    return ui::systemFont(kFontSize, ui::FontWeight::bold);
}

} // namespace

FriendReminderTopPill::FriendReminderTopPill(const QString& systemImage, const QColor& color, QWidget* parent)
    : QWidget(parent), symbol_(systemImage), color_(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FriendReminderTopPill::setTitle(const QString& title)
{
    if (title_ == title) {
        return;
    }
    title_ = title;
    updateGeometry();
    update();
}

QSize FriendReminderTopPill::sizeHint() const
{
    const qreal text = QFontMetricsF(pillFont()).horizontalAdvance(title_);
    // Padding 12, symbol 13, gap 6 and padding 12 make 43 besides the text: a title 80.2 wide
    // gives 123.2, rounded up to 124 so that the last letter keeps its room.
    return {qCeil(12 + kFontSize + kGap + text + 12), 36};
}

void FriendReminderTopPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::paintRoundedCard(painter, QRectF(rect()), 8, ui::withOpacity(color_, 0.08),
                         ui::withOpacity(color_, 0.18));
    ui::paintSymbol(painter, QRectF(12, (height() - kFontSize) / 2, kFontSize, kFontSize), symbol_, kFontSize,
                    color_, ui::FontWeight::bold);
    painter.setFont(pillFont());
    painter.setPen(color_);
    painter.drawText(QRectF(12 + kFontSize + kGap, 0, width() - 24 - kFontSize - kGap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title_);
}

} // namespace vellomark
