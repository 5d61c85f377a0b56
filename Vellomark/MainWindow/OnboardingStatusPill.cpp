/*
 * Paints a rounded status label sized to its title. Title and style are set once, at construction.
 * sizeHint() measures with the same pillFont() that paintEvent() draws with, and the fixed size
 * policy makes a layout keep to that size, so the two must go on sharing the font.
 */
#include "MainWindow/OnboardingStatusPill.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vellomark {

namespace {

QFont pillFont()
{
    return ui::systemFont(12, ui::FontWeight::bold);
}

} // namespace

OnboardingStatusPill::OnboardingStatusPill(const QString& title, OnboardingStatusPillStyle style,
                                           QWidget* parent)
    : QWidget(parent), title_(title), style_(style)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
}

QColor OnboardingStatusPill::textColor(OnboardingStatusPillStyle style)
{
    return style == OnboardingStatusPillStyle::ready ? ui::srgb(0.1, 0.48, 0.24) : ui::srgb(0.76, 0.45, 0.02);
}

QColor OnboardingStatusPill::fillColor(OnboardingStatusPillStyle style)
{
    return style == OnboardingStatusPillStyle::ready ? ui::withOpacity(ui::srgb(0.1, 0.6, 0.28), 0.12)
                                                     : ui::withOpacity(ui::srgb(1.0, 0.66, 0.12), 0.14);
}

QSize OnboardingStatusPill::sizeHint() const
{
    // 24 is the padding, 12 on each side of the centred text. Rounding up keeps a fractional
    // advance whole: a title 61.3 wide gives 85.3, so the pill is 86 wide.
    return {static_cast<int>(std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(title_) + 24)), 30};
}

void OnboardingStatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::capsule(QRectF(rect())), fillColor(style_));
    painter.setFont(pillFont());
    painter.setPen(textColor(style_));
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, title_);
}

} // namespace vellomark
