#pragma once

#include "UI/LanguageSource.h"
#include "UI/Transition.h"

#include <QAbstractButton>

namespace vellomark {

// How far a control has moved toward its hovered look, 0 to 1.
struct HoverAmount {
    qreal value = 0;
    bool operator==(const HoverAmount&) const = default;
};
inline HoverAmount mix(const HoverAmount& from, const HoverAmount& to, qreal t)
{
    return {ui::mixReals(from.value, to.value, t)};
}

// The small square icon button of the task rows and the next-action card (Edit, Snooze,
// Delete): a 16 pt semibold symbol in a 28 × 28 point rounded square. Hovering tints it (the
// accent, or full red for the destructive role) and scales it to 1.08 over 0.14 s. It is a
// keyboard button named after its help text; an owner that shows several for different
// things names them after what they act on.
class RowIconButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Role { none, destructive };

    static constexpr int kSide = 28;
    static constexpr qreal kCornerRadius = 6;
    static constexpr int kHoverAnimationMs = 140;

    RowIconButton(const QString& systemImage, ui::TextProvider help, Role role, ui::LanguageSource& language,
                  QWidget* parent = nullptr);

    QString systemImage() const { return systemImage_; }
    Role role() const { return role_; }
    bool isHovering() const { return hoverTransition_.target().value > 0; }
    qreal hoverAmount() const { return hoverTransition_.shown().value; }

    static QColor foreground(Role role, qreal hover);
    static QColor background(Role role, qreal hover);
    // Has the symbol made ahead for a button drawn soon.
    static void prepareSymbol(const QString& systemImage);
    // Draws the button centred in `frame` at a hover amount between 0 and 1.
    static void paint(QPainter& painter, const QRectF& frame, const QString& systemImage, Role role,
                      qreal hover);

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString systemImage_;
    Role role_;
    ui::LookTransition<HoverAmount> hoverTransition_;
};

} // namespace vellomark
