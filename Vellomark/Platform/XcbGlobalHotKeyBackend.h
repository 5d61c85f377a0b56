#pragma once

#include "Platform/GlobalHotKeyBackend.h"
#include "Platform/HotKeyChordTranslation.h"

#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <xcb/xcb.h>

namespace vellomark {

// Global hot keys as passive key grabs on every root window. Each chord is grabbed four
// times (plain, Caps Lock, Num Lock, both; Num Lock's bit read from the server's
// modifier mapping), for every key code that produces the chord's key symbol. A grab
// refused with BadAccess means another client holds the chord: the grabs made for it
// are undone and the registration is refused. Grabs shared by two registrations are
// counted, so releasing one never drops the other's grab.
//
// Key events reach `handleEvent`: under Qt through a native event filter on the
// application's own connection (EventSource::QtEventFilter), or from a caller that
// reads its own connection (EventSource::Manual, used by tests).
class XcbGlobalHotKeyBackend final : public GlobalHotKeyBackend {
public:
    enum class EventSource { QtEventFilter, Manual };

    // `connection` is not owned and must outlive the backend.
    XcbGlobalHotKeyBackend(xcb_connection_t* connection, EventSource source);
    ~XcbGlobalHotKeyBackend() override;

    bool installHandler(PressHandler handler) override;
    void removeHandler() override;
    bool registerHotKey(quint32 identifier, quint32 keyCode, quint32 modifierMask) override;
    void unregisterHotKey(quint32 identifier) override;

    // Consumes a key press or release of a registered chord (true), ignores anything
    // else (false). A chord held down fires once; key repeat is ignored until release.
    bool handleEvent(const xcb_generic_event_t* event);

    // The modifier layout read at the last registration.
    HotKeyChord::X11ModifierLayout modifierLayout() const { return layout_; }

private:
    class EventFilter;
    using GrabKey = std::tuple<quint32 /*root*/, quint8 /*keycode*/, quint16 /*modifiers*/>;
    struct Registration {
        std::vector<GrabKey> grabs;
        std::set<quint8> keycodes;
        quint16 modifiers = 0;
        bool held = false;
    };

    HotKeyChord::X11ModifierLayout readModifierLayout() const;
    void releaseGrabs(const std::vector<GrabKey>& grabs);

    xcb_connection_t* connection_;
    EventSource source_;
    std::unique_ptr<EventFilter> filter_;
    PressHandler handler_;
    HotKeyChord::X11ModifierLayout layout_;
    std::map<quint32, Registration> registrations_;
    std::map<GrabKey, int> grabCounts_;
};

} // namespace vellomark
