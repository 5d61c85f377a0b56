#include "Platform/XcbSharedScreenReader.h"
#include "Platform/XcbSupport.h"
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <memory>

namespace vellomark {
namespace {

struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kBlue = 0xff0000ff;
constexpr QRgb kGreen = 0xff00ff00;

// A borderless window of one colour at (100, 50), 200 by 120, over everything; painted by
// the server from its background, so no client has to draw it.
class ColouredWindow {
public:
    explicit ColouredWindow(xcb_connection_t* connection) : connection_(connection)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window_ = xcb_generate_id(connection);
        const uint32_t values[] = {0, 1};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, screen->root, 100, 50, 200, 120, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection, window_);
    }
    void paint(QRgb colour)
    {
        const uint32_t pixel = colour & 0xffffff;
        xcb_change_window_attributes(connection_, window_, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(connection_, 0, window_, 0, 0, 0, 0);
        xcbRoundTrip(connection_);
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

TEST(X11SharedScreenReaderTest, ReadsWhatIsOnTheScreenAndNeverChangesAnImageStillHeld)
{
    test::XvfbSession xvfb(test::XvfbSession::Options{640, 480, false});
    ASSERT_TRUE(xvfb.isRunning()) << xvfb.error().toStdString();
    const Connection connection(xcb_connect(xvfb.display().toLocal8Bit().constData(), nullptr));
    ASSERT_FALSE(xcb_connection_has_error(connection.get()));
    ColouredWindow window(connection.get());
    window.paint(kRed);

    XcbSharedScreenReader reader(connection.get());
    ASSERT_TRUE(reader.isAvailable());
    const QRect screen(0, 0, 640, 480);
    const QImage red = reader.read(1, screen);
    ASSERT_EQ(red.size(), QSize(640, 480));
    EXPECT_EQ(red.pixel(150, 100), kRed);
    EXPECT_EQ(red.pixel(299, 169), kRed);
    EXPECT_NE(red.pixel(300, 170), kRed);
    EXPECT_NE(red.pixel(10, 10), kRed);

    // A part of the screen, in X pixels.
    const QImage part = reader.read(2, QRect(90, 40, 20, 20));
    ASSERT_EQ(part.size(), QSize(20, 20));
    EXPECT_NE(part.pixel(5, 5), kRed);
    EXPECT_EQ(part.pixel(15, 15), kRed);

    // The red image is still held: the next read goes elsewhere and leaves it as it was.
    window.paint(kBlue);
    QImage blue = reader.read(1, screen);
    EXPECT_EQ(blue.pixel(150, 100), kBlue);
    EXPECT_EQ(red.pixel(150, 100), kRed);

    // A copy of an image held elsewhere (another thread, say) outlives the reader's segments.
    QImage copy = blue;
    blue = QImage();
    reader.release();
    window.paint(kGreen);
    EXPECT_EQ(copy.pixel(150, 100), kBlue);
    const QImage green = reader.read(1, screen);
    EXPECT_EQ(green.pixel(150, 100), kGreen);
    EXPECT_EQ(copy.pixel(150, 100), kBlue);

    // A change to an image read here works on a copy of its own.
    QImage changed = green;
    changed.setPixel(150, 100, kRed);
    EXPECT_EQ(green.pixel(150, 100), kGreen);

    // An area the screen does not cover reads as nothing, and the reader goes on.
    EXPECT_TRUE(reader.read(3, QRect(600, 400, 100, 100)).isNull());
    EXPECT_TRUE(reader.read(3, QRect()).isNull());
    EXPECT_EQ(reader.read(1, screen).pixel(150, 100), kGreen);
}

TEST(X11SharedScreenReaderTest, WithoutAConnectionNothingIsRead)
{
    XcbSharedScreenReader reader(nullptr);
    EXPECT_FALSE(reader.isAvailable());
    EXPECT_TRUE(reader.read(1, QRect(0, 0, 10, 10)).isNull());
    reader.release();
}

} // namespace
} // namespace vellomark
