#pragma once

#include "UI/LanguageSource.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

namespace ui {
class TextLabel;
}

// A number between 0 and 100 with minus and plus. It keeps no value of its own: each step
// reports the clamped neighbour of the value it shows, even when that equals the value.
class FriendLimitStepper : public QWidget {
    Q_OBJECT

public:
    // `subject` names the number in the buttons' names ("Decrease daily receive limit"); without
    // it they are "Decrease" and "Increase".
    FriendLimitStepper(std::function<void(long long)> onChange, ui::TextProvider subject = {},
                       QWidget* parent = nullptr);

    void setValue(long long value);
    long long value() const { return value_; }
    QAbstractButton* minusButton() const { return minus_; }
    QAbstractButton* plusButton() const { return plus_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    long long value_ = 0;
    QAbstractButton* minus_ = nullptr;
    QAbstractButton* plus_ = nullptr;
    ui::TextLabel* label_ = nullptr;
};

} // namespace vellomark
