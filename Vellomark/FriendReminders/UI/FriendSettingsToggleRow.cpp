/*
 * Builds a settings row whose switch paints the state it was last given. A click passes the
 * opposite of that state to the callback and leaves the switch as it is; setOn() is what moves the
 * knob. The subtitle is fitted again on each resize and from the language callback, since either
 * can change whether the text fits.
 */
#include "FriendReminders/UI/FriendSettingsToggleRow.h"

#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/KeyboardButton.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/TextLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vellomark {

namespace {

constexpr qreal kSubtitleSize = 12;
constexpr qreal kSubtitleMinimumScale = 0.82;

// A switch drawn as a capsule with a round knob, tinted with the accent colour while on.
class FriendSwitch final : public QAbstractButton {
public:
    explicit FriendSwitch(QWidget* parent) : QAbstractButton(parent)
    {
        // Qt therefore keeps no checked state of its own to flip on a click; `on` is the single
        // state that painting and accessibility read.
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(38, 22);
        ui::makeKeyboardButton(this, ui::RingShape::capsule());
        // A check box to a screen reader, checked while on; the row names it.
        ui::AccessibleTraits traits;
        traits.role = QAccessible::CheckBox;
        traits.checked = [this] { return on; };
        ui::setAccessibleTraits(this, std::move(traits));
    }
    bool on = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 38 by 22 widget gives a 37 by 21 track starting at 0.5. The knob is then 17 wide,
        // with its left edge at 2.5 when off and at 37.5 - 2 - 17 = 18.5 when on.
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillPath(ui::capsule(track), on ? RootTheme::accent() : ui::blackAt(0.12));
        const qreal knob = track.height() - 4;
        const qreal x = on ? track.right() - 2 - knob : track.left() + 2;
        painter.setPen(QPen(ui::blackAt(0.08), 0.5));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }
};

} // namespace

FriendSettingsToggleRow::FriendSettingsToggleRow(ui::TextProvider title, ui::TextProvider subtitle,
                                                 std::function<void(bool)> onChange, QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(42);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* titleLabel =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold), RootTheme::primaryText(), 1, this);
    titleLabel->setText(title);
    subtitle_ = new ui::TextLabel(ui::systemFont(kSubtitleSize, ui::FontWeight::semibold),
                                  RootTheme::secondaryText(), 1, this);
    subtitle_->setText(subtitle);
    // Ignored lets the layout make the label narrower than its text; otherwise the text would set
    // a minimum width for the row and fitSubtitle() would have nothing to do.
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(titleLabel);
    column->addWidget(subtitle_);
    row->addLayout(column, 1);
    auto* toggle = new FriendSwitch(this);
    switch_ = toggle;
    // The providers may be moved from here only because the labels have already been given them;
    // this must stay their last use.
    ui::setAccessibleText(toggle, std::move(title), std::move(subtitle));
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    // With the switch off, each click reports true until setOn(true) is called.
    connect(toggle, &QAbstractButton::clicked, this, [toggle, onChange = std::move(onChange)] {
        if (onChange) {
            onChange(!toggle->on);
        }
    });
    ui::applyLanguage(this, [this](const AppCopy&) { fitSubtitle(); });
}

void FriendSettingsToggleRow::setOn(bool on)
{
    // The cast holds because the constructor puts nothing but a FriendSwitch in switch_.
    auto* toggle = static_cast<FriendSwitch*>(switch_);
    if (toggle->on != on) {
        toggle->on = on;
        toggle->update();
    }
}

bool FriendSettingsToggleRow::isOn() const
{
    return static_cast<FriendSwitch*>(switch_)->on;
}

void FriendSettingsToggleRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitSubtitle();
}

void FriendSettingsToggleRow::fitSubtitle()
{
    // The subtitle shrinks to fit its line, down to 0.82 of its size; beyond that it is cut.
    const qreal available = subtitle_->width();
    // Without a width there is nothing to fit to; the next resize calls this again.
    if (available <= 0) {
        return;
    }
    // Measured at full size rather than with the label's current font, so repeated fits do not add
    // up and the text grows back when the row widens.
    const QFont base = ui::systemFont(kSubtitleSize, ui::FontWeight::semibold);
    const qreal natural = QFontMetricsF(base).horizontalAdvance(subtitle_->text());
    // Text 200 wide in 180 gives 0.9, a size of 10.8; in 150 it gives 0.75, which is raised to
    // 0.82. Empty text takes the first branch and so never divides by zero.
    const qreal scale = natural <= available ? 1.0 : std::max(kSubtitleMinimumScale, available / natural);
    subtitle_->setFont(ui::systemFont(kSubtitleSize * scale, ui::FontWeight::semibold));
}

} // namespace vellomark
