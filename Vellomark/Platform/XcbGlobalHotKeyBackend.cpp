/*
 * Turns a key code and modifier mask into X key grabs, then matches incoming key events against
 * the stored registrations and calls the handler. A registration is stored only once the server
 * has refused none of its grabs. Registering and event matching share layout_, so the modifiers
 * stored by one can be compared with those the other takes from an event. Registrations may
 * overlap, and grabCounts_ decides when a grab is really given up. Matching events are consumed
 * even while no handler is installed.
 */
#include "Platform/XcbGlobalHotKeyBackend.h"

#include "Platform/XcbSupport.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace vellomark {

class XcbGlobalHotKeyBackend::EventFilter final : public QAbstractNativeEventFilter {
public:
    explicit EventFilter(XcbGlobalHotKeyBackend& backend) : backend_(backend) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // The message pointer is an xcb event only under this type name, so the check has to come
        // before the cast. The result of handleEvent is passed on, and true stops Qt from
        // processing the event further.
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        return backend_.handleEvent(static_cast<const xcb_generic_event_t*>(message));
    }

private:
    XcbGlobalHotKeyBackend& backend_;
};

namespace {

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

std::vector<quint32> rootWindows(xcb_connection_t* connection)
{
    std::vector<quint32> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it)) {
        roots.push_back(it.data->root);
    }
    return roots;
}

// Returns an empty set when no key produces the symbol, which registerHotKey treats as a refusal.
// The library's array ends with XCB_NO_SYMBOL and belongs to the caller, hence the free.
// Collecting into a set drops duplicates, so no key code is grabbed twice.
std::set<quint8> keycodesFor(xcb_key_symbols_t* symbols, quint32 keysym)
{
    std::set<quint8> keycodes;
    xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, keysym);
    if (found) {
        for (const xcb_keycode_t* code = found; *code != XCB_NO_SYMBOL; ++code) {
            keycodes.insert(*code);
        }
        std::free(found);
    }
    return keycodes;
}

} // namespace

std::unique_ptr<GlobalHotKeyBackend> GlobalHotKeyBackend::createForApplication()
{
    xcb_connection_t* connection = applicationXcbConnection();
    if (!connection) {
        return std::make_unique<UnavailableGlobalHotKeyBackend>();
    }
    return std::make_unique<XcbGlobalHotKeyBackend>(connection,
                                                    XcbGlobalHotKeyBackend::EventSource::QtEventFilter);
}

XcbGlobalHotKeyBackend::XcbGlobalHotKeyBackend(xcb_connection_t* connection, EventSource source)
    : connection_(connection), source_(source)
{
}

XcbGlobalHotKeyBackend::~XcbGlobalHotKeyBackend()
{
    // Event delivery stops before the registrations are taken apart. The final flush sends the
    // queued ungrab requests, since the connection stays open after this object is gone.
    removeHandler();
    for (const auto& [identifier, registration] : registrations_) {
        releaseGrabs(registration.grabs);
    }
    registrations_.clear();
    if (connection_) {
        xcb_flush(connection_);
    }
}

bool XcbGlobalHotKeyBackend::installHandler(PressHandler handler)
{
    if (!connection_ || xcb_connection_has_error(connection_)) {
        return false;
    }
    // The filter is installed once; a later call only replaces the handler. Without an application
    // object the call fails and leaves the previous handler as it was.
    if (source_ == EventSource::QtEventFilter && !filter_) {
        if (!QCoreApplication::instance()) {
            return false;
        }
        filter_ = std::make_unique<EventFilter>(*this);
        QCoreApplication::instance()->installNativeEventFilter(filter_.get());
    }
    handler_ = std::move(handler);
    return true;
}

void XcbGlobalHotKeyBackend::removeHandler()
{
    // Only delivery ends here: the registrations and their grabs stay until they are unregistered
    // or the backend is destroyed.
    if (filter_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(filter_.get());
    }
    filter_.reset();
    handler_ = nullptr;
}

HotKeyChord::X11ModifierLayout XcbGlobalHotKeyBackend::readModifierLayout() const
{
    HotKeyChord::X11ModifierLayout layout;
    // Zero means that no key is mapped to Num Lock, which is a valid outcome of the scan. Mod2 is
    // assumed only when the mapping or the key symbols cannot be read.
    layout.numLock = 0;
    KeySymbols symbols(xcb_key_symbols_alloc(connection_));
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (!reply || !symbols) {
        std::free(reply);
        layout.numLock = HotKeyChord::kX11Mod2;
        return layout;
    }
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    bool foundAlt = false;
    bool foundSuper = false;
    // Modifiers 3..7 are Mod1..Mod5; Shift, Lock and Control have fixed meanings.
    for (int modifier = 3; modifier < 8; ++modifier) {
        const quint16 bit = static_cast<quint16>(1 << modifier);
        for (int slot = 0; slot < perModifier; ++slot) {
            // The reply is a flat table with one row of perModifier slots for each modifier. With
            // two slots per row, modifier 4 and slot 1 give index 9, and the matching bit is 1 <<
            // 4, or 16, which is Mod2. Unused slots hold key code 0.
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + slot];
            if (keycode == 0) {
                continue;
            }
            for (int column = 0; column < 4; ++column) {
                const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols.get(), keycode, column);
                if (keysym == XK_Num_Lock) {
                    layout.numLock = bit;
                } else if ((keysym == XK_Alt_L || keysym == XK_Alt_R) && !foundAlt) {
                    layout.alt = bit;
                    foundAlt = true;
                } else if ((keysym == XK_Super_L || keysym == XK_Super_R) && !foundSuper) {
                    layout.super = bit;
                    foundSuper = true;
                }
            }
        }
    }
    std::free(reply);
    return layout;
}

bool XcbGlobalHotKeyBackend::registerHotKey(quint32 identifier, quint32 keyCode, quint32 modifierMask)
{
    if (!connection_ || xcb_connection_has_error(connection_)) {
        return false;
    }
    const std::optional<quint32> keysym = HotKeyChord::keysymForKeyCode(keyCode);
    if (!keysym) {
        return false;
    }
    KeySymbols symbols(xcb_key_symbols_alloc(connection_));
    if (!symbols) {
        return false;
    }
    const std::set<quint8> keycodes = keycodesFor(symbols.get(), *keysym);
    if (keycodes.empty()) {
        return false;
    }
    layout_ = readModifierLayout();
    const quint16 modifiers = HotKeyChord::x11ModifiersForMask(modifierMask, layout_);

    Registration registration;
    registration.keycodes = keycodes;
    registration.modifiers = modifiers;
    struct Pending {
        GrabKey key;
        xcb_void_cookie_t cookie;
    };
    // Requests are all sent before any is checked, because each check may wait for the server;
    // checking inside the loop would cost a round trip per grab. One root, two key codes and four
    // lock variants make eight grabs.
    std::vector<Pending> pending;
    for (const quint32 root : rootWindows(connection_)) {
        for (const quint8 keycode : keycodes) {
            for (const quint16 variant : HotKeyChord::lockVariants(modifiers, layout_)) {
                const GrabKey key{root, keycode, variant};
                registration.grabs.push_back(key);
                // The lookup creates an entry with count 0 for a new key. It is raised on success
                // and swept out on refusal. The key is recorded in the registration even when the
                // request is skipped, so that it is counted as a user.
                if (grabCounts_[key] > 0) {
                    continue; // already grabbed for another registration of ours
                }
                pending.push_back({key, xcb_grab_key_checked(connection_, 1, root, variant, keycode,
                                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
            }
        }
    }
    bool refused = false;
    std::vector<GrabKey> granted;
    // The loop continues after a refusal so that granted lists every grab that must be undone.
    for (const Pending& grab : pending) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, grab.cookie)) {
            refused = true;
            std::free(error);
        } else {
            granted.push_back(grab.key);
        }
    }
    // Only grabs made by this call are undone. Keys already held for other registrations were
    // never pending, and their counts have not been touched yet. An earlier registration under the
    // same identifier also survives.
    if (refused) {
        for (const GrabKey& key : granted) {
            const auto& [root, keycode, variant] = key;
            xcb_ungrab_key(connection_, keycode, root, variant);
        }
        for (auto it = grabCounts_.begin(); it != grabCounts_.end();) {
            it = it->second == 0 ? grabCounts_.erase(it) : std::next(it);
        }
        xcb_flush(connection_);
        return false;
    }
    // Counting the new grabs before releasing the replaced ones keeps shared keys grabbed: a count
    // goes from 1 to 2 and back to 1. In the opposite order it would reach 0 and the key would be
    // ungrabbed.
    for (const GrabKey& key : registration.grabs) {
        ++grabCounts_[key];
    }
    // A second registration under a live identifier replaces the first.
    if (auto existing = registrations_.find(identifier); existing != registrations_.end()) {
        releaseGrabs(existing->second.grabs);
        registrations_.erase(existing);
    }
    registrations_[identifier] = std::move(registration);
    xcb_flush(connection_);
    return true;
}

void XcbGlobalHotKeyBackend::releaseGrabs(const std::vector<GrabKey>& grabs)
{
    for (const GrabKey& key : grabs) {
        auto count = grabCounts_.find(key);
        if (count == grabCounts_.end()) {
            continue;
        }
        if (--count->second <= 0) {
            grabCounts_.erase(count);
            const auto& [root, keycode, variant] = key;
            // On a broken connection the counts still go down and only the request is skipped.
            // Flushing is left to the callers.
            if (connection_ && !xcb_connection_has_error(connection_)) {
                xcb_ungrab_key(connection_, keycode, root, variant);
            }
        }
    }
}

void XcbGlobalHotKeyBackend::unregisterHotKey(quint32 identifier)
{
    const auto found = registrations_.find(identifier);
    if (found == registrations_.end()) {
        return;
    }
    // The vector passed here lives inside the registration, so the entry may be erased only
    // afterwards.
    releaseGrabs(found->second.grabs);
    registrations_.erase(found);
    if (connection_ && !xcb_connection_has_error(connection_)) {
        xcb_flush(connection_);
    }
}

bool XcbGlobalHotKeyBackend::handleEvent(const xcb_generic_event_t* event)
{
    if (!event) {
        return false;
    }
    // The top bit marks events sent by another client through SendEvent; masking it leaves the
    // plain event type.
    const quint8 type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    // xcb declares the release event as the same structure as the press event, so one cast serves
    // both.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (type == XCB_KEY_RELEASE) {
        // The modifiers may already be up when the key is released: match the key alone.
        bool consumed = false;
        for (auto& [identifier, registration] : registrations_) {
            if (registration.held && registration.keycodes.count(key->detail)) {
                registration.held = false;
                consumed = true;
            }
        }
        return consumed;
    }
    const quint16 modifiers = HotKeyChord::significantModifiers(key->state, layout_);
    for (auto& [identifier, registration] : registrations_) {
        // Modifiers must match exactly, so a chord with an extra Shift does not fire. If two
        // identifiers share a chord, the lower one is found first in the map and the other is not
        // called.
        if (registration.modifiers != modifiers || !registration.keycodes.count(key->detail)) {
            continue;
        }
        if (registration.held) {
            return true; // key repeat
        }
        // Marked before the handler runs, so a repeat is recognised from here on. The loop is left
        // right after the call and does not step on through a map the handler may have changed.
        registration.held = true;
        if (handler_) {
            handler_(identifier);
        }
        return true;
    }
    return false;
}

} // namespace vellomark
