/*
 * Checks what is said about a mirrored main display and about the application in front. The rules
 * are tested first as plain functions over made-up outputs, WM_CLASS bytes and a folder laid out
 * like /proc. The X11 tests then start an X server of their own and use one connection for two
 * parts: the fixture writes window properties through it as a window manager and its clients
 * would, and the source under test reads them back. Their steps build on each other, because the
 * properties stay on the server between readings.
 */
#include "Platform/XcbDisplayMirroringSource.h"
#include "Platform/XcbFrontmostApplicationSource.h"
#include "support/QtPrinters.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vellomark {
namespace {

using Output = XcbDisplayMirroringSource::LitOutput;

TEST(DisplayMirroringTest, MainDisplayIsMirroredWhenAnotherOutputShowsItsCrtcOrItsPlace)
{
    // The first number is the id that `primary` refers to in the table, the second is the CRTC.
    const Output laptop{1, 10, QRect(0, 0, 1920, 1200)};
    const Output projectorSameCrtc{2, 10, QRect(0, 0, 1920, 1200)};
    const Output projectorSameOrigin{2, 11, QRect(0, 0, 1024, 768)};
    // Starts at x = 1920, just where the laptop's 1920 pixels end, so the two lie side by side.
    const Output monitorBeside{3, 12, QRect(1920, 0, 2560, 1440)};
    const Output monitorBesideCopy{4, 13, QRect(1920, 0, 1280, 720)};
    // The same three outputs give both answers: with primary 3, output 4 shares its origin (1920,
    // 0) and the display is mirrored, while with primary 1 nothing else lies at (0, 0). A primary
    // of 0, or one that is not lit, falls back to the first output of the list.
    const struct {
        const char* name;
        std::vector<Output> outputs;
        quint32 primary;
        DisplayMirroringState state;
    } cases[] = {
        {"one display", {laptop}, 1, DisplayMirroringState::NotMirrored},
        {"same CRTC", {laptop, projectorSameCrtc}, 1, DisplayMirroringState::Mirrored},
        {"same origin, other size", {laptop, projectorSameOrigin}, 1, DisplayMirroringState::Mirrored},
        {"extended desktop", {laptop, monitorBeside}, 1, DisplayMirroringState::NotMirrored},
        {"another pair mirrors, not the main display",
         {laptop, monitorBeside, monitorBesideCopy},
         1,
         DisplayMirroringState::NotMirrored},
        {"the primary display is the mirrored one",
         {laptop, monitorBeside, monitorBesideCopy},
         3,
         DisplayMirroringState::Mirrored},
        {"no primary: the first lit output",
         {laptop, projectorSameOrigin},
         0,
         DisplayMirroringState::Mirrored},
        {"primary not lit: the first lit output",
         {laptop, monitorBeside},
         9,
         DisplayMirroringState::NotMirrored},
        {"nothing lit", {}, 0, DisplayMirroringState::Unknown},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(XcbDisplayMirroringSource::mirroringOf(entry.outputs, entry.primary), entry.state)
            << entry.name;
    }
}

TEST(FrontmostApplicationTest, WmClassValuesAndExecutableNames)
{
    // The lengths are given because a QByteArray made from a plain literal ends at the first NUL:
    // "zoom", NUL, "zoom", NUL is 4 + 1 + 4 + 1 = 10 bytes. A missing last NUL is accepted, and a
    // missing second part leaves the class name empty.
    const struct {
        QByteArray value;
        QString instance;
        QString className;
    } classes[] = {
        {QByteArray("zoom\0zoom\0", 10), QStringLiteral("zoom"), QStringLiteral("zoom")},
        {QByteArray("teams-for-linux\0teams-for-linux\0", 32), QStringLiteral("teams-for-linux"),
         QStringLiteral("teams-for-linux")},
        {QByteArray("only\0", 5), QStringLiteral("only"), QString()},
        {QByteArray("unterminated"), QStringLiteral("unterminated"), QString()},
        {QByteArray("a\0b", 3), QStringLiteral("a"), QStringLiteral("b")},
        {QByteArray(), QString(), QString()},
    };
    for (const auto& entry : classes) {
        EXPECT_EQ(XcbFrontmostApplicationSource::splitWmClass(entry.value),
                  std::make_pair(entry.instance, entry.className));
    }

    // Stands in for /proc, with one folder for a process id.
    QTemporaryDir proc;
    ASSERT_TRUE(QDir(proc.path()).mkpath(QStringLiteral("100")));
    // The link's target need not exist: the name comes from the text of the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/opt/zoom/zoom"), proc.filePath(QStringLiteral("100/exe"))));
    ASSERT_TRUE(QDir(proc.path()).mkpath(QStringLiteral("200")));
    // Linux adds this suffix to the link once a running program's file is removed, for example by
    // an update. It must not become part of the name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/teams-for-linux (deleted)"),
                            proc.filePath(QStringLiteral("200/exe"))));
    // Without an exe link the name comes from comm, less its newline.
    ASSERT_TRUE(QDir(proc.path()).mkpath(QStringLiteral("300")));
    QFile comm(proc.filePath(QStringLiteral("300/comm")));
    ASSERT_TRUE(comm.open(QIODevice::WriteOnly));
    comm.write("CiscoCollabHost\n");
    // Writes the buffered bytes out before the name is read.
    comm.close();
    EXPECT_EQ(XcbFrontmostApplicationSource::executableName(100, proc.path()), QStringLiteral("zoom"));
    EXPECT_EQ(XcbFrontmostApplicationSource::executableName(200, proc.path()),
              QStringLiteral("teams-for-linux"));
    EXPECT_EQ(XcbFrontmostApplicationSource::executableName(300, proc.path()),
              QStringLiteral("CiscoCollabHost"));
    EXPECT_EQ(XcbFrontmostApplicationSource::executableName(400, proc.path()), std::nullopt);
    // The real /proc, asked about this test program itself.
    EXPECT_EQ(XcbFrontmostApplicationSource::executableName(getpid(), QStringLiteral("/proc")),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// The results of both factories are used unchecked, so they have to return a source even where
// there is no X11 to ask.
TEST(FrontmostApplicationTest, WithoutX11BothSourcesAnswerUnknown)
{
    // The suite runs on the offscreen platform.
    EXPECT_EQ(FrontmostApplicationSource::createForApplication()->frontmostApplication(),
              FrontmostApplicationReading::unknown());
    EXPECT_EQ(DisplayMirroringSource::createForApplication()->mainDisplayMirroring(),
              DisplayMirroringState::Unknown);
}

// A second client of the test's own server that plays the window manager's part.
class X11FlightContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves `connection` null, and TearDown still runs, hence its check.
        if (!xvfb.isRunning()) {
            GTEST_SKIP() << "no X server: " << xvfb.error().toStdString();
        }
        // xcb_connect does not return null on failure. The error is asked for separately, and a
        // failed connection still has to be disconnected.
        connection = xcb_connect(xvfb.display().toLocal8Bit().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(connection));
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    void TearDown() override
    {
        if (connection) {
            xcb_disconnect(connection);
        }
    }

    // Creates the atom when the server does not know it yet (the 0 is only_if_exists). The reply
    // belongs to the caller and is null on failure, which gives XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<quint16>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    // `length` counts items of `format` bits, not bytes: one window id is format 32 and length 1,
    // while a string is format 8 and its number of bytes.
    void setProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, quint8 format, quint32 length,
                     const void* data)
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, format, length, data);
        xcb_flush(connection);
    }

    void setActiveWindow(xcb_window_t window)
    {
        setProperty(root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
    }

    // Destroyed only after TearDown, so the server is still there when the connection is closed.
    test::XvfbSession xvfb;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

TEST_F(X11FlightContextTest, ActiveWindowNamesItsClassAndProcess)
{
    const XcbFrontmostApplicationSource source(connection);
    // The root has no _NET_ACTIVE_WINDOW yet. That is unknown, unlike the property naming no
    // window at the end of this test.
    EXPECT_EQ(source.frontmostApplication(), FrontmostApplicationReading::unknown())
        << "no EWMH window manager";

    // The window is never mapped: its properties are enough.
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char wmClass[] = "zoom\0zoom";
    // sizeof takes in the literal's closing NUL, which ends the second string as well.
    setProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    // This process's own id, so the executable's name is known in advance.
    const quint32 pid = static_cast<quint32>(getpid());
    setProperty(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    setActiveWindow(window);

    const FrontmostApplicationReading reading = source.frontmostApplication();
    ASSERT_EQ(reading.state, FrontmostApplicationReading::State::Application);
    EXPECT_EQ(reading.application.wmClassInstance, QStringLiteral("zoom"));
    EXPECT_EQ(reading.application.wmClassName, QStringLiteral("zoom"));
    EXPECT_EQ(reading.application.processID, qint64(pid));
    EXPECT_EQ(reading.application.executableName,
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    const char otherHost[] = "elsewhere.invalid";
    // From here on the window claims to come from another host. Before, it named none, and its
    // process id was looked up on this machine.
    setProperty(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, sizeof otherHost - 1, otherHost);
    EXPECT_EQ(source.frontmostApplication().application.executableName, std::nullopt)
        << "a process id of another machine names nothing here";

    // The root still names the destroyed window, so the state stays Application while all its
    // fields are empty.
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    const FrontmostApplicationReading gone = source.frontmostApplication();
    EXPECT_EQ(gone.state, FrontmostApplicationReading::State::Application);
    EXPECT_EQ(gone.application, FrontmostApplication{}) << "a window that is gone has nothing to read";

    setActiveWindow(XCB_WINDOW_NONE);
    EXPECT_EQ(source.frontmostApplication(), FrontmostApplicationReading::none());
}

// One screen gives a definite no, where a run without X11 gives Unknown.
TEST_F(X11FlightContextTest, SingleVirtualScreenIsNotMirrored)
{
    EXPECT_EQ(XcbDisplayMirroringSource(connection).mainDisplayMirroring(),
              DisplayMirroringState::NotMirrored);
}

} // namespace
} // namespace vellomark
