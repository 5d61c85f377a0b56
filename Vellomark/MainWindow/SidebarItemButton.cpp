/*
 * Paints a sidebar row itself, from constants shared by the size hints and paintEvent() so that
 * measuring and drawing agree. The setters and the pointer handlers change the state and request a
 * repaint. A click does not change selected_: whoever handles it has to call setSelected().
 */
#include "MainWindow/SidebarItemButton.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark {

namespace {

constexpr qreal kHorizontalPadding = 14;
constexpr qreal kIconFrameWidth = 22;
constexpr qreal kIconTitleSpacing = 12;
constexpr int kMinHeight = 44;
constexpr qreal kIconSize = 15;
constexpr ui::FontWeight kIconWeight = ui::FontWeight::semibold;

QFont labelFont()
{
    return ui::systemFont(15, ui::FontWeight::semibold);
}

} // namespace

SidebarItemButton::SidebarItemButton(MainWindowSection item, QWidget* parent)
    : QAbstractButton(parent), item_(item)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // Same name, size and weight as paintEvent() passes to paintSymbol(), so what is prepared
    // matches what is drawn.
    ui::prepareSymbol(symbolName(item_), kIconSize, kIconWeight);
}

void SidebarItemButton::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    // The width hint depends on the title, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void SidebarItemButton::setSelected(bool selected)
{
    if (selected_ != selected) {
        selected_ = selected;
        update();
    }
}

QColor SidebarItemButton::backgroundFill() const
{
    // Selection wins over hovering: a selected row looks the same under the pointer.
    if (selected_) {
        return ui::withOpacity(RootTheme::accent(), 0.10);
    }
    return hovering_ ? RootTheme::hoverFill() : QColor(Qt::transparent);
}

QSize SidebarItemButton::sizeHint() const
{
    const qreal titleWidth = QFontMetricsF(labelFont()).horizontalAdvance(text());
    // The extra 1 makes up for the cast cutting off the fraction. A title 80.4 wide gives 28 + 22
    // + 12 + 80.4 + 1 = 143.4, so 143; paintEvent() then has 143 - 14 - 48 = 81 for it and need
    // not elide.
    return {static_cast<int>(2 * kHorizontalPadding + kIconFrameWidth + kIconTitleSpacing + titleWidth + 1),
            kMinHeight};
}

QSize SidebarItemButton::minimumSizeHint() const
{
    // 50 wide: the padding and the symbol, with no room kept for the title.
    return {static_cast<int>(2 * kHorizontalPadding + kIconFrameWidth), kMinHeight};
}

void SidebarItemButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const QColor fill = backgroundFill();
    if (fill.alpha() > 0) {
        painter.fillPath(ui::continuousRoundedRect(frame, 8), fill);
    }
    const QRectF icon(kHorizontalPadding, 0, kIconFrameWidth, frame.height());
    ui::paintSymbol(painter, icon, symbolName(item_), kIconSize, RootTheme::primaryText(), kIconWeight);
    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(RootTheme::primaryText());
    // QRectF::right() is x plus width, here 14 + 22 = 36, so the title starts at 48.
    const qreal titleLeft = icon.right() + kIconTitleSpacing;
    const QRectF titleRect(titleLeft, 0, frame.width() - kHorizontalPadding - titleLeft, frame.height());
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, titleRect.width());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void SidebarItemButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarItemButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace vellomark
