/*
 * Measures and paints a one-line badge. sizeHint() asks for the title's width at full font size,
 * while paintEvent() works with the width the layout really gave, first scaling the font and then
 * eliding.
 */
#include "FriendReminders/UI/FriendStatusBadge.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace vellomark {

namespace {

constexpr qreal kFontSize = 12;
constexpr qreal kMinimumScale = 0.86;
constexpr qreal kPadding = 8;

} // namespace

FriendStatusBadge::FriendStatusBadge(const QString& title, const QColor& color, QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(22);
    setBadge(title, color);
}

void FriendStatusBadge::setBadge(const QString& title, const QColor& color)
{
    title_ = ui::singleLineText(title);
    color_ = color;
    // A new title changes sizeHint(), so the layout has to be told; update() alone would repaint
    // at the old width.
    updateGeometry();
    update();
}

QSize FriendStatusBadge::sizeHint() const
{
    const QFontMetricsF metrics(ui::systemFont(kFontSize, ui::FontWeight::bold));
    // Rounded up so that a fraction of a pixel does not force a smaller font: 40.3 of text needs
    // 56.3 and gets 57.
    return {qCeil(metrics.horizontalAdvance(title_) + 2 * kPadding), 22};
}

QSize FriendStatusBadge::minimumSizeHint() const
{
    return {qCeil(2 * kPadding), 22};
}

void FriendStatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), 6), ui::withOpacity(color_, 0.1));
    const qreal available = width() - 2 * kPadding;
    QFont font = ui::systemFont(kFontSize, ui::FontWeight::bold);
    const qreal natural = QFontMetricsF(font).horizontalAdvance(title_);
    // Text 50 wide in 40 would need 0.8, is held at 0.86 and is then elided. The second test
    // prevents a division by zero when the title is empty and the badge is narrower than its
    // padding.
    if (natural > available && natural > 0) {
        font = ui::systemFont(kFontSize * std::max(kMinimumScale, available / natural), ui::FontWeight::bold);
    }
    painter.setFont(font);
    painter.setPen(color_);
    const QString shown = QFontMetricsF(font).elidedText(title_, Qt::ElideRight, available);
    painter.drawText(QRectF(kPadding, 0, available, height()), Qt::AlignCenter, shown);
}

} // namespace vellomark
