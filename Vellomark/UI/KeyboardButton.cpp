#include "UI/KeyboardButton.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace vellomark::ui {

namespace {

// Return and Enter press the focused button, as Space does.
class ReturnPressesButton final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        if (!key->isAutoRepeat() && button->isEnabled()) {
            button->animateClick();
        }
        return true;
    }
};

QObject* returnPressesButton()
{
    static QPointer<ReturnPressesButton> filter;
    if (filter == nullptr) {
        filter = new ReturnPressesButton(QCoreApplication::instance());
    }
    return filter;
}

} // namespace

void makeKeyboardButton(QAbstractButton* button, const RingShape& shape)
{
    if (button == nullptr) {
        return;
    }
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(returnPressesButton());
    registerFocusRing(button, shape);
}

} // namespace vellomark::ui
