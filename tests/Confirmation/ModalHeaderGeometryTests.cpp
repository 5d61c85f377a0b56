/*
 * Checks the header layout as plain arithmetic: measures and a width go in, rectangles, a height
 * and an ideal width come out, and no widget is involved. fullHeader gives one complete set of
 * measures and titleOnly reduces it to a mark and a title. The table compares whole geometries,
 * and PrintTo makes a mismatch readable.
 */
#include "UI/VellomarkModalHeaderGeometry.h"

#include <gtest/gtest.h>

#include <functional>

namespace vellomark {

// Found by gtest through the geometry's namespace.
static void PrintTo(const VellomarkModalHeaderGeometry& g, std::ostream* out)
{
    // QRect(24, 30, 30, 30) prints as (24,30 30x30).
    const auto rect = [](const QRect& r) {
        return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
               "x" + std::to_string(r.height()) + ")";
    };
    *out << "mark " << rect(g.mark) << " title " << rect(g.title) << " badge " << rect(g.badge)
         << " subtitle " << rect(g.subtitle) << " close " << rect(g.close) << " height " << g.height
         << " ideal " << g.idealWidth;
}

namespace {

// Paddings 20 / 16 / 24, gaps 14 and 4, a 30-point mark, a title 200 wide and 24 high, a
// 50 x 28 badge, a subtitle 260 wide that wraps to two lines below that, a 28-point close
// button.
VellomarkModalHeaderMeasures fullHeader()
{
    VellomarkModalHeaderMeasures m;
    m.topPadding = 20;
    m.bottomPadding = 16;
    m.horizontalPadding = 24;
    m.spacing = 14;
    m.textSpacing = 4;
    m.mark = QSize(30, 30);
    m.titleIdealWidth = 200;
    m.titleHeight = 24;
    m.badge = QSize(50, 28);
    m.subtitle =
        VellomarkModalHeaderMeasures::Subtitle{260, [](int width) { return width >= 260 ? 18 : 36; }};
    m.closeSide = 28;
    return m;
}

VellomarkModalHeaderMeasures titleOnly(QSize mark)
{
    VellomarkModalHeaderMeasures m = fullHeader();
    m.mark = mark;
    // Resetting an optional part removes it along with its gaps, which differs from giving it a
    // zero size.
    m.badge.reset();
    m.subtitle.reset();
    m.closeSide.reset();
    return m;
}

TEST(ModalHeaderGeometryTest, LaysOutTheRowForEachWidthAndSetOfParts)
{
    // The text column starts at 24 + 30 + 14 = 68. At width 380, taking off that, 48 before the
    // close button, the button's 28 and the padding of 24 leaves 212; the badge and its gap of 12
    // reduce the title to 150. At width 100 the same sum is negative and is held at 0.
    const struct {
        const char* name;
        int width;
        VellomarkModalHeaderMeasures measures;
        // Parts are centred on the row. In the first case the text is 28 + 4 + 18 = 50 high, so
        // the mark starts at 20 + (50 - 30) / 2 = 30 and the total is 20 + 50 + 16 = 86.
        VellomarkModalHeaderGeometry expected;
    } cases[] = {
        {"everything, room to spare: the column takes its ideal width, the close button the trailing edge",
         600,
         fullHeader(),
         {QRect(24, 30, 30, 30), QRect(68, 22, 200, 24), QRect(280, 20, 50, 28), QRect(68, 52, 262, 18),
          QRect(548, 31, 28, 28), 86, 430}},
        {"narrower than ideal: the title gives way, the badge follows it, the subtitle wraps",
         380,
         fullHeader(),
         {QRect(24, 39, 30, 30), QRect(68, 22, 150, 24), QRect(230, 20, 50, 28), QRect(68, 52, 212, 36),
          QRect(328, 40, 28, 28), 104, 430}},
        {"narrower than the fixed parts: the column is empty and nothing is negative",
         100,
         fullHeader(),
         {QRect(24, 39, 30, 30), QRect(68, 22, 0, 24), QRect(80, 20, 50, 28), QRect(68, 52, 0, 36),
          QRect(48, 40, 28, 28), 104, 430}},
        {"title only beside the frame: hidden parts have empty rectangles",
         600,
         titleOnly(QSize(30, 30)),
         {QRect(24, 20, 30, 30), QRect(68, 23, 200, 24), QRect(), QRect(), QRect(), 66, 326}},
        {"a rail taller than the text sets the row height and the title is centred on it",
         400,
         titleOnly(QSize(5, 60)),
         {QRect(24, 20, 5, 60), QRect(43, 38, 200, 24), QRect(), QRect(), QRect(), 96, 301}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VellomarkModalHeaderGeometry::compute(c.width, c.measures), c.expected) << c.name;
    }
}

} // namespace
} // namespace vellomark
