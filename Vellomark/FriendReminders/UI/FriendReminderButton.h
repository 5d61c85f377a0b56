#pragma once

#include "UI/LanguageSource.h"

#include <QAbstractButton>
#include <QColor>

namespace vellomark {

// The friend page's three button looks: primary (the main action of a card), secondary (a
// neutral action) and mini (a small coloured action in a row). None depends on whether the
// button is enabled; a caller that dims a disabled button sets the opacity itself.
struct FriendReminderButtonStyle {
    enum class Kind { primary, secondary, mini };
    Kind kind = Kind::primary;
    // The mini style's colour.
    QColor color;

    static FriendReminderButtonStyle primary() { return {Kind::primary, {}}; }
    static FriendReminderButtonStyle secondary() { return {Kind::secondary, {}}; }
    static FriendReminderButtonStyle mini(const QColor& color) { return {Kind::mini, color}; }

    qreal fontSize() const;
    qreal horizontalPadding() const;
    qreal height() const;
    qreal cornerRadius() const;
    QColor labelColor(bool pressed) const;
    QColor fill(bool pressed) const;
    // Transparent: no outline.
    QColor outline() const;
};

// A button in one of those looks: a label (optionally after a symbol or a small spinner)
// and, for the composer's send button, a trailing badge text. The label stretches over the
// width the button is given when `fillsWidth` is set.
class FriendReminderButton : public QAbstractButton {
    Q_OBJECT

public:
    FriendReminderButton(FriendReminderButtonStyle style, ui::TextProvider text, QWidget* parent = nullptr);

    void setStyle(FriendReminderButtonStyle style);
    const FriendReminderButtonStyle& buttonStyle() const { return style_; }
    void setTextProvider(ui::TextProvider text);
    // The text shown now.
    QString currentText() const;
    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }
    void setShowsSpinner(bool shows);
    bool showsSpinner() const { return spinner_; }
    // A capsule after the label (white at 0.9, accent text), or none when empty.
    void setTrailingBadge(const QString& badge);
    QString trailingBadge() const { return badge_; }
    void setFillsWidth(bool fills);
    void setLabelFontSize(qreal size);
    // The opacity the button is drawn at while disabled (kDisabledOpacity by default), so that a
    // button that cannot be pressed does not look as if it could.
    static constexpr qreal kDisabledOpacity = 0.48;
    void setDisabledOpacity(qreal opacity);
    qreal drawnOpacity() const { return isEnabled() ? 1.0 : disabledOpacity_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QFont labelFont() const;
    QSizeF contentSize() const;

    FriendReminderButtonStyle style_;
    ui::TextProvider text_;
    QString symbol_;
    QString badge_;
    bool spinner_ = false;
    bool fillsWidth_ = false;
    qreal labelFontSize_ = 0;
    qreal disabledOpacity_ = kDisabledOpacity;
};

} // namespace vellomark
