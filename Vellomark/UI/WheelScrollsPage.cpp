#include "UI/WheelScrollsPage.h"

#include <QEvent>
#include <QWidget>

namespace vellomark::ui {

namespace {

// Declines the wheel for its parent control while the control lacks the focus. An event
// that a filter declines and ignores travels on to the control's parent widget.
class WheelPassOn final : public QObject {
public:
    explicit WheelPassOn(QWidget* control) : QObject(control), control_(control) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == control_ && event->type() == QEvent::Wheel && !control_->hasFocus()) {
            event->ignore();
            return true;
        }
        return false;
    }

private:
    QWidget* control_;
};

} // namespace

void wheelScrollsPage(QWidget* control)
{
    if (control == nullptr || wheelScrollsPageApplied(control)) {
        return;
    }
    // A wheel over a control with wheel focus would give it the focus before it arrives.
    constexpr int kWheelBit = Qt::WheelFocus & ~Qt::StrongFocus;
    control->setFocusPolicy(static_cast<Qt::FocusPolicy>(control->focusPolicy() & ~kWheelBit));
    control->installEventFilter(new WheelPassOn(control));
}

bool wheelScrollsPageApplied(const QWidget* control)
{
    if (control == nullptr) {
        return false;
    }
    for (QObject* child : control->children()) {
        if (dynamic_cast<WheelPassOn*>(child) != nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace vellomark::ui
