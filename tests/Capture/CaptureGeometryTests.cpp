/*
 * Checks the arithmetic behind the capture overlay on plain rectangles and small images, without
 * opening a window. The tests follow a selection's path: screens become displays, one is
 * preferred, the framed rectangle becomes desktop bounds and a pixel crop, and the crop is copied
 * out of the screen image. The rest covers where the overlay puts its controls and how the arrow
 * keys frame an area. Three spaces meet here: Qt's and the overlay's with y downwards, the
 * desktop's with y upwards from the primary screen's bottom edge, and the image's pixels.
 */
#include "Capture/CaptureOverlayDisplay.h"
#include "Capture/CaptureOverlayKeyboardFraming.h"
#include "Capture/CaptureOverlayLayout.h"
#include "Capture/CapturedRegion.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace vellomark;

namespace {

ScreenDescription screen(std::optional<quint32> id, QRect geometry, qreal ratio = 1, bool primary = false)
{
    return {id, geometry, ratio, primary};
}

} // namespace

TEST(CaptureOverlayDisplayTest, ActiveDisplaysSkipScreensWithoutIdentifierAndUseDesktopFrames)
{
    // Primary 1440x900 at the origin, a 1920x1080 screen to its right whose top is level
    // with the primary's, and one without an identifier.
    const std::vector<ScreenDescription> screens{
        screen(7, QRect(0, 0, 1440, 900), 2, true),
        screen(std::nullopt, QRect(0, 900, 800, 600)),
        screen(9, QRect(1440, 0, 1920, 1080), 1),
    };
    // The second argument is the identifier of the main display. It decides isMain, while the
    // primary flag of the descriptions sets the origin of the desktop frames.
    const auto displays = CaptureOverlayDisplay::activeDisplays(screens, 7);
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0], (CaptureOverlayDisplay{7, QRectF(0, 0, 1440, 900), 2, true}));
    // Desktop space has y upwards from the primary's bottom edge: the taller screen
    // reaches 180 points below it.
    EXPECT_EQ(displays[1], (CaptureOverlayDisplay{9, QRectF(1440, -180, 1920, 1080), 1, false}));

    EXPECT_TRUE(
        CaptureOverlayDisplay::activeDisplays({screen(std::nullopt, QRect(0, 0, 10, 10))}, 1).empty());
    // No screen has identifier 99, so even the primary screen is not marked as main.
    EXPECT_FALSE(CaptureOverlayDisplay::activeDisplays(screens, 99)[0].isMain);
}

TEST(CaptureOverlayDisplayTest, DesktopCoordinatesAreRelativeToThePrimaryScreensBottomLeft)
{
    // A primary that does not sit at Qt's origin.
    const QRect primary(1920, 120, 1440, 900);
    EXPECT_EQ(desktopRectFromQt(QRectF(1920, 120, 1440, 900), primary), QRectF(0, 0, 1440, 900));
    // The primary's bottom edge is at 120 + 900 = 1020 in Qt's space. This rectangle ends at 1080,
    // so its desktop y is 1020 - 1080 = -60, and its x is 0 - 1920.
    EXPECT_EQ(desktopRectFromQt(QRectF(0, 0, 1920, 1080), primary), QRectF(-1920, -60, 1920, 1080));
    EXPECT_EQ(desktopPointFromQt(QPointF(1920, 1020), primary), QPointF(0, 0));
    // x is 2000 - 1920 = 80 and y is 1020 - 220 = 800. A point is flipped without the height that
    // a rectangle's origin also has to take off.
    EXPECT_EQ(desktopPointFromQt(QPointF(2000, 220), primary), QPointF(80, 800));
    // The flagged screen wins over the order of the list. Without a flag the first screen stands
    // in, and an empty list gives a null rectangle.
    EXPECT_EQ(primaryScreenGeometry({screen(1, QRect(0, 0, 5, 5)), screen(2, QRect(5, 0, 6, 6), 1, true)}),
              QRect(5, 0, 6, 6));
    EXPECT_EQ(primaryScreenGeometry({screen(1, QRect(0, 0, 5, 5))}), QRect(0, 0, 5, 5));
    EXPECT_EQ(primaryScreenGeometry({}), QRect());
}

TEST(CaptureOverlayFocusPolicyTest, PrefersTheScreenUnderThePointer)
{
    const std::vector<QRectF> frames{QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080)};
    struct Case {
        std::vector<QRectF> frames;
        QPointF mouse;
        std::optional<int> main;
        std::optional<int> expected;
    };
    // Neighbouring frames share the edge x = 1440. QRectF::contains() counts a right edge as
    // inside, so a plain search with it would pick screen 0 there, where 1 is expected.
    const Case cases[] = {
        {frames, {2000, 500}, 0, 1},
        {frames, {100, 100}, 1, 0},
        {frames, {1440, 10}, 0, 1}, // left edge belongs to the screen
        {frames, {-50, -50}, 1, 1}, // outside every screen: the main one
        {frames, {-50, -50}, std::nullopt, 0},
        {frames, {-50, -50}, 5, 0}, // an invalid main index falls back to the first
        {{}, {0, 0}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureOverlayFocusPolicy::preferredScreenIndex(c.frames, c.mouse, c.main), c.expected)
            << c.mouse.x() << "," << c.mouse.y();
    }
}

TEST(CaptureOverlayStartupOrderPolicyTest, PutsThePreferredScreenFirst)
{
    struct Case {
        int count;
        std::optional<int> preferred;
        std::vector<int> expected;
    };
    // The preferred index moves to the front and the others keep their ascending order. An index
    // outside the range (5 or -1 of 3) changes nothing, and a count of zero or less gives an empty
    // list whatever is preferred.
    const Case cases[] = {
        {3, 2, {2, 0, 1}}, {3, 5, {0, 1, 2}}, {3, std::nullopt, {0, 1, 2}}, {3, -1, {0, 1, 2}}, {0, 0, {}},
        {-2, 0, {}},       {1, 0, {0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureOverlayStartupOrderPolicy::orderedIndices(c.count, c.preferred), c.expected)
            << c.count;
    }
}

TEST(CaptureSelectionGeometryTest, MinimumSizeAndGlobalBounds)
{
    // Each side must reach 8 on its own, and exactly 8 is enough; a long side does not make up for
    // a short one.
    EXPECT_TRUE(isSelectionLargeEnough(QRectF(0, 0, 8, 8)));
    EXPECT_FALSE(isSelectionLargeEnough(QRectF(0, 0, 7.9, 100)));
    EXPECT_FALSE(isSelectionLargeEnough(QRectF(0, 0, 100, 7.9)));
    EXPECT_FALSE(isSelectionLargeEnough(QRectF()));
    // The selection is measured from the screen's top left corner with y downwards, the result
    // from the desktop's origin with y upwards. So y is 0 + 900 - 20 - 50 = 830, and x is 1440 +
    // 10.
    EXPECT_EQ(globalSelectionBounds(QRectF(1440, 0, 1920, 900), QRectF(10, 20, 100, 50)),
              QRectF(1450, 830, 100, 50));
    EXPECT_EQ(globalSelectionBounds(QRectF(0, -180, 1920, 1080), QRectF(0, 0, 1920, 1080)),
              QRectF(0, -180, 1920, 1080));
}

TEST(CaptureOverlayScreenPlacementTest, PixelCropRects)
{
    struct Case {
        QRectF frame;
        QSize image;
        QRectF selection;
        QRectF expected;
    };
    // Each edge is scaled by image size over frame size and then rounded outwards. In the first
    // row the scale is 2: left 20.6 becomes 20, top 41.2 becomes 41, right stays 221 and bottom
    // 141.4 becomes 142, which gives 201 by 101. The frame's origin plays no part, as the third
    // row shows, and a frame without a positive size gives a null rectangle.
    const Case cases[] = {
        {QRectF(0, 0, 1440, 900), QSize(2880, 1800), QRectF(10.3, 20.6, 100.2, 50.1),
         QRectF(20, 41, 201, 101)},
        {QRectF(0, 0, 1440, 900), QSize(2160, 1350), QRectF(100, 100, 101, 51), QRectF(150, 150, 152, 77)},
        {QRectF(1440, -180, 1920, 1080), QSize(1920, 1080), QRectF(5, 6, 7, 8), QRectF(5, 6, 7, 8)},
        // No clamping here: the crop cuts it to the image.
        {QRectF(0, 0, 100, 100), QSize(100, 100), QRectF(90, 90, 40, 40), QRectF(90, 90, 40, 40)},
        {QRectF(0, 0, 0, 900), QSize(2880, 1800), QRectF(1, 1, 10, 10), QRectF()},
        {QRectF(0, 0, 1440, -1), QSize(2880, 1800), QRectF(1, 1, 10, 10), QRectF()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureOverlayScreenPlacement{c.frame}.pixelCropRect(c.selection, c.image), c.expected)
            << c.selection.x();
    }
    // Outwards holds below zero too: -0.5 goes to -1, where cutting off the fraction would give 0
    // and lose part of the area.
    EXPECT_EQ(integralRect(QRectF(-0.5, 1.2, 1.0, 0.3)), QRectF(-1, 1, 2, 1));
}

TEST(CaptureCropTest, CopiesOnlyThePixelsInsideTheImage)
{
    QImage screen(100, 80, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            // Red and green hold the pixel's own x and y, so a crop taken from the wrong place
            // shows in its colours. Both sides are below 256, so the values fit.
            screen.setPixel(x, y, qRgb(x, y, 7));
        }
    }
    // The requested area runs to (130, 110) but the image ends at (100, 80), which leaves 10 by 10
    // pixels.
    const auto crop = cropScreenImage(screen, QRectF(90, 70, 40, 40));
    ASSERT_TRUE(crop.has_value());
    EXPECT_EQ(crop->size(), QSize(10, 10));
    EXPECT_EQ(crop->format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(crop->pixel(0, 0), qRgb(90, 70, 7));
    EXPECT_EQ(crop->pixel(9, 9), qRgb(99, 79, 7));

    // The copy is independent of the screen image.
    screen.fill(Qt::black);
    EXPECT_EQ(crop->pixel(0, 0), qRgb(90, 70, 7));

    // An area outside the image, an empty area and a null image each give no value, so a caller
    // can tell that there is nothing to use.
    EXPECT_FALSE(cropScreenImage(screen, QRectF(200, 200, 10, 10)).has_value());
    EXPECT_FALSE(cropScreenImage(screen, QRectF()).has_value());
    EXPECT_FALSE(cropScreenImage(QImage(), QRectF(0, 0, 10, 10)).has_value());
}

TEST(CapturedRegionTest, EqualityComparesBoundsDisplayAndPixels)
{
    const CapturedRegion bare{QRectF(1, 2, 3, 4), 5, std::nullopt};
    EXPECT_EQ(bare, (CapturedRegion{QRectF(1, 2, 3, 4), 5, std::nullopt}));
    EXPECT_NE(bare, (CapturedRegion{QRectF(1, 2, 3, 4), 6, std::nullopt}));
    QImage image(2, 2, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::red);
    EXPECT_NE(bare, (CapturedRegion{QRectF(1, 2, 3, 4), 5, image}));
    // copy() has a pixel buffer of its own, so this equality rests on the pixels' values and not
    // on shared image data.
    EXPECT_EQ((CapturedRegion{QRectF(1, 2, 3, 4), 5, image}),
              (CapturedRegion{QRectF(1, 2, 3, 4), 5, image.copy()}));
}

TEST(CaptureOverlayLayoutTest, FixedRectangles)
{
    struct Case {
        QRectF bounds;
        QRectF promptCard;
        QRectF cancel;
        QRectF help;
        bool showsHelp;
    };
    // The cancel control hangs from the bottom right corner, 32 from the right and 28 from the
    // bottom: 1440 - 130 - 32 = 1278 and 900 - 44 - 28 = 828. The prompt card is centred, for
    // example at (1440 - 320) / 2 = 560.
    const Case cases[] = {
        {QRectF(0, 0, 1440, 900), QRectF(560, 402, 320, 96), QRectF(1278, 828, 130, 44),
         QRectF(1382, 850, 42, 42), true},
        {QRectF(0, 0, 1000, 700), QRectF(375, 302, 250, 96), QRectF(838, 628, 130, 44),
         QRectF(942, 650, 42, 42), true},
        // A tiny overlay: the card shrinks to bounds - 48 and the help circle still fits.
        {QRectF(0, 0, 200, 100), QRectF(24, 24, 152, 52), QRectF(38, 28, 130, 44), QRectF(142, 50, 42, 42),
         true},
    };
    for (const auto& c : cases) {
        const CaptureOverlayLayout layout{c.bounds};
        EXPECT_EQ(layout.promptCardRect(), c.promptCard) << c.bounds.width();
        EXPECT_EQ(layout.cancelControlRect(), c.cancel) << c.bounds.width();
        EXPECT_EQ(layout.cancelHelpRect(), c.help) << c.bounds.width();
        EXPECT_EQ(layout.showsCancelHelp(), c.showsHelp) << c.bounds.width();
    }
}

TEST(CaptureOverlayLayoutTest, BadgeAndLoupePlacementAndLabels)
{
    const CaptureOverlayLayout layout{QRectF(0, 0, 1440, 900)};
    // The badge is the text plus 8 on the left and right and 4 above and below, so 60 by 14
    // becomes 76 by 22. It ends 4 above the selection: 200 - 4 - 22 = 174.
    EXPECT_EQ(layout.sizeBadgeRect(QRectF(100, 200, 300, 100), QSizeF(60, 14)), QRectF(100, 174, 76, 22));
    // Touching the top edge: the badge stays 8 points down.
    EXPECT_EQ(layout.sizeBadgeRect(QRectF(100, 0, 300, 100), QSizeF(60, 14)).top(), 8);
    // The loupe stands 14 to the right of the selection, at 400 + 14, level with its top.
    EXPECT_EQ(layout.loupeRect(QRectF(100, 200, 300, 100)), QRectF(414, 200, 84, 84));
    // Near the right edge and the top: held inside the bounds.
    EXPECT_EQ(layout.loupeRect(QRectF(1300, 10, 130, 880)), QRectF(1344, 58, 84, 84));
    // The width is negative, so the right edge is -20 and the loupe would start at -6; it is held
    // at 12. Its top is held at 900 - 84 - 12 = 804.
    EXPECT_EQ(layout.loupeRect(QRectF(0, 890, -20, 5)).topLeft(), QPointF(12, 804));

    EXPECT_EQ(selectionPixelSizeLabel(QRectF(0, 0, 300, 200), 2), QStringLiteral("600 x 400"));
    // Fractions are cut off, not rounded: 100.6 is shown as 100.
    EXPECT_EQ(selectionPixelSizeLabel(QRectF(0, 0, 100.6, 50.9), 1), QStringLiteral("100 x 50"));
    EXPECT_EQ(loupeCoordinateLabel(QRectF(10, 20, 100, 50), QPointF(33.9, 44.2)), QStringLiteral("33, 44"));
    // Without a pointer position the label falls back to the selection's centre, (60.5, 45), cut
    // to whole numbers.
    EXPECT_EQ(loupeCoordinateLabel(QRectF(10, 20, 101, 50), std::nullopt), QStringLiteral("60, 45"));
}

TEST(CaptureOverlayKeyboardFramingTest, ArrowKeysMoveTheCrosshairOrTheAreaAndShiftFramesIt)
{
    using Framing = CaptureOverlayKeyboardFraming;
    using D = Framing::Direction;
    const QRectF bounds(0, 0, 600, 400);
    // The first point is the one the keys move, the second the anchor where an area began. Without
    // an anchor there is no selection; with one, the selection spans both points with a positive
    // size, whichever side the moving point is on.
    const Framing crosshair{QPointF(100, 80), std::nullopt};
    const Framing area{QPointF(300, 200), QPointF(100, 80)}; // framed down and right
    const struct {
        const char* name;
        Framing from;
        D direction;
        bool resize;
        qreal step;
        Framing expected;
        QRectF selection;
    } cases[] = {
        {"crosshair left", crosshair, D::left, false, 4, {QPointF(96, 80), std::nullopt}, QRectF()},
        {"crosshair down, large", crosshair, D::down, false, 40, {QPointF(100, 120), std::nullopt}, QRectF()},
        {"crosshair stops at the left edge",
         {QPointF(2, 5), std::nullopt},
         D::left,
         false,
         4,
         {QPointF(0, 5), std::nullopt},
         QRectF()},
        {"crosshair reaches the far corner",
         {QPointF(598, 399), std::nullopt},
         D::right,
         false,
         40,
         {QPointF(600, 399), std::nullopt},
         QRectF()},
        {"shift starts an area at the crosshair",
         crosshair,
         D::right,
         true,
         4,
         {QPointF(104, 80), QPointF(100, 80)},
         QRectF(100, 80, 4, 0)},
        {"shift grows the area",
         area,
         D::down,
         true,
         40,
         {QPointF(300, 240), QPointF(100, 80)},
         QRectF(100, 80, 200, 160)},
        {"shift shrinks the area",
         area,
         D::left,
         true,
         40,
         {QPointF(260, 200), QPointF(100, 80)},
         QRectF(100, 80, 160, 120)},
        {"shrinking past the anchor frames the other side",
         {QPointF(102, 200), QPointF(100, 80)},
         D::left,
         true,
         4,
         {QPointF(98, 200), QPointF(100, 80)},
         QRectF(98, 80, 2, 120)},
        {"shift stops at the bottom edge",
         area,
         D::down,
         true,
         400,
         {QPointF(300, 400), QPointF(100, 80)},
         QRectF(100, 80, 200, 320)},
        {"arrow moves the whole area",
         area,
         D::up,
         false,
         40,
         {QPointF(300, 160), QPointF(100, 40)},
         QRectF(100, 40, 200, 120)},
        {"area stops with its edge on the screen's",
         area,
         D::up,
         false,
         400,
         {QPointF(300, 120), QPointF(100, 0)},
         QRectF(100, 0, 200, 120)},
        {"area moves right up to the edge",
         area,
         D::right,
         false,
         1000,
         {QPointF(600, 200), QPointF(400, 80)},
         QRectF(400, 80, 200, 120)},
        {"a negative step moves nothing", crosshair, D::left, false, -4, crosshair, QRectF()},
    };
    // With resize only the first point moves and stops at the bounds. Without it both points shift
    // by the same amount, limited by the area's leading edge so that its size is kept: 400 up from
    // a top at 80 moves both by 80. The far edge itself can be reached, so x may be 600 in bounds
    // 600 wide.
    for (const auto& c : cases) {
        const Framing moved = c.from.moved(c.direction, c.resize, c.step, bounds);
        EXPECT_EQ(moved, c.expected) << c.name;
        EXPECT_EQ(moved.selection(), c.selection) << c.name;
    }
    // The exact centre is (720.5, 450.5); the crosshair starts on whole points.
    EXPECT_EQ(Framing::centredIn(QRectF(0, 0, 1441, 901)), (Framing{QPointF(720, 450), std::nullopt}));
    EXPECT_TRUE(crosshair.selection().isNull());
}

TEST(CaptureOverlayLayoutTest, KeyboardHelpCardStandsAboveTheCancelButtonOnTheScreen)
{
    // The card adds 16 around the text and rounds up: 60.5 + 32 = 92.5 becomes 93. In the first
    // row its right edge is 1278 + 130 = 1408, so it starts at 1408 - 332 = 1076, and its top is
    // 828 - 16 - 93 = 719. The margins at the top and left win over the other limits, so the
    // second card runs past the bottom of its screen, to 348 of 200.
    const struct {
        QRectF bounds;
        QSizeF text;
        QRectF expected;
        qreal textWidth;
    } cases[] = {
        // Cancel button at (1278, 828, 130, 44): the card's right edge is the button's, 16 above it.
        {QRectF(0, 0, 1440, 900), QSizeF(300, 60.5), QRectF(1076, 719, 332, 93), 348},
        // A small screen: the card keeps 16 points from the top.
        {QRectF(0, 0, 300, 200), QSizeF(204, 300), QRectF(32, 16, 236, 332), 204},
        // A card wider than the room left of the button's right edge keeps 16 from the left.
        {QRectF(0, 0, 300, 200), QSizeF(300, 20), QRectF(16, 60, 332, 52), 204},
    };
    for (const auto& c : cases) {
        const CaptureOverlayLayout layout{c.bounds};
        EXPECT_EQ(layout.keyboardHelpRect(c.text), c.expected) << c.bounds.width();
        // The text width depends on the bounds alone. On the small screen 204 plus the padding
        // makes a card 236 wide, which starts at 268 - 236 = 32.
        EXPECT_EQ(layout.keyboardHelpTextWidth(), c.textWidth) << c.bounds.width();
    }
}
