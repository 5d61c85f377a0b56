/*
 * Paints a capsule whose colours and opacity follow two flags fixed at construction, selected and
 * enabled. The measure, painter and accessibility closures read the members when they are called,
 * so setTitle() has just to store the new title and announce the change. Nothing here handles a
 * click.
 */
#include "Settings/SettingsThemeChip.h"

#include "Settings/SettingsTheme.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark {

namespace {

QFont chipFont()
{
    return ui::systemFont(14, ui::FontWeight::bold);
}

} // namespace

SettingsThemeChip::SettingsThemeChip(const QString& title, bool isSelected, bool isEnabled, QWidget* parent)
    : ui::PaintedView(parent), title_(title), selected_(isSelected), enabled_(isEnabled)
{
    // The title is centred, so the extra 28 leaves 14 on either side: a title 80 wide gives a chip
    // of 108 by 34.
    setMeasure([this] { return QSizeF(QFontMetricsF(chipFont()).horizontalAdvance(title_) + 28, 34); });
    setPainter([this](QPainter& painter, const QRectF& frame) {
        painter.setOpacity(chipOpacity());
        // A stroke is centred on its path, so the half-unit inset keeps the 1-unit outline inside
        // the frame.
        const QPainterPath shape = ui::capsule(frame.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(shape, fillColor());
        painter.strokePath(shape, QPen(outlineColor(), 1));
        painter.setFont(chipFont());
        painter.setPen(textColor());
        painter.drawText(frame, Qt::AlignCenter, title_);
    });
    // Shown as the choice it stands for, but nothing changes it: no action. The enabled theme
    // is a Tab stop, so the keyboard and a screen reader find the choice; a dimmed one says why
    // it cannot be chosen.
    ui::AccessibleTraits traits;
    traits.role = QAccessible::RadioButton;
    traits.name = [this] { return title_; };
    traits.description = [this] {
        return enabled_ ? QString()
                        : ui::LanguageSource::shared().copy().pick(
                              "Not available yet: this version flies the blue pixel plane only.",
                              "暂不可用：此版本只提供蓝色像素机。");
    };
    traits.checked = [this] { return selected_; };
    traits.readOnly = true;
    ui::setAccessibleTraits(this, std::move(traits));
    // This flag is the chip's own and does not touch QWidget's enabled state, which the creator
    // sets separately.
    if (enabled_) {
        setFocusPolicy(Qt::StrongFocus);
        ui::registerFocusRing(this, ui::RingShape::capsule());
    }
}

void SettingsThemeChip::setTitle(const QString& title)
{
    // Stored before refresh(), because both the width and the drawing depend on it.
    title_ = title;
    setAccessibleName(title);
    refresh();
}

QColor SettingsThemeChip::textColor() const
{
    // Dimmed is tested before selected here, while the fill and outline test selected first.
    if (!enabled_) {
        return SettingsTheme::mutedText();
    }
    return selected_ ? SettingsTheme::accent() : ui::srgb(0.98, 0.65, 0.05);
}

QColor SettingsThemeChip::fillColor() const
{
    if (selected_) {
        return SettingsTheme::selectedFill();
    }
    return ui::whiteAt(enabled_ ? 0.84 : 0.5);
}

QColor SettingsThemeChip::outlineColor() const
{
    return selected_ ? ui::withOpacity(SettingsTheme::accent(), 0.24) : SettingsTheme::rule();
}

} // namespace vellomark
