/*
 * Defines the looks of the modal button styles and the button that draws them. A style pairs fixed
 * measures with a function from state to look; the button gathers its state, asks that function
 * for a target look and lets a transition move the shown look towards it. Each change reported by
 * the transition repaints both the button and its underlay. The underlay paints fill, outline and
 * shadow while the button paints the label, and both read the same shown look, so they scale and
 * fade together.
 */
#include "UI/VellomarkModalButtonStyles.h"

#include "UI/Accessibility.h"
#include "UI/ActivityIndicator.h"
#include "UI/KeyboardButton.h"

#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/Shadows.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace vellomark {

using ui::blackAt;
using ui::whiteAt;
using ui::withOpacity;

namespace {

constexpr qreal kSymbolSpacing = 6;
// The largest growth (hover scale) and shadow reach past the button's edges.
constexpr qreal kDecorationOverflow = 40;

QColor quietOrGhostForeground(const VellomarkModalButtonState& state, double disabledOpacity)
{
    // Disabled is tested first because the hover flag can stay set on a button that was disabled
    // under the pointer.
    if (!state.enabled) {
        return withOpacity(VellomarkTheme::secondaryText(), disabledOpacity);
    }
    return state.hovering ? VellomarkTheme::accent() : VellomarkTheme::secondaryText();
}

} // namespace

VellomarkModalButtonLook mix(const VellomarkModalButtonLook& from, const VellomarkModalButtonLook& to,
                             qreal t)
{
    using ui::mixColors;
    using ui::mixReals;
    // The values fill the look in the order its fields are declared. A field added to the struct
    // needs its entry at the same place here, or it will not be blended.
    return {mixColors(from.labelColor, to.labelColor, t),    mixColors(from.fill, to.fill, t),
            mixColors(from.outline, to.outline, t),          mixColors(from.shadowColor, to.shadowColor, t),
            mixReals(from.shadowRadius, to.shadowRadius, t), mixReals(from.shadowY, to.shadowY, t),
            mixReals(from.opacity, to.opacity, t),           mixReals(from.scale, to.scale, t)};
}

VellomarkModalButtonMetrics VellomarkModalPrimaryButtonStyle::metrics()
{
    // In field order: font size 16, bold, side padding 28, least height 50, corner radius 18, then
    // 140 ms for a press and 160 ms for a hover.
    return {16, ui::FontWeight::bold, 28, 50, 18, 140, 160};
}

VellomarkModalButtonLook VellomarkModalPrimaryButtonStyle::look(const VellomarkModalButtonState& state)
{
    // The button keeps its hover flag when it is disabled, so each look that must ignore it then
    // has to combine the two.
    const bool hovered = state.enabled && state.hovering;
    VellomarkModalButtonLook look;
    look.labelColor = Qt::white;
    double fillOpacity = 1.0;
    // The first match wins: disabled, then pressed, then hovered. Pressed with the pointer over it
    // gives a fill of 0.86 and a scale of 0.985, while the shadow below keeps its hovered values
    // of 0.3, 18 and 10.
    if (!state.enabled) {
        fillOpacity = 0.42;
    } else if (state.pressed) {
        fillOpacity = 0.86;
    } else if (hovered) {
        fillOpacity = 0.92;
    }
    look.fill = withOpacity(VellomarkTheme::accent(), fillOpacity);
    look.outline = Qt::transparent;
    // At opacity 0 the background painter skips the shadow altogether, so the radius and offset
    // set below do not matter for a disabled button.
    look.shadowColor = withOpacity(VellomarkTheme::accent(), !state.enabled ? 0.0 : (hovered ? 0.3 : 0.22));
    look.shadowRadius = hovered ? 18 : 14;
    look.shadowY = hovered ? 10 : 8;
    look.opacity = 1;
    look.scale = state.pressed ? 0.985 : (hovered ? 1.015 : 1.0);
    return look;
}

VellomarkModalButtonMetrics VellomarkModalQuietButtonStyle::metrics()
{
    // The press time is 0, so the pressed look switches at once, while hovering fades over 140 ms.
    return {16, ui::FontWeight::bold, 8, 44, 10, 0, 140};
}

VellomarkModalButtonLook VellomarkModalQuietButtonStyle::look(const VellomarkModalButtonState& state)
{
    const bool hovered = state.enabled && state.hovering;
    VellomarkModalButtonLook look;
    look.labelColor = quietOrGhostForeground(state, 0.45);
    look.fill = hovered ? withOpacity(VellomarkTheme::accent(), 0.07) : QColor(Qt::transparent);
    look.outline = Qt::transparent;
    look.shadowColor = Qt::transparent;
    // The press shows only as this fade, which covers label and fill alike; the scale stays 1 and
    // the fill does not depend on the press.
    look.opacity = state.pressed ? 0.72 : 1.0;
    look.scale = 1;
    return look;
}

VellomarkModalButtonMetrics VellomarkModalGhostButtonStyle::metrics()
{
    return {14, ui::FontWeight::bold, 14, 36, 12, 140, 160};
}

VellomarkModalButtonLook VellomarkModalGhostButtonStyle::look(const VellomarkModalButtonState& state)
{
    const bool hovered = state.enabled && state.hovering;
    VellomarkModalButtonLook look;
    look.labelColor = quietOrGhostForeground(state, 0.44);
    // Pressed comes before hovered, since both are normally true during a mouse press. The outline
    // below follows the hover alone.
    if (state.pressed) {
        look.fill = whiteAt(0.7);
    } else if (hovered) {
        look.fill = withOpacity(VellomarkTheme::accent(), 0.08);
    } else {
        look.fill = whiteAt(0.95);
    }
    look.outline =
        hovered ? withOpacity(VellomarkTheme::accent(), 0.28) : VellomarkModalTheme::controlStroke();
    look.shadowColor = Qt::transparent;
    look.opacity = 1;
    look.scale = state.pressed ? 0.985 : (hovered ? 1.01 : 1.0);
    return look;
}

VellomarkModalButtonMetrics VellomarkBorderedButtonStyle::metrics()
{
    return {14, ui::FontWeight::bold, 12, 30, 7, 0, 0};
}

VellomarkModalButtonLook VellomarkBorderedButtonStyle::look(const VellomarkModalButtonState& state)
{
    VellomarkModalButtonLook look;
    look.labelColor = VellomarkTheme::primaryText();
    look.fill =
        state.pressed ? blackAt(0.08) : (state.hovering ? ui::srgb(0.97, 0.975, 0.98) : QColor(Qt::white));
    look.outline = blackAt(0.14);
    look.shadowColor = Qt::transparent;
    // Disabling fades the whole button through its opacity, so the colours above need no disabled
    // variants. The scale keeps its default of 1.
    look.opacity = state.enabled ? 1.0 : kDisabledOpacity;
    return look;
}

VellomarkModalButtonStyle VellomarkModalButtonStyle::bordered()
{
    return {VellomarkBorderedButtonStyle::metrics(), &VellomarkBorderedButtonStyle::look};
}

VellomarkModalButtonMetrics modalButtonMetrics(VellomarkModalButtonKind kind)
{
    return VellomarkModalButtonStyle::of(kind).metrics;
}

VellomarkModalButtonLook modalButtonLook(VellomarkModalButtonKind kind,
                                         const VellomarkModalButtonState& state)
{
    return VellomarkModalButtonStyle::of(kind).look(state);
}

VellomarkModalButtonStyle VellomarkModalButtonStyle::of(VellomarkModalButtonKind kind)
{
    switch (kind) {
    case VellomarkModalButtonKind::primary:
        return {VellomarkModalPrimaryButtonStyle::metrics(), &VellomarkModalPrimaryButtonStyle::look};
    case VellomarkModalButtonKind::quiet:
        return {VellomarkModalQuietButtonStyle::metrics(), &VellomarkModalQuietButtonStyle::look};
    case VellomarkModalButtonKind::ghost:
        // Ghost leaves the switch for the final return, so a value outside the enumeration also
        // gets a complete style and every path returns one.
        break;
    }
    return {VellomarkModalGhostButtonStyle::metrics(), &VellomarkModalGhostButtonStyle::look};
}

VellomarkModalButton::VellomarkModalButton(VellomarkModalButtonKind kind, const QString& text,
                                           QWidget* parent)
    : VellomarkModalButton(VellomarkModalButtonStyle::of(kind), text, parent)
{
}

VellomarkModalButton::VellomarkModalButton(const VellomarkModalButtonStyle& style, const QString& text,
                                           QWidget* parent)
    : QAbstractButton(parent), style_(style), metrics_(style.metrics),
      transition_(this, style.look({}), [this] {
          update();
          // The first target is set in the constructor before the underlay exists, so the pointer
          // can be null here.
          if (underlay_ != nullptr) {
              underlay_->update();
          }
      })
{
    setText(text);
    setFont(ui::systemFont(metrics_.fontSize, metrics_.fontWeight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui::makeKeyboardButton(this, ui::RingShape::roundedRect(metrics_.cornerRadius));
    // A screen reader reads the label as it is drawn, an "&" included.
    ui::AccessibleTraits traits;
    traits.role = QAccessible::Button;
    ui::setAccessibleTraits(this, std::move(traits));
    setAttribute(Qt::WA_Hover);
    // A duration of 0 takes on the real state without animating, for instance when the button is
    // made inside a disabled parent.
    transition_.setTarget(targetLook(), 0);
    underlay_ = new ui::DecorationUnderlay(
        this, kDecorationOverflow,
        [this](QPainter& painter, const QRectF& target) { paintBackground(painter, target); });
    // Qt has already changed isDown() when it emits pressed or released, so refreshLook() reads
    // the new state in both cases.
    connect(this, &QAbstractButton::pressed, this, [this] { refreshLook(metrics_.pressAnimationMs); });
    connect(this, &QAbstractButton::released, this, [this] { refreshLook(metrics_.pressAnimationMs); });
}

VellomarkModalButton::VellomarkModalButton(VellomarkModalButtonKind kind, ui::TextProvider text,
                                           QWidget* parent)
    : VellomarkModalButton(VellomarkModalButtonStyle::of(kind), std::move(text), parent)
{
}

VellomarkModalButton::VellomarkModalButton(const VellomarkModalButtonStyle& style, ui::TextProvider text,
                                           QWidget* parent)
    : VellomarkModalButton(style, QString(), parent)
{
    setLocalizedText(std::move(text));
}

VellomarkModalButton::~VellomarkModalButton()
{
    // The underlay's paint function captures this button and reads its members, so it must be gone
    // before they are. If it was already destroyed, the guarded pointer is null and the delete
    // does nothing.
    delete underlay_;
}

void VellomarkModalButton::setLocalizedText(ui::TextProvider text, ui::LanguageSource& source)
{
    // Drops the connection to the former provider first, or both would set the text at a language
    // change. On the first call the connection is empty and disconnecting it has no effect.
    QObject::disconnect(languageConnection_);
    languageConnection_ = ui::applyLanguage(
        this,
        [this, text = std::move(text)](const AppCopy& copy) {
            setText(text(copy));
            updateGeometry();
        },
        source);
}

void VellomarkModalButton::setSymbol(const QString& symbolName)
{
    symbol_ = symbolName;
    updateGeometry();
    update();
}

void VellomarkModalButton::setShowsActivity(bool shows)
{
    // Asking for the present state again changes nothing, so a repeated true does not create a
    // second timer.
    if (shows == (activity_ != nullptr)) {
        return;
    }
    if (shows) {
        activity_ = new QTimer(this);
        // Integer division gives 83 ms, about 12 repaints a second. The tick itself only repaints;
        // the phase is read while painting.
        activity_->setInterval(1000 / 12);
        connect(activity_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        activity_->start();
    } else {
        delete activity_;
        // Must be null again, because this pointer is also the flag that labelSize(), paintEvent()
        // and showsActivity() test.
        activity_ = nullptr;
    }
    updateGeometry();
    update();
}

VellomarkModalButtonState VellomarkModalButton::state() const
{
    return {ui::isButtonAvailable(this), isDown(), hovering_};
}

VellomarkModalButtonLook VellomarkModalButton::targetLook() const
{
    return style_.look(state());
}

void VellomarkModalButton::refreshLook(int durationMs)
{
    transition_.setTarget(targetLook(), durationMs);
}

QSizeF VellomarkModalButton::labelSize() const
{
    const QFontMetricsF metrics(font());
    qreal width = metrics.horizontalAdvance(text());
    // Symbol and activity indicator share one slot as wide as the font size. In the ghost style it
    // adds 14 + 6 = 20 beside a text and 14 without one, and swapping one for the other keeps the
    // width.
    if (!symbol_.isEmpty() || activity_ != nullptr) {
        width += metrics_.fontSize + (text().isEmpty() ? 0 : kSymbolSpacing);
    }
    return {width, metrics.height()};
}

QSize VellomarkModalButton::sizeHint() const
{
    const QSizeF label = labelSize();
    // Rounded up so that the label is not cut: a ghost label 50.3 wide needs 50.3 + 2 * 14 = 78.3
    // and gets 79.
    return {static_cast<int>(std::ceil(label.width() + 2 * metrics_.horizontalPadding)),
            static_cast<int>(std::ceil(std::max(metrics_.minHeight, label.height())))};
}

QSize VellomarkModalButton::minimumSizeHint() const
{
    // Keeps a layout from squeezing the button below its label, also where the owner replaces the
    // fixed size policy.
    return sizeHint();
}

bool VellomarkModalButton::hitButton(const QPoint& pos) const
{
    // The whole frame takes clicks, rounded corners included, but not the rim by which a hovered
    // button is drawn larger.
    return rect().contains(pos);
}

void VellomarkModalButton::enterEvent(QEnterEvent* event)
{
    // Only a button that is enabled when the pointer arrives starts hovering.
    if (ui::isButtonAvailable(this)) {
        hovering_ = true;
        refreshLook(metrics_.hoverAnimationMs);
    }
    QAbstractButton::enterEvent(event);
}

void VellomarkModalButton::leaveEvent(QEvent* event)
{
    if (hovering_) {
        // Cleared before refreshLook(), which reads the flag through state(). This happens even if
        // the button was disabled in the meantime, so no old hover returns when it is enabled
        // again.
        hovering_ = false;
        refreshLook(metrics_.hoverAnimationMs);
    }
    QAbstractButton::leaveEvent(event);
}

void VellomarkModalButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Enabling and disabling switch the look at once. The hover flag is left alone, so a
        // button enabled again under the pointer looks hovered without a new enter event.
        refreshLook(0);
    } else if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
    QAbstractButton::changeEvent(event);
}

void VellomarkModalButton::paintBackground(QPainter& painter, const QRectF& target) const
{
    const VellomarkModalButtonLook& look = transition_.shown();
    painter.save();
    painter.setOpacity(look.opacity);
    const QPointF centre = target.center();
    // Moving the origin to the centre makes the scale grow evenly: at 1.01 a button 100 wide gains
    // 0.5 on each side. paintEvent() repeats these steps so that the label stays aligned.
    painter.translate(centre);
    painter.scale(look.scale, look.scale);
    painter.translate(-centre);
    const QPainterPath shape = ui::continuousRoundedRect(target, metrics_.cornerRadius);
    if (look.shadowColor.alpha() > 0) {
        const QRectF reach = target.adjusted(-kDecorationOverflow, -kDecorationOverflow, kDecorationOverflow,
                                             kDecorationOverflow);
        ui::paintShadow(painter, shape, {look.shadowColor, look.shadowRadius, QPointF(0, look.shadowY)},
                        reach);
    }
    painter.fillPath(shape, look.fill);
    if (look.outline.alpha() > 0) {
        painter.setPen(QPen(look.outline, 1));
        painter.setBrush(Qt::NoBrush);
        // A pen of width 1 is centred on its path, so the half-point inset puts its outer edge on
        // the button's edge. The radius shrinks equally, 12 to 11.5 for ghost, to keep the curves
        // parallel.
        painter.drawPath(
            ui::continuousRoundedRect(target.adjusted(0.5, 0.5, -0.5, -0.5), metrics_.cornerRadius - 0.5));
    }
    painter.restore();
}

void VellomarkModalButton::paintEvent(QPaintEvent*)
{
    // The background, outline and shadow are drawn by the underlay, so that a hovered button can
    // grow past its frame; the label is drawn here.
    if (transition_.target() != targetLook() && !transition_.isRunning()) {
        transition_.setTarget(targetLook(), 0); // a state set without a signal (setDown)
    }
    const VellomarkModalButtonLook& look = transition_.shown();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(look.opacity);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(look.scale, look.scale);
    painter.translate(-centre);

    const QSizeF label = labelSize();
    // Symbol and text are centred as one group: a label 90 wide in a button of 150 starts at 30.
    qreal x = (width() - label.width()) / 2;
    const QFontMetricsF metrics(font());
    // The indicator takes precedence, so a symbol that is set stays hidden while work is under
    // way.
    if (activity_ != nullptr) {
        const QRectF slot(x, (height() - metrics_.fontSize) / 2, metrics_.fontSize, metrics_.fontSize);
        ui::ActivityIndicator::paint(painter, slot, ui::ActivityIndicator::currentPhase(), look.labelColor);
        x += metrics_.fontSize + (text().isEmpty() ? 0 : kSymbolSpacing);
    } else if (!symbol_.isEmpty()) {
        ui::paintSymbol(painter, QRectF(x, 0, metrics_.fontSize, height()), symbol_, metrics_.fontSize,
                        look.labelColor, metrics_.fontWeight);
        x += metrics_.fontSize + (text().isEmpty() ? 0 : kSymbolSpacing);
    }
    painter.setFont(font());
    painter.setPen(look.labelColor);
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPointF(x, baseline), text());
}

} // namespace vellomark
