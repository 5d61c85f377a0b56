/*
 * Decides whether a screen has a camera housing and how big it is, from the areas beside it, the
 * safe-area inset and the visible frame. When both side areas are measured their gap is the width;
 * otherwise weaker hints are used. Detection is looser than measurement: hasUsableCameraHousing()
 * can be true while cameraHousingWidth() is 0, so callers must cope with a zero width.
 */
#include "StatusIsland/Core/StatusIslandScreenGeometry.h"

#include <algorithm>

namespace vellomark {
namespace {

bool isEmptyArea(const QRectF& area)
{
    // Only an exact zero counts, whereas QRectF::isEmpty() would include negative sizes.
    return area.width() == 0 || area.height() == 0;
}

} // namespace

double StatusIslandScreenGeometry::menuBarInset() const
{
    return std::max(0.0, visibleFrame.top() - frame.top());
}

double StatusIslandScreenGeometry::gap() const
{
    // On a 1512 wide screen with two areas of 660, 192 remains.
    return frame.width() - auxiliaryTopLeftArea.width() - auxiliaryTopRightArea.width();
}

bool StatusIslandScreenGeometry::bothAreasMeasured() const
{
    return auxiliaryTopLeftArea.width() > 0 && auxiliaryTopRightArea.width() > 0 && gap() > 80;
}

bool StatusIslandScreenGeometry::hasUsableCameraHousing() const
{
    // One side area is enough. Without any, the inset must exceed the menu bar by more than 4:
    // over a bar of 24, 28 is no housing and 32 is.
    return bothAreasMeasured() || !isEmptyArea(auxiliaryTopLeftArea) || !isEmptyArea(auxiliaryTopRightArea) ||
           safeAreaTopInset > menuBarInset() + 4;
}

double StatusIslandScreenGeometry::cameraHousingWidth() const
{
    if (bothAreasMeasured()) {
        return gap();
    }
    if (isEmptyArea(auxiliaryTopLeftArea) || isEmptyArea(auxiliaryTopRightArea)) {
        return 0;
    }
    // Allows 4 of slack for a gap just under the limit: 78 fails the strict test but counts as 82
    // here.
    if (gap() + 4 > 80) {
        return gap() + 4;
    }
    // The distance between the facing edges differs from the gap when an area does not reach the
    // edge of the screen.
    const double between = auxiliaryTopRightArea.left() - auxiliaryTopLeftArea.right();
    return between > 80 ? between : 0;
}

double StatusIslandScreenGeometry::cameraHousingHeight() const
{
    const double leftHeight = auxiliaryTopLeftArea.height();
    const double rightHeight = auxiliaryTopRightArea.height();
    if (bothAreasMeasured()) {
        // Not clamped: a visible frame reaching above the frame counts as nothing here.
        const double height =
            std::max({safeAreaTopInset, leftHeight, rightHeight, visibleFrame.top() - frame.top()});
        if (height > 0) {
            return height;
        }
    }
    if (isEmptyArea(auxiliaryTopLeftArea) && isEmptyArea(auxiliaryTopRightArea)) {
        // With the inset as the only evidence, the height is at least 34.
        return safeAreaTopInset > menuBarInset() + 4 ? std::max(safeAreaTopInset, 34.0) : 0;
    }
    return std::max({34.0, std::max(leftHeight, rightHeight), menuBarInset(), safeAreaTopInset});
}

} // namespace vellomark
