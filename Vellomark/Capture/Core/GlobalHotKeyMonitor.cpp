/*
 * Keeps one key chord registered through a platform backend and turns its presses into calls of a
 * stored action. Starting a key stores the action, makes this monitor the target of presses,
 * installs the backend handler if that is still to be done, and then swaps the registration. The
 * handler captures no monitor: its queued call looks the target up through a shared guarded
 * pointer, so a press delivered after that monitor is destroyed finds null and does nothing.
 */
#include "Capture/Core/GlobalHotKeyMonitor.h"

#include <QCoreApplication>
#include <QPointer>

#include <limits>

namespace vellomark {

namespace {

// The monitor that registered last; the press handler reaches it only through here.
QPointer<GlobalHotKeyMonitor>& registeredMonitor()
{
    static QPointer<GlobalHotKeyMonitor> monitor;
    return monitor;
}

} // namespace

const char* GlobalHotKeyRegistrationError::what() const noexcept
{
    return kind_ == Kind::ShortcutInUse ? "global hot key in use" : "global hot keys unavailable";
}

GlobalHotKeyMonitor::GlobalHotKeyMonitor(std::unique_ptr<GlobalHotKeyBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend))
{
}

GlobalHotKeyMonitor::~GlobalHotKeyMonitor()
{
    if (hotKeyRef_) {
        backend_->unregisterHotKey(*hotKeyRef_);
    }
    if (eventHandlerInstalled_) {
        backend_->removeHandler();
    }
}

quint32 GlobalHotKeyMonitor::identifierAfter(quint32 identifier)
{
    // 7 is followed by 8, and 4294967295 by 1; plain unsigned addition would give 0 there.
    return identifier == std::numeric_limits<quint32>::max() ? 1 : identifier + 1;
}

void GlobalHotKeyMonitor::ensureEventHandler()
{
    if (eventHandlerInstalled_) {
        return;
    }
    const bool installed = backend_->installHandler([](quint32) {
        // Leave the platform's event first; the action runs from the event loop.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                GlobalHotKeyMonitor* monitor = registeredMonitor();
                if (monitor && monitor->action_) {
                    // Runs a copy, since the action may itself start a key and so replace action_
                    // while it is being called.
                    auto action = monitor->action_;
                    action();
                }
            },
            Qt::QueuedConnection);
    });
    if (!installed) {
        throw GlobalHotKeyRegistrationError::handlerUnavailable();
    }
    // Set only after success, so a failed installation is tried again at the next start.
    eventHandlerInstalled_ = true;
}

void GlobalHotKeyMonitor::startCaptureHotKey(const CaptureHotKey& hotKey, std::function<void()> action)
{
    const CaptureHotKey normalized = hotKey.normalizedToPreset();
    if (currentHotKey_ && hotKeyRef_ && currentHotKey_->keyCode == normalized.keyCode &&
        currentHotKey_->carbonModifiers == normalized.carbonModifiers) {
        action_ = std::move(action);
        currentHotKey_ = normalized;
        return;
    }
    action_ = std::move(action);
    registeredMonitor() = this;
    ensureEventHandler();

    const quint32 identifier = nextHotKeyID_;
    // Moves on before the outcome is known: if 5 is refused, the next attempt uses 6.
    nextHotKeyID_ = identifierAfter(nextHotKeyID_);
    if (!backend_->registerHotKey(identifier, normalized.keyCode, normalized.carbonModifiers)) {
        throw GlobalHotKeyRegistrationError::shortcutInUse(normalized);
    }
    if (hotKeyRef_) {
        backend_->unregisterHotKey(*hotKeyRef_);
    }
    hotKeyRef_ = identifier;
    currentHotKey_ = normalized;
}

void GlobalHotKeyMonitor::unregisterCaptureHotKey()
{
    if (hotKeyRef_) {
        backend_->unregisterHotKey(*hotKeyRef_);
        hotKeyRef_.reset();
    }
    currentHotKey_.reset();
}

} // namespace vellomark
