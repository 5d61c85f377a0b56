/*
 * Turns a tab title into a width by measuring it in titleFont() and passing the result through
 * widthForMeasuredTitle().
 */
#include "Today/TaskSourceTabLayoutPolicy.h"

#include "UI/Fonts.h"

#include <QFontMetricsF>

#include <cmath>

namespace vellomark::TaskSourceTabLayoutPolicy {

const QFont& titleFont()
{
    static const QFont font = ui::systemFont(14, ui::FontWeight::bold);
    return font;
}

qreal widthForMeasuredTitle(qreal measured)
{
    // A measure that is negative or not finite counts as 0 and gives 70. Otherwise 60.3 gives 61 +
    // 16 = 77, and 40 gives 70 rather than 56.
    if (!std::isfinite(measured) || measured < 0) {
        measured = 0;
    }
    return std::max(kMinimumWidth, std::ceil(measured) + kExtraWidth);
}

qreal width(const QString& title)
{
    return widthForMeasuredTitle(QFontMetricsF(titleFont()).horizontalAdvance(title));
}

} // namespace vellomark::TaskSourceTabLayoutPolicy
