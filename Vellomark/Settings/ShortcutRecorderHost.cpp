/*
 * Turns key presses anywhere in the application into a capture, invalid or cancel callback while
 * recording is on. setRecording() makes this object an event filter of the application;
 * eventFilter() then swallows shortcut overrides, lets Tab through and hands other presses,
 * translated by recordedPress(), to handleKeyPress(), which picks the callback. No outcome ends
 * the recording by itself: keys stay watched until setRecording(false) is called or the object is
 * destroyed.
 */
#include "Settings/ShortcutRecorderHost.h"

#include "Platform/HotKeyChordTranslation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace vellomark {

ShortcutRecorderHost::ShortcutRecorderHost(QWidget* parent) : QWidget(parent)
{
    setFixedSize(1, 1);
    // It never takes the focus: it watches the keys of the whole application while the
    // focus stays on the named button that started the recording.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ShortcutRecorderHost::~ShortcutRecorderHost()
{
    removeWatch();
}

void ShortcutRecorderHost::setRecording(bool recording)
{
    if (recording != recording_) {
        recording_ = recording;
        if (recording_) {
            installWatch();
        } else {
            removeWatch();
        }
    }
}

void ShortcutRecorderHost::installWatch()
{
    removeWatch();
    qApp->installEventFilter(this);
    watching_ = true;
}

void ShortcutRecorderHost::removeWatch()
{
    if (watching_) {
        qApp->removeEventFilter(this);
        watching_ = false;
    }
}

RecordedKeyPress ShortcutRecorderHost::recordedPress(const QKeyEvent& event)
{
    RecordedKeyPress press;
    press.keyCode = HotKeyChord::keyCodeForKeyPress(event.key(), event.nativeVirtualKey());
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::MetaModifier) {
        // Meta goes to the command bit and, below, Alt to the option bit, since stored hot keys
        // use those names.
        press.modifiers |= HotKeyModifier::kCommand;
    }
    if (modifiers & Qt::ControlModifier) {
        press.modifiers |= HotKeyModifier::kControl;
    }
    if (modifiers & Qt::AltModifier) {
        press.modifiers |= HotKeyModifier::kOption;
    }
    if (modifiers & Qt::ShiftModifier) {
        press.modifiers |= HotKeyModifier::kShift;
    }
    // The key's own character, whatever the modifiers made of the text.
    if (event.key() > 0x20 && event.key() <= 0xff) {
        // For a letter Qt reports the capital's code whatever is held, so Ctrl+A gives "A"
        // although its text is the control character 0x01.
        press.characters = QString(QChar(event.key()));
    } else if (!event.text().isEmpty() && event.text().at(0).isPrint()) {
        // Space, at 0x20 just under the range above, arrives here through its printable text, as
        // do keys beyond 0xff that produce some.
        press.characters = event.text();
    }
    return press;
}

bool ShortcutRecorderHost::leavesRecording(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers chordModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Shift is left out of the mask because Qt reports Shift+Tab as Backtab with Shift held.
    // Ctrl+Tab does not match and is handled as a possible chord.
    return (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) &&
           (event.modifiers() & chordModifiers) == 0;
}

bool ShortcutRecorderHost::handleKeyPress(const RecordedKeyPress& press, bool isEscape)
{
    if (!recording_) {
        return false;
    }
    // Tested before any chord is built, so Ctrl+Escape cancels too and can never be captured.
    if (isEscape) {
        if (callbacks_.onCancel) {
            callbacks_.onCancel();
        }
        return true;
    }
    // Swallowed without a callback: holding Ctrl on the way to Ctrl+K must neither ring the bell
    // nor report an invalid key.
    if (press.keyCode && ShortcutRecorderKeys::modifierOnlyKeyCodes().contains(*press.keyCode)) {
        return true;
    }
    if (const auto hotKey = ShortcutRecorderKeys::makeCaptureHotKey(press)) {
        if (callbacks_.onCapture) {
            callbacks_.onCapture(*hotKey);
        }
        return true;
    }
    QApplication::beep();
    if (callbacks_.onInvalid) {
        callbacks_.onInvalid();
    }
    return true;
}

bool ShortcutRecorderHost::eventFilter(QObject* watched, QEvent* event)
{
    if (!recording_) {
        return QWidget::eventFilter(watched, event);
    }
    // The first object a key reaches consumes it, so the window's shortcuts and widgets
    // never see it.
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt sends this event before it tries shortcuts. Accepting it makes the key come back as
        // an ordinary KeyPress, which the next branch handles.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QPointer<ShortcutRecorderHost> self(this);
        if (leavesRecording(*key)) {
            // Tab and Shift+Tab are no shortcut: they end the recording and move the focus on.
            if (callbacks_.onCancel) {
                callbacks_.onCancel();
            }
            // Left unconsumed, so the press reaches the focused widget and the usual Tab handling
            // moves the focus.
            return false;
        }
        return handleKeyPress(recordedPress(*key), key->key() == Qt::Key_Escape) || !self;
    }
    // Other events, key releases among them, pass through unchanged.
    return QWidget::eventFilter(watched, event);
}

void ShortcutRecorderHost::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit disappeared();
}

} // namespace vellomark
