/*
 * Compares colours for tests as sRGB components and, on a mismatch, returns a failure that prints
 * both; sameColor converts its arguments and leaves the comparison to colorIs.
 */
#include "support/ColorAssertions.h"

#include <cmath>

namespace vellomark::test {

namespace {

// One step of a 16-bit component.
constexpr double kTolerance = 1.0 / 65535;

std::string describe(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.redF())
        .arg(color.greenF())
        .arg(color.blueF())
        .arg(color.alphaF())
        .toStdString();
}

} // namespace

::testing::AssertionResult colorIs(const QColor& color, double red, double green, double blue, double alpha)
{
    // A colour held as HSV or in another spec fails even when its components match.
    if (color.spec() == QColor::Rgb && std::abs(color.redF() - red) <= kTolerance &&
        std::abs(color.greenF() - green) <= kTolerance && std::abs(color.blueF() - blue) <= kTolerance &&
        std::abs(color.alphaF() - alpha) <= kTolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << describe(color) << " is not rgba(" << red << ", " << green << ", "
                                         << blue << ", " << alpha << ")";
}

::testing::AssertionResult sameColor(const QColor& actual, const QColor& expected)
{
    // alpha() has 8 bits, so when both opacities read as 0 there, red, green and blue no longer
    // matter.
    if (actual.alpha() == 0 && expected.alpha() == 0) {
        return ::testing::AssertionSuccess();
    }
    const QColor e = expected.toRgb();
    return colorIs(actual.toRgb(), e.redF(), e.greenF(), e.blueF(), e.alphaF());
}

} // namespace vellomark::test
