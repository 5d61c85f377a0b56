/*
 * Turns a time limit in seconds into whole milliseconds that fit an int, for example 0.0105 into
 * 11.
 */
#include "Core/VellomarkTimeout.h"

#include <cmath>
#include <limits>

namespace vellomark::detail {

std::chrono::milliseconds timeoutDelay(double seconds)
{
    constexpr double kMinimumSeconds = 0.001;
    constexpr double kMaximumMilliseconds = std::numeric_limits<int>::max();
    // The negated test also catches NaN, which compares false.
    if (!(seconds > kMinimumSeconds)) {
        return std::chrono::milliseconds(1);
    }
    const double milliseconds = std::min(std::ceil(seconds * 1000.0), kMaximumMilliseconds);
    return std::chrono::milliseconds(static_cast<qint64>(milliseconds));
}

} // namespace vellomark::detail
