/*
 * Draws one sidebar entry and tracks whether it is selected or under the pointer. The two flags
 * feed backgroundColor and foregroundColor, which paintEvent reads, so each change of a flag asks
 * for a repaint. A click does not select the button; its owner does so through setSelected.
 */
#include "Settings/SettingsPaneButton.h"

#include "Settings/SettingsTheme.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellomark {

SettingsPaneButton::SettingsPaneButton(SettingsPane section, QWidget* parent)
    : QAbstractButton(parent), section_(section)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(48);
}

// Also sets the accessible name to the visible title, so a caller that wants another spoken name
// must set it after this call.
void SettingsPaneButton::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    update();
}

void SettingsPaneButton::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

QColor SettingsPaneButton::backgroundColor() const
{
    // Selection is tested first, so hovering does not change the fill of the selected pane.
    if (selected_) {
        return SettingsTheme::selectedFill();
    }
    return hovering_ ? SettingsTheme::hoverFill() : QColor(Qt::transparent);
}

QColor SettingsPaneButton::foregroundColor() const
{
    return selected_ ? SettingsTheme::accent() : SettingsTheme::secondaryText();
}

QSize SettingsPaneButton::sizeHint() const
{
    // 178 points, or wider when the title needs more room in this font.
    const QFontMetricsF metrics(ui::systemFont(15, ui::FontWeight::bold));
    // Left inset, symbol, gap, text and right inset: 66 points plus the text. A title 100 wide
    // needs 166 and gets 178; one 120 wide gets 186.
    const int needed = static_cast<int>(std::ceil(16 + 22 + 12 + metrics.horizontalAdvance(text()) + 16));
    return {std::max(178, needed), 48};
}

void SettingsPaneButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(rect(), 8), backgroundColor());
    const QColor foreground = foregroundColor();
    ui::paintSymbol(painter, QRectF(16, 0, 22, height()), settingsPaneSymbol(section_), 15, foreground,
                    ui::FontWeight::semibold);
    painter.setFont(ui::systemFont(15, ui::FontWeight::bold));
    painter.setPen(foreground);
    // Uses the same insets as sizeHint, so the two must change together. At 178 points wide the
    // title has 112, and a longer one is elided.
    const QRectF textFrame(16 + 22 + 12, 0, width() - 16 - 22 - 12 - 16, height());
    painter.drawText(textFrame, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textFrame.width())));
}

void SettingsPaneButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsPaneButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace vellomark
