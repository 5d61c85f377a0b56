/*
 * Runs XcbGlobalHotKeyBackend against a private X server, with real key presses typed by xdotool
 * and a second X client competing for the same chords. The fixture opens the application's
 * connection, gives it to a backend in Manual mode and records each identifier the handler
 * receives. In that mode the test itself has to pump events: type() presses the keys, waits until
 * their events have arrived, and passes them to handleEvent. The tests then compare the recorded
 * identifiers, or check whether a registration was accepted or refused.
 */
#include "Platform/HotKeyChordTranslation.h"
#include "Platform/XcbGlobalHotKeyBackend.h"
#include "support/XvfbSession.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace vellomark {
namespace {

using namespace HotKeyChord;

// One X client of the test's own server.
struct XClient {
    explicit XClient(const QString& display)
    {
        connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    }
    ~XClient() { xcb_disconnect(connection); }
    bool ok() const { return connection && !xcb_connection_has_error(connection); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root; }

    // A round trip: every event the server sent before it has arrived afterwards.
    void sync() const
    {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    xcb_connection_t* connection = nullptr;
};

class XcbGlobalHotKeyBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfb.isRunning()) {
            // Skipping in SetUp also skips the test body, so no test touches the null backend on a
            // machine without a server.
            GTEST_SKIP() << "no X server: " << xvfb.error().toStdString();
        }
        ASSERT_TRUE(app.ok());
        backend = std::make_unique<XcbGlobalHotKeyBackend>(app.connection,
                                                           XcbGlobalHotKeyBackend::EventSource::Manual);
        ASSERT_TRUE(backend->installHandler([this](quint32 identifier) { pressed.push_back(identifier); }));
    }

    // Types `keys` with xdotool, then hands every event that reached the application's
    // connection to the backend. Returns the identifiers whose chord was pressed.
    std::vector<quint32> type(const QStringList& keys)
    {
        // Cleared first, so the result holds the presses of this call alone.
        pressed.clear();
        for (const QString& key : keys) {
            EXPECT_EQ(xvfb.run(QStringLiteral("xdotool"), {QStringLiteral("key"), key}), 0)
                << key.toStdString();
        }
        // xdotool is a client of its own and has finished by now, but its key events may still be
        // on their way to this connection. Without the round trip the poll below could find an
        // empty queue and report no press.
        app.sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(app.connection)) {
            backend->handleEvent(event);
            std::free(event);
        }
        return pressed;
    }

    // The order of these members matters. The connection needs the running server's display name,
    // and destruction goes in reverse, so the backend releases its grabs while its connection is
    // still open.
    test::XvfbSession xvfb;
    XClient app{xvfb.display()};
    std::unique_ptr<XcbGlobalHotKeyBackend> backend;
    std::vector<quint32> pressed;
};

TEST_F(XcbGlobalHotKeyBackendTest, RegisteredChordFiresOncePerPressWhateverTheLockKeys)
{
    // Key 49 with kOptionMask is the chord that xdotool types as alt+space.
    ASSERT_TRUE(backend->registerHotKey(7, 49, kOptionMask));
    EXPECT_EQ(type({QStringLiteral("alt+space")}), std::vector<quint32>{7});
    EXPECT_TRUE(type({QStringLiteral("space"), QStringLiteral("ctrl+space")}).empty())
        << "other modifiers are other chords";
    EXPECT_EQ(type({QStringLiteral("alt+space"), QStringLiteral("alt+space")}), (std::vector<quint32>{7, 7}));

    // Num Lock and Caps Lock on: the same chord still fires.
    type({QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")});
    // X compares a grab's modifiers exactly, and the lock keys count as modifiers. A grab for Alt
    // alone would miss this press, so the chord has to be grabbed with the lock bits too.
    EXPECT_EQ(type({QStringLiteral("alt+space")}), std::vector<quint32>{7});
    // The lock keys toggle, so a second press switches them off again.
    type({QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")});
    EXPECT_NE(backend->modifierLayout().numLock, 0) << "Num Lock's bit comes from the modifier mapping";
}

TEST_F(XcbGlobalHotKeyBackendTest, ChordsTranslateModifiersAndKeys)
{
    ASSERT_TRUE(backend->registerHotKey(1, 40, kCommandMask | kShiftMask)); // Super+Shift+K
    ASSERT_TRUE(backend->registerHotKey(2, 96, kControlMask | kShiftMask)); // Ctrl+Shift+F5
    EXPECT_EQ(type({QStringLiteral("super+shift+k")}), std::vector<quint32>{1});
    EXPECT_EQ(type({QStringLiteral("ctrl+shift+F5")}), std::vector<quint32>{2});
}

TEST_F(XcbGlobalHotKeyBackendTest, ChordHeldByAnotherClientIsRefusedAndTheOldOneKeepsWorking)
{
    ASSERT_TRUE(backend->registerHotKey(1, 49, kOptionMask));

    XClient other(xvfb.display());
    ASSERT_TRUE(other.ok());
    // Keycodes depend on the server's keyboard mapping, so the one for Space is looked up. The
    // returned array belongs to the caller, and its first entry is enough here.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other.connection);
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, XK_space);
    ASSERT_NE(keycodes, nullptr);
    const xcb_keycode_t space = keycodes[0];
    std::free(keycodes);
    xcb_key_symbols_free(symbols);
    // The other client holds Ctrl+Space (with Num Lock only: one variant is enough).
    xcb_generic_error_t* error = xcb_request_check(
        other.connection, xcb_grab_key_checked(other.connection, 1, other.root(), kX11Control | kX11Mod2,
                                               space, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    EXPECT_FALSE(backend->registerHotKey(2, 49, kControlMask));
    EXPECT_EQ(type({QStringLiteral("alt+space")}), std::vector<quint32>{1});
    // The refused registration left none of its other variants behind.
    xcb_ungrab_key(other.connection, space, other.root(), kX11Control | kX11Mod2);
    // The server does not order requests of different connections. The round trip makes sure the
    // ungrab is done before the backend tries the chord again.
    other.sync();
    EXPECT_TRUE(type({QStringLiteral("ctrl+space")}).empty());
    EXPECT_TRUE(backend->registerHotKey(2, 49, kControlMask)) << "free again once the other client let go";
}

TEST_F(XcbGlobalHotKeyBackendTest, SharedGrabsSurviveReleasingOneRegistration)
{
    ASSERT_TRUE(backend->registerHotKey(1, 49, kOptionMask));
    // The same client may grab a chord twice, but one ungrab would end it for both identifiers.
    // The backend must keep the grab until the last of them is unregistered.
    ASSERT_TRUE(backend->registerHotKey(2, 49, kOptionMask));
    backend->unregisterHotKey(1);
    EXPECT_EQ(type({QStringLiteral("alt+space")}), std::vector<quint32>{2});
    backend->unregisterHotKey(2);
    EXPECT_TRUE(type({QStringLiteral("alt+space")}).empty());
}

TEST_F(XcbGlobalHotKeyBackendTest, KeysWithoutAKeyHereAreRefused)
{
    EXPECT_FALSE(backend->registerHotKey(1, 52, kOptionMask));
    EXPECT_FALSE(backend->registerHotKey(2, 4000000, kOptionMask));
}

TEST_F(XcbGlobalHotKeyBackendTest, ReleasedOnDestructionSoAnotherClientCanTakeTheChord)
{
    ASSERT_TRUE(backend->registerHotKey(1, 49, kOptionMask));
    // The application's connection stays open, so the server does not drop the grabs by itself;
    // the backend's destructor has to release them.
    backend.reset();
    XClient second(xvfb.display());
    XcbGlobalHotKeyBackend secondBackend(second.connection, XcbGlobalHotKeyBackend::EventSource::Manual);
    EXPECT_TRUE(secondBackend.registerHotKey(1, 49, kOptionMask));
}

} // namespace
} // namespace vellomark
