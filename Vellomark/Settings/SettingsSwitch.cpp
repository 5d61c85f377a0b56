/*
 * Paints a checkable button as a track and a knob, and keeps two ways of changing it apart:
 * setOn() works with signals blocked, while nextCheckState(), which Qt calls for a click or key
 * press, flips the state and emits toggledByUser.
 */
#include "Settings/SettingsSwitch.h"

#include "Settings/SettingsTheme.h"
#include "UI/Colors.h"
#include "UI/KeyboardButton.h"
#include "UI/Shapes.h"

#include <QPainter>
#include <QSignalBlocker>

namespace vellomark {

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    // Still a check box to a screen reader; the row it sits in gives it its name.
    ui::makeKeyboardButton(this, ui::RingShape::capsule());
}

void SettingsSwitch::setOn(bool on)
{
    const QSignalBlocker blocker(this);
    setChecked(on);
    update();
}

void SettingsSwitch::nextCheckState()
{
    setChecked(!isChecked());
    emit toggledByUser(isChecked());
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(ui::isButtonAvailable(this) ? 1.0 : 0.45);
    const QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
    painter.fillPath(ui::capsule(track), isOn() ? SettingsTheme::accent() : ui::blackAt(0.12));
    // At 40 by 24 the track is 38 by 20 and the knob 16 wide, so x is 3 when off and 39 - 2 - 16 =
    // 21 when on.
    const qreal knob = track.height() - 4;
    const qreal x = isOn() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(QPen(ui::blackAt(0.08), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace vellomark
