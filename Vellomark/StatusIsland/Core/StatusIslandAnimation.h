#pragma once

#include "Core/Clock.h"

#include <functional>
#include <memory>

namespace vellomark {

// The island's motion: its curves and one running animation on the injected clock.
//
// - the expansion and collapse: an interactive spring of response 0.3 s and damping
//   fraction 0.88 (it comes to rest, within a thousandth, after about 0.42 s);
// - the compact title's fade as the island expands or collapses: ease-in-out, 0.16 s;
// - a new compact title replacing the old one: a cross-fade, ease-in-out, 0.18 s;
// - an animated move of the panel: ease-in-out, 0.25 s.
namespace StatusIslandMotion {
inline constexpr double kSpringResponse = 0.3;
inline constexpr double kSpringDampingFraction = 0.88;
inline constexpr double kTitleFadeSeconds = 0.16;
inline constexpr double kTitleChangeSeconds = 0.18;
inline constexpr double kPanelMoveSeconds = 0.25;
// Frames of a running animation, 60 a second.
inline constexpr int kFrameMilliseconds = 16;

// The spring's way from 0 to 1 after `seconds` (a little past 1 on the way, then 1).
double spring(double seconds);
// When the spring is at rest: from then on it is within 0.001 of 1.
double springSettleSeconds();
// The ease-in-out curve, a cubic Bézier through (0.42, 0) and (0.58, 1), for t in 0…1.
double easeInOut(double t);
} // namespace StatusIslandMotion

// Calls `onFrame` with the time since its start, in seconds, about 60 times a second on the
// clock until `durationSeconds`, then once more with the duration itself and stops. Stopped
// when destroyed; nothing runs between animations. `onFrame` must not destroy the animation
// (its owner replaces it at the next start instead).
class StatusIslandAnimation {
public:
    StatusIslandAnimation(Clock& clock, double durationSeconds, std::function<void(double seconds)> onFrame);
    ~StatusIslandAnimation();
    StatusIslandAnimation(const StatusIslandAnimation&) = delete;
    StatusIslandAnimation& operator=(const StatusIslandAnimation&) = delete;

    bool isRunning() const { return running_; }

private:
    void scheduleFrame();

    Clock& clock_;
    double duration_;
    std::function<void(double)> onFrame_;
    qint64 startMs_;
    bool running_ = true;
    std::unique_ptr<ClockTimer> next_;
    // The timer that fired, kept until the next one replaces it.
    std::unique_ptr<ClockTimer> fired_;
};

} // namespace vellomark
