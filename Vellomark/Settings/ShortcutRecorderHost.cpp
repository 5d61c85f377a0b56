#include "Settings/ShortcutRecorderHost.h"

#include "Platform/HotKeyChordTranslation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace vellomark {

ShortcutRecorderHost::ShortcutRecorderHost(QWidget* parent) : QWidget(parent)
{
    setFixedSize(1, 1);
    // It takes the focus only when recording starts, never as a Tab stop of its own.
    setFocusPolicy(Qt::ClickFocus);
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
    if (recording_) {
        QTimer::singleShot(0, this, [self = QPointer<ShortcutRecorderHost>(this)] {
            if (self && self->window() && self->isVisible()) {
                self->setFocus(Qt::OtherFocusReason);
            }
        });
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
        press.characters = QString(QChar(event.key()));
    } else if (!event.text().isEmpty() && event.text().at(0).isPrint()) {
        press.characters = event.text();
    }
    return press;
}

bool ShortcutRecorderHost::handleKeyPress(const RecordedKeyPress& press, bool isEscape)
{
    if (!recording_) {
        return false;
    }
    if (isEscape) {
        if (callbacks_.onCancel) {
            callbacks_.onCancel();
        }
        return true;
    }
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
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QPointer<ShortcutRecorderHost> self(this);
        return handleKeyPress(recordedPress(*key), key->key() == Qt::Key_Escape) || !self;
    }
    return QWidget::eventFilter(watched, event);
}

void ShortcutRecorderHost::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit disappeared();
}

} // namespace vellomark
