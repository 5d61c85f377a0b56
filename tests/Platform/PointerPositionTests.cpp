#include "Platform/PointerPosition.h"
#include "support/XvfbSession.h"

#include <QCursor>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

TEST(PointerPositionTest, ReadsThePointerFromTheServerWhereItWasMoved)
{
    test::XvfbSession xvfb;
    ASSERT_TRUE(xvfb.isRunning()) << xvfb.error().toStdString();
    const PointerPosition pointer(xvfb.display().toLocal8Bit());
    ASSERT_TRUE(pointer.hasConnection());
    for (const QPoint target : {QPoint(10, 20), QPoint(640, 400), QPoint(0, 0)}) {
        ASSERT_EQ(xvfb.run(QStringLiteral("xdotool"),
                           {"mousemove", QString::number(target.x()), QString::number(target.y())}),
                  0);
        EXPECT_EQ(pointer.fromServer(), target);
        // The test runs on screens of one device pixel per pixel, so the server's answer is
        // the position.
        EXPECT_EQ(pointer.current(), target);
    }
}

TEST(PointerPositionTest, WithoutAServerItIsTheCursorPosition)
{
    const PointerPosition unconnected(QByteArray(":65535"));
    EXPECT_FALSE(unconnected.hasConnection());
    EXPECT_EQ(unconnected.fromServer(), std::nullopt);
    EXPECT_EQ(unconnected.current(), QCursor::pos());

    // The test application runs off screen: the application's display is not X11.
    const PointerPosition application;
    EXPECT_FALSE(application.hasConnection());
    EXPECT_EQ(application.current(), QCursor::pos());
}

} // namespace
} // namespace vellomark
