#pragma once

#include <algorithm>

namespace vellomark {

// The daily-limit stepper's steps, each clamped on its own side only: minus never reports
// less than 0 and plus never more than 100, whatever value it is handed.
struct FriendLimitStepperRules {
    static constexpr long long kMinimum = 0;
    static constexpr long long kMaximum = 100;

    static long long stepDown(long long value) { return std::max(value - 1, kMinimum); }
    static long long stepUp(long long value) { return std::min(value + 1, kMaximum); }
};

} // namespace vellomark
