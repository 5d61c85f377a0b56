#pragma once

#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/Transition.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

class QTimer;

namespace vellomark {

namespace ui {
class DecorationUnderlay;
}

// What a modal button's look depends on.
struct VellomarkModalButtonState {
    bool enabled = true;
    bool pressed = false;
    // The body's view state: set when the pointer entered while the button was enabled.
    bool hovering = false;

    bool operator==(const VellomarkModalButtonState&) const = default;
};

// Everything a style decides about one button at one moment.
struct VellomarkModalButtonLook {
    QColor labelColor;
    QColor fill;
    QColor outline;     // transparent: no outline
    QColor shadowColor; // transparent: no shadow
    qreal shadowRadius = 0;
    qreal shadowY = 0;
    qreal opacity = 1;
    qreal scale = 1;

    bool operator==(const VellomarkModalButtonLook&) const = default;
};
VellomarkModalButtonLook mix(const VellomarkModalButtonLook& from, const VellomarkModalButtonLook& to,
                             qreal t);

// The fixed measures of a style.
struct VellomarkModalButtonMetrics {
    qreal fontSize = 0;
    ui::FontWeight fontWeight = ui::FontWeight::bold;
    qreal horizontalPadding = 0;
    qreal minHeight = 0;
    qreal cornerRadius = 0;
    int pressAnimationMs = 0; // 0: the pressed look switches at once
    int hoverAnimationMs = 0;
};

// The three modal button styles, falling in emphasis.
struct VellomarkModalPrimaryButtonStyle {
    static VellomarkModalButtonMetrics metrics();
    static VellomarkModalButtonLook look(const VellomarkModalButtonState& state);
};
struct VellomarkModalQuietButtonStyle {
    static VellomarkModalButtonMetrics metrics();
    static VellomarkModalButtonLook look(const VellomarkModalButtonState& state);
};
struct VellomarkModalGhostButtonStyle {
    static VellomarkModalButtonMetrics metrics();
    static VellomarkModalButtonLook look(const VellomarkModalButtonState& state);
};

// The system's bordered button as pages outside the modals draw it: a white box with a faint
// outline and the label in the primary text colour; pressed darker, disabled faded.
struct VellomarkBorderedButtonStyle {
    static constexpr qreal kDisabledOpacity = 0.45;
    static VellomarkModalButtonMetrics metrics();
    static VellomarkModalButtonLook look(const VellomarkModalButtonState& state);
};

enum class VellomarkModalButtonKind { primary, quiet, ghost };

VellomarkModalButtonMetrics modalButtonMetrics(VellomarkModalButtonKind kind);
VellomarkModalButtonLook modalButtonLook(VellomarkModalButtonKind kind,
                                         const VellomarkModalButtonState& state);

// A style as a button uses it: its measures and its look for each state. The three modal
// styles are made by of(); a view with a button style of its own passes it the same way.
struct VellomarkModalButtonStyle {
    VellomarkModalButtonMetrics metrics;
    VellomarkModalButtonLook (*look)(const VellomarkModalButtonState& state) = nullptr;

    static VellomarkModalButtonStyle of(VellomarkModalButtonKind kind);
    static VellomarkModalButtonStyle bordered();
};

// A button drawn in one of the modal styles. The caller supplies the label (a text, optionally
// with a symbol before it) and the action (clicked()). A button is disabled when it or a view
// around it is disabled (QWidget::isEnabled), and then shows no hover or press reaction.
class VellomarkModalButton : public QAbstractButton {
    Q_OBJECT
public:
    VellomarkModalButton(VellomarkModalButtonKind kind, const QString& text, QWidget* parent = nullptr);
    VellomarkModalButton(VellomarkModalButtonKind kind, ui::TextProvider text, QWidget* parent = nullptr);
    VellomarkModalButton(const VellomarkModalButtonStyle& style, const QString& text,
                         QWidget* parent = nullptr);
    VellomarkModalButton(const VellomarkModalButtonStyle& style, ui::TextProvider text,
                         QWidget* parent = nullptr);
    ~VellomarkModalButton() override;

    const VellomarkModalButtonStyle& style() const { return style_; }
    // A symbol drawn before the text, in the label colour; empty for none.
    void setSymbol(const QString& symbolName);
    QString symbol() const { return symbol_; }
    // An activity indicator turning in the symbol's place, for a button whose work is under way.
    void setShowsActivity(bool shows);
    bool showsActivity() const { return activity_ != nullptr; }
    // A text picked from the language source whenever the label is drawn.
    void setLocalizedText(ui::TextProvider text, ui::LanguageSource& source = ui::LanguageSource::shared());

    bool isHovering() const { return hovering_; }
    VellomarkModalButtonState state() const;
    // The look the style asks for now, and the look drawn at this moment (they differ while a
    // change animates).
    VellomarkModalButtonLook targetLook() const;
    VellomarkModalButtonLook shownLook() const { return transition_.shown(); }
    const ui::LookTransition<VellomarkModalButtonLook>& transition() const { return transition_; }
    ui::LookTransition<VellomarkModalButtonLook>& transition() { return transition_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void refreshLook(int durationMs);
    void paintBackground(QPainter& painter, const QRectF& target) const;
    QSizeF labelSize() const;

    VellomarkModalButtonStyle style_;
    VellomarkModalButtonMetrics metrics_;
    QString symbol_;
    bool hovering_ = false;
    QTimer* activity_ = nullptr;
    ui::LookTransition<VellomarkModalButtonLook> transition_;
    QPointer<ui::DecorationUnderlay> underlay_;
    QMetaObject::Connection languageConnection_;
};

} // namespace vellomark
