#pragma once

#include "Core/AppSettings.h"
#include "Platform/GlobalHotKeyBackend.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

// Why the capture hot key could not be registered.
class GlobalHotKeyRegistrationError : public std::exception {
public:
    enum class Kind {
        // The system refused the chord (another application holds it, or the key does
        // not exist here); carries the normalised key that was tried.
        ShortcutInUse,
        // Global hot keys cannot be received at all (no X11 connection, a Wayland
        // session, the offscreen platform).
        HandlerUnavailable,
    };

    static GlobalHotKeyRegistrationError shortcutInUse(CaptureHotKey hotKey)
    {
        return GlobalHotKeyRegistrationError(Kind::ShortcutInUse, std::move(hotKey));
    }
    static GlobalHotKeyRegistrationError handlerUnavailable()
    {
        return GlobalHotKeyRegistrationError(Kind::HandlerUnavailable, std::nullopt);
    }

    Kind kind() const { return kind_; }
    const std::optional<CaptureHotKey>& hotKey() const { return hotKey_; }
    const char* what() const noexcept override;

    bool operator==(const GlobalHotKeyRegistrationError& other) const
    {
        return kind_ == other.kind_ && hotKey_ == other.hotKey_;
    }

private:
    GlobalHotKeyRegistrationError(Kind kind, std::optional<CaptureHotKey> hotKey)
        : kind_(kind), hotKey_(std::move(hotKey))
    {
    }

    Kind kind_;
    std::optional<CaptureHotKey> hotKey_;
};

// The one registration of the capture hot key with the system. Each press of the
// registered key runs the action on the GUI thread from the event loop, after the
// platform's event has been handled. GUI thread only.
class GlobalHotKeyMonitor final : public QObject {
    Q_OBJECT

public:
    explicit GlobalHotKeyMonitor(std::unique_ptr<GlobalHotKeyBackend> backend, QObject* parent = nullptr);
    ~GlobalHotKeyMonitor() override;

    // Makes `hotKey` (normalised to its preset) the registered key with `action`. The
    // same key code and mask as the registered key only replace the action and the
    // stored key. A new key is registered before the old one is released, so a refused
    // key leaves the old one working (with the new action). Throws
    // GlobalHotKeyRegistrationError.
    void startCaptureHotKey(const CaptureHotKey& hotKey, std::function<void()> action);

    // Releases the registration, when there is one, and forgets the current key. The
    // action and the event handler stay.
    void unregisterCaptureHotKey();

    const std::optional<CaptureHotKey>& currentHotKey() const { return currentHotKey_; }
    // The identifier of the live registration.
    const std::optional<quint32>& hotKeyRef() const { return hotKeyRef_; }
    quint32 nextHotKeyID() const { return nextHotKeyID_; }
    bool hasEventHandler() const { return eventHandlerInstalled_; }

    // The identifier that follows `identifier`: one more, wrapping from the largest
    // value to 1 (0 is never used).
    static quint32 identifierAfter(quint32 identifier);

private:
    void ensureEventHandler();

    std::unique_ptr<GlobalHotKeyBackend> backend_;
    std::optional<quint32> hotKeyRef_;
    bool eventHandlerInstalled_ = false;
    std::optional<CaptureHotKey> currentHotKey_;
    quint32 nextHotKeyID_ = 1;
    std::function<void()> action_;
};

} // namespace vellomark
