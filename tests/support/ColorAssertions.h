#pragma once

#include <QColor>

#include <gtest/gtest.h>

namespace vellomark::test {

// Colours keep 16 bits per component; these compare at that precision.

// `color` is sRGB (red, green, blue) with the given opacity.
::testing::AssertionResult colorIs(const QColor& color, double red, double green, double blue, double alpha);
// Two colours are the same, or both fully transparent.
::testing::AssertionResult sameColor(const QColor& actual, const QColor& expected);

} // namespace vellomark::test
