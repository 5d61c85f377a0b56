/*
 * Draws a square icon button from nothing more than a role, a symbol name and a hover amount
 * between 0 and 1. Entering and leaving set the target of one transition, which asks for repaints
 * as it moves, and paintEvent passes the amount shown at that moment to the static paint. Since
 * paint, foreground and background read no member, the same look can be drawn where no widget
 * exists.
 */
#include "Today/RowIconButton.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/KeyboardButton.h"
#include "UI/PlainText.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/VellomarkTheme.h"

#include <QPainter>

namespace vellomark {

namespace {

constexpr qreal kSymbolSize = 16;
constexpr ui::FontWeight kSymbolWeight = ui::FontWeight::semibold;
constexpr qreal kHoverScale = 1.08;

const QColor& destructiveRed()
{
    static const QColor color = ui::srgb(1.0, 0.3, 0.31);
    return color;
}

} // namespace

RowIconButton::RowIconButton(const QString& systemImage, ui::TextProvider help, Role role,
                             ui::LanguageSource& language, QWidget* parent)
    : QAbstractButton(parent), systemImage_(systemImage), role_(role),
      hoverTransition_(this, HoverAmount{}, [this] { update(); })
{
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    // Uses the size and weight that paint draws with, so the symbol made ahead is the one needed.
    prepareSymbol(systemImage_);
    ui::makeKeyboardButton(this, ui::RingShape::roundedRect(kCornerRadius));
    // The callback owns the help provider, so the tooltip and the accessible name are both worded
    // again from the same source when the language changes.
    ui::applyLanguage(
        this,
        [this, help = std::move(help)](const AppCopy& copy) {
            ui::setPlainToolTip(this, help(copy));
            setAccessibleName(help(copy));
        },
        language);
}

// The destructive role keeps its hue and only gains opacity: hover 0.5 gives 0.94, halfway from
// 0.88 to 1.
QColor RowIconButton::foreground(Role role, qreal hover)
{
    if (role == Role::destructive) {
        return ui::withOpacity(destructiveRed(), ui::mixReals(0.88, 1.0, hover));
    }
    return ui::mixColors(VellomarkTheme::secondaryText(), VellomarkTheme::accent(), hover);
}

// At hover 0 both roles are fully transparent, which lets paint skip the box altogether.
QColor RowIconButton::background(Role role, qreal hover)
{
    if (role == Role::destructive) {
        return ui::withOpacity(destructiveRed(), 0.1 * hover);
    }
    return ui::withOpacity(VellomarkTheme::accent(), 0.09 * hover);
}

void RowIconButton::prepareSymbol(const QString& systemImage)
{
    ui::prepareSymbol(systemImage, kSymbolSize, kSymbolWeight);
}

void RowIconButton::paint(QPainter& painter, const QRectF& frame, const QString& systemImage, Role role,
                          qreal hover)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = frame.center();
    const qreal scale = ui::mixReals(1.0, kHoverScale, hover);
    // Moving the origin to the centre makes the scaling grow evenly on all sides. At full hover
    // the box spans 28 × 1.08 = 30.24 points.
    painter.translate(centre);
    painter.scale(scale, scale);
    const QRectF box(-kSide / 2.0, -kSide / 2.0, kSide, kSide);
    const QColor fill = background(role, hover);
    if (fill.alpha() > 0) {
        painter.fillPath(ui::continuousRoundedRect(box, kCornerRadius), fill);
    }
    ui::paintSymbol(painter, box, systemImage, kSymbolSize, foreground(role, hover), kSymbolWeight);
    painter.restore();
}

void RowIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Set on the painter before paint runs, so the box and the symbol fade together.
    if (!isEnabled()) {
        painter.setOpacity(0.45);
    }
    paint(painter, QRectF(rect()), systemImage_, role_, hoverAmount());
}

void RowIconButton::enterEvent(QEnterEvent* event)
{
    hoverTransition_.setTarget({1}, kHoverAnimationMs);
    QAbstractButton::enterEvent(event);
}

void RowIconButton::leaveEvent(QEvent* event)
{
    hoverTransition_.setTarget({0}, kHoverAnimationMs);
    QAbstractButton::leaveEvent(event);
}

} // namespace vellomark
