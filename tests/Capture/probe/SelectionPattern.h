#pragma once

#include <QRgb>

namespace vellomark::test {

// The pattern the selection probe shows on the whole screen: every pixel tells where it
// is (red = x, green = y in their low bytes, blue = which 256-pixel tile).
inline QRgb selectionPatternPixel(int x, int y)
{
    return qRgb(x & 0xFF, y & 0xFF, ((x >> 8) * 16 + (y >> 8)) & 0xFF);
}

} // namespace vellomark::test
