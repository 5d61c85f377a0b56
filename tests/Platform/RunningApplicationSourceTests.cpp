/*
 * Tests the list of running applications and the activation request against a real X server, with
 * the test itself standing in for the window manager. Two connections are opened to one virtual
 * server: the manager's creates windows, publishes the client list on the root window and receives
 * events, while the client's is the one the source under test uses. Data flows from manager to
 * source through window properties, and back again as a client message sent to the root window. A
 * separate test covers the platform without X11.
 */
#include "Platform/XcbRunningApplicationSource.h"
#include "Platform/XcbSupport.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vellomark {
namespace {

TEST(RunningApplicationSourceTest, WithoutX11NoApplicationRuns)
{
    // The suite runs on the offscreen platform.
    const auto source = RunningApplicationSource::createForApplication();
    // The factory still hands out an object to call there; it lists nothing and refuses to
    // activate.
    EXPECT_TRUE(source->runningApplications().isEmpty());
    EXPECT_FALSE(
        source->activate(RunningApplication{1, QStringLiteral("xterm"), QStringLiteral("XTerm"), 1}));
}

// The test's own client plays the window manager: it keeps the client list on the root
// window and receives the activation requests sent to it.
class X11RunningApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a server the tests are skipped, not failed. Both connections are then still
        // null, which TearDown() allows for.
        if (!xvfb.isRunning()) {
            GTEST_SKIP() << "no X server: " << xvfb.error().toStdString();
        }
        manager = xcb_connect(xvfb.display().toLocal8Bit().constData(), nullptr);
        client = xcb_connect(xvfb.display().toLocal8Bit().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(manager) || xcb_connection_has_error(client));
        root = xcb_setup_roots_iterator(xcb_get_setup(manager)).data->root;
        // The X server grants substructure redirect on a window to one client at a time. Holding
        // it makes this connection the window manager, and the checked request turns a refusal
        // into an error seen here.
        const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* error = xcb_request_check(
            manager, xcb_change_window_attributes_checked(manager, root, XCB_CW_EVENT_MASK, &mask));
        ASSERT_EQ(error, nullptr) << "another window manager runs";
    }
    void TearDown() override
    {
        for (xcb_connection_t* connection : {client, manager}) {
            if (connection) {
                xcb_disconnect(connection);
            }
        }
    }

    // Creates the atom if the server does not know it yet (the 0 is only_if_exists). Calling this
    // therefore changes the server's state, which the activation test relies on. The reply belongs
    // to the caller and is freed here.
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            manager, xcb_intern_atom(manager, 0, static_cast<quint16>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    // The window is never mapped: the source finds it through the client list, so only its
    // properties matter. The process and host properties are left out unless given.
    xcb_window_t createWindow(const QByteArray& wmClass, std::optional<quint32> pid,
                              const char* host = nullptr)
    {
        const xcb_window_t window = xcb_generate_id(manager);
        xcb_create_window(manager, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(manager, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            wmClass.size(), wmClass.constData());
        if (pid) {
            xcb_change_property(manager, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"),
                                XCB_ATOM_CARDINAL, 32, 1, &*pid);
        }
        if (host) {
            xcb_change_property(manager, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE,
                                XCB_ATOM_STRING, 8, std::strlen(host), host);
        }
        return window;
    }

    // Set on the window manager's connection and read on the client's: the server has carried
    // it out (with the windows and their properties) before the client asks.
    void setClientList(const std::vector<xcb_window_t>& windows)
    {
        xcb_change_property(manager, XCB_PROP_MODE_REPLACE, root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW,
                            32, quint32(windows.size()), windows.data());
        xcbRoundTrip(manager);
    }

    test::XvfbSession xvfb;
    xcb_connection_t* manager = nullptr;
    xcb_connection_t* client = nullptr;
    xcb_window_t root = 0;
};

TEST_F(X11RunningApplicationTest, ListsTheClientsAndAsksTheWindowManagerToActivateOne)
{
    // On its own connection, so that the events meant for the window manager do not arrive at the
    // source.
    XcbRunningApplicationSource source(client);
    EXPECT_TRUE(source.runningApplications().isEmpty()) << "no client list without a window manager";

    const quint32 pid = static_cast<quint32>(getpid());
    const xcb_window_t terminal =
        createWindow(QByteArray("gnome-terminal-server\0Gnome-terminal\0", 38), pid);
    // The host differs from this machine, so the process number 77 means nothing here and must be
    // dropped.
    const xcb_window_t remote = createWindow(QByteArray("xterm\0XTerm\0", 12), 77, "elsewhere.invalid");
    setClientList({terminal, remote});

    const QList<RunningApplication> applications = source.runningApplications();
    ASSERT_EQ(applications.size(), 2);
    EXPECT_EQ(applications[0], (RunningApplication{terminal, QStringLiteral("gnome-terminal-server"),
                                                   QStringLiteral("Gnome-terminal"), qint64(pid)}));
    EXPECT_TRUE(applications[0].hasIdentifier(QStringLiteral("Gnome-terminal")));
    // Identifiers are compared whole and with case: neither the lower-case class nor a prefix of
    // "gnome-terminal-server" matches.
    EXPECT_FALSE(applications[0].hasIdentifier(QStringLiteral("gnome-terminal")));
    EXPECT_EQ(applications[1].processID, std::nullopt) << "a process of another machine";

    // The window manager's atom must exist: without it nobody would honour the request.
    EXPECT_FALSE(source.activate(applications[0]));
    // Interning the name creates the atom, which is what turns the same call from refused to
    // accepted.
    const xcb_atom_t activeWindow = atom("_NET_ACTIVE_WINDOW");
    ASSERT_TRUE(source.activate(applications[0]));
    std::optional<xcb_client_message_event_t> request;
    ASSERT_TRUE(test::waitUntil([&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(manager)) {
            // A sent event carries the bit 0x80 in its type: a client message, 33, arrives as 161,
            // and the mask brings back 33.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == activeWindow) {
                    // Copied out, because the event is freed before the test looks at it.
                    request = *message;
                }
            }
            std::free(event);
        }
        return request.has_value();
    }));
    EXPECT_EQ(request->window, terminal);
    EXPECT_EQ(request->format, 32);
    EXPECT_EQ(request->data.data32[0], 2u) << "a request relayed for the user";
}

} // namespace
} // namespace vellomark
