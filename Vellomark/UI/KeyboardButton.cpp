#include "UI/KeyboardButton.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QVariant>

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
        if (!key->isAutoRepeat() && isButtonAvailable(button)) {
            button->animateClick();
        }
        return true;
    }
};

// One filter of a kind for every button, living as long as the application.
template <typename Filter> QObject* sharedFilter()
{
    static QPointer<Filter> filter;
    if (filter == nullptr) {
        filter = new Filter(QCoreApplication::instance());
    }
    return filter;
}

constexpr const char* kHeldProperty = "vellomarkHeldUnavailable";

bool isHeld(const QObject* button)
{
    return button->property(kHeldProperty).toBool();
}

// Tells the button (its look) and a screen reader that it takes input or not: Qt's own
// notice of an enabled change, which a held button does not get from Qt.
void tellAvailabilityChanged(QAbstractButton* button)
{
    QEvent changed(QEvent::EnabledChange);
    QCoreApplication::sendEvent(button, &changed);
}

void release(QAbstractButton* button, bool available);

// Keeps every click and activating key from a button held unavailable under the focus, and
// disables it once the focus moves on (not when its window only loses the keyboard).
class HeldUnavailable final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr || !isHeld(button)) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::Shortcut:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
                   key == Qt::Key_Select;
        }
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                release(button, false);
            }
            return false;
        }
        default:
            return false;
        }
    }
};

void hold(QAbstractButton* button)
{
    if (isHeld(button)) {
        return;
    }
    button->setProperty(kHeldProperty, true);
    button->setProperty("vellomarkHeldFocusPolicy", static_cast<int>(button->focusPolicy()));
    button->setFocusPolicy(Qt::NoFocus);
    button->setDown(false);
    button->installEventFilter(sharedFilter<HeldUnavailable>());
    tellAvailabilityChanged(button);
}

void release(QAbstractButton* button, bool available)
{
    if (!isHeld(button)) {
        button->setEnabled(available);
        return;
    }
    button->removeEventFilter(sharedFilter<HeldUnavailable>());
    button->setProperty(kHeldProperty, QVariant());
    button->setFocusPolicy(
        static_cast<Qt::FocusPolicy>(button->property("vellomarkHeldFocusPolicy").toInt()));
    button->setProperty("vellomarkHeldFocusPolicy", QVariant());
    if (available) {
        tellAvailabilityChanged(button);
    }
    // A button the focus left is disabled as usual (Qt tells that change itself).
    button->setEnabled(available);
}

} // namespace

void setButtonAvailable(QAbstractButton* button, bool available)
{
    if (button == nullptr) {
        return;
    }
    if (available || button->window()->focusWidget() != button || !button->isEnabled()) {
        release(button, available);
    } else {
        hold(button);
    }
}

bool isButtonAvailable(const QAbstractButton* button)
{
    return button != nullptr && button->isEnabled() && !isHeld(button);
}

void makeKeyboardButton(QAbstractButton* button, const RingShape& shape)
{
    if (button == nullptr) {
        return;
    }
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(sharedFilter<ReturnPressesButton>());
    registerFocusRing(button, shape);
}

} // namespace vellomark::ui
