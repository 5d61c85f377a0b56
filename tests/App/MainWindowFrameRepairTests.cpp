/*
 * Checks the frame rule as pure geometry first, then its effect on live widgets. The table feeds a
 * window frame and a screen's visible area to the compute function and compares the minimum size,
 * target size and optional new frame it returns. The second test passes real widgets through one
 * configurator, whose memory of the last window decides whether a call repairs anything.
 */
#include "App/MainWindowConfigurator.h"
#include "App/MainWindowLookup.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// A frame of `size` at `origin`.
QRectF frameAt(QPointF origin, QSizeF size)
{
    return QRectF(origin, size);
}

// Kept frames lie at least 12 inside the visible area and within 1 of the target size. The bottom
// case fails because 170 + 904 = 1074 passes 25 + 1055 - 12 = 1068.
TEST(MainWindowFrameRepair, SizesAndPlacesTheWindowOnItsScreen)
{
    // Centring includes the area's own origin: y = 25 + (1055 - 904) / 2 = 100.5.
    const QRectF large(0, 25, 1920, 1055);
    // A margin of 24 per side leaves 952 by 652, which lowers the minimum as well as the target.
    const QRectF small(0, 0, 1000, 700);
    // The margins would leave 652 by 452, so the 760 by 560 floor wins and the centred frame
    // overhangs the area: x = 100 + (700 - 760) / 2 = 70, y = -30.
    const QRectF tiny(100, 0, 700, 500);
    const struct {
        const char* name;
        QRectF visible;
        QRectF frame;
        QSizeF minimum;
        QSizeF target;
        // Empty means the frame is left as it is.
        std::optional<QRectF> repaired;
    } cases[] = {
        {"default size well inside is kept",
         large,
         frameAt({100, 100}, {1180, 904}),
         {980, 660},
         {1180, 904},
         std::nullopt},
        {"exactly 12 inside is kept",
         large,
         frameAt({12, 37}, {1180, 904}),
         {980, 660},
         {1180, 904},
         std::nullopt},
        {"within a point of the size is kept",
         large,
         frameAt({100, 100}, {1179, 905}),
         {980, 660},
         {1180, 904},
         std::nullopt},
        {"1.5 too narrow is centred",
         large,
         frameAt({100, 100}, {1178.5, 904}),
         {980, 660},
         {1180, 904},
         QRectF(370, 100.5, 1180, 904)},
        {"11 from an edge is centred",
         large,
         frameAt({11, 100}, {1180, 904}),
         {980, 660},
         {1180, 904},
         QRectF(370, 100.5, 1180, 904)},
        {"below the bottom inset is centred",
         large,
         frameAt({100, 170}, {1180, 904}),
         {980, 660},
         {1180, 904},
         QRectF(370, 100.5, 1180, 904)},
        {"small screen shrinks and centres",
         small,
         frameAt({0, 0}, {1180, 904}),
         {952, 652},
         {952, 652},
         QRectF(24, 24, 952, 652)},
        {"tiny screen keeps the floor",
         tiny,
         frameAt({0, 0}, {1180, 904}),
         {760, 560},
         {760, 560},
         QRectF(70, -30, 760, 560)},
    };
    for (const auto& entry : cases) {
        const MainWindowFrameRepair repair = MainWindowFrameRepair::compute(entry.frame, entry.visible);
        EXPECT_EQ(repair.minimumSize, entry.minimum) << entry.name;
        EXPECT_EQ(repair.targetSize, entry.target) << entry.name;
        EXPECT_EQ(repair.newFrame, entry.repaired) << entry.name;
    }
}

TEST(MainWindowConfigurator, ConfiguresEachNewWindowOnceAndKeepsItsHider)
{
    MainWindowConfigurator configurator;
    QWidget first;
    first.resize(300, 200);
    configurator.configureWindow(&first);
    EXPECT_EQ(first.objectName(), MainWindowLookup::kIdentifier);
    EXPECT_EQ(first.palette().color(QPalette::Window), QColor::fromRgbF(0.97f, 0.98f, 0.98f, 1.0f));
    EXPECT_TRUE(configurator.didRepairWindowFrame());
    const QSize repaired = first.size();
    // The exact size depends on the screen running the test, so it is only required to change,
    // then reused for the second window.
    EXPECT_NE(repaired, QSize(300, 200)) << "the frame is fitted to the screen";
    MainWindowCloseHider* hider = configurator.closeHider();

    // Larger than any minimum in the table above, so a minimum of that kind cannot alter this
    // resize.
    first.resize(1010, 700);
    configurator.configureWindow(&first);
    EXPECT_EQ(first.size(), QSize(1010, 700)) << "the same window is not repaired twice";
    EXPECT_EQ(configurator.closeHider(), hider);

    // Starts at the first window's original size, so an equal result shows the repair ran again
    // for a new window.
    QWidget second;
    second.resize(300, 200);
    configurator.configureWindow(&second);
    EXPECT_EQ(second.size(), repaired);
    EXPECT_NE(configurator.closeHider(), nullptr);
    EXPECT_EQ(configurator.configuredWindow(), &second);

    configurator.configureWindow(nullptr);
    EXPECT_EQ(configurator.configuredWindow(), &second);
}

} // namespace
} // namespace vellomark
