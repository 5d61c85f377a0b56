#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace vellomark {

// The system's global hot keys: chords that reach the application while any other
// application has the keyboard focus. Chords are given as stored (key code and modifier
// mask of HotKeyChordTranslation.h); each backend translates them for its platform.
class GlobalHotKeyBackend {
public:
    // Called for every press of a registered chord with the identifier it was
    // registered under. Runs while the platform event is being handled; callers that do
    // real work queue it.
    using PressHandler = std::function<void(quint32 identifier)>;

    virtual ~GlobalHotKeyBackend() = default;

    // Starts listening for presses. False when the platform has no global hot keys (a
    // Wayland session, the offscreen platform) or the listener could not be installed.
    virtual bool installHandler(PressHandler handler) = 0;
    virtual void removeHandler() = 0;

    // Registers a chord under `identifier`. False when the system refuses it: another
    // client holds it, or the key does not exist on this keyboard. A refused chord
    // leaves every earlier registration in place.
    virtual bool registerHotKey(quint32 identifier, quint32 keyCode, quint32 modifierMask) = 0;
    // Removes the registration; unknown identifiers are ignored.
    virtual void unregisterHotKey(quint32 identifier) = 0;

    // The backend of the running application: X11 key grabs under the xcb platform with
    // a live connection, otherwise a backend that reports itself unavailable.
    static std::unique_ptr<GlobalHotKeyBackend> createForApplication();
};

// The backend of platforms without global hot keys: nothing can be installed.
class UnavailableGlobalHotKeyBackend final : public GlobalHotKeyBackend {
public:
    bool installHandler(PressHandler) override { return false; }
    void removeHandler() override {}
    bool registerHotKey(quint32, quint32, quint32) override { return false; }
    void unregisterHotKey(quint32) override {}
};

} // namespace vellomark
