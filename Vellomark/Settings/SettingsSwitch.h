#pragma once

#include <QAbstractButton>

namespace vellomark {

// An on/off switch: a capsule track, accent when on, with a white knob. `toggledByUser`
// fires only for the user's clicks and key presses, never for setOn(), so showing a value
// writes nothing.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsSwitch(QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return isChecked(); }

    QSize sizeHint() const override { return {40, 24}; }

signals:
    void toggledByUser(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
};

} // namespace vellomark
