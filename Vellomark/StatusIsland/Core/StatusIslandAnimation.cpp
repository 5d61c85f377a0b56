/*
 * Holds the curves that map time to progress, and a runner that reports elapsed seconds frame by
 * frame. The two are independent: the callback receives raw seconds, and applying a curve is left
 * to it. Elapsed time is read from the clock instead of being counted in frames, so a late frame
 * jumps ahead and does not lengthen the animation.
 */
#include "StatusIsland/Core/StatusIslandAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellomark {

namespace StatusIslandMotion {
namespace {

double angularFrequency()
{
    return 2 * std::numbers::pi / kSpringResponse;
}

} // namespace

double spring(double seconds)
{
    // Written as a negation so that NaN also yields 0.
    if (!(seconds > 0)) {
        return 0;
    }
    const double omega = angularFrequency();
    const double zeta = kSpringDampingFraction;
    // Valid only for a damping fraction below 1; at 1 this is zero and the division below breaks
    // down. With 0.88 the root is about 0.475.
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * seconds);
    return 1 - decay * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
}

double springSettleSeconds()
{
    // The distance from 1 is at most the envelope e^(-ζωt) / √(1 − ζ²).
    const double zeta = kSpringDampingFraction;
    // Solves envelope = 0.001 for t: ln(1000 / 0.475) ≈ 7.65, divided by 0.88 · 20.94 ≈ 18.43,
    // gives about 0.415 s.
    return std::log(1000 / std::sqrt(1 - zeta * zeta)) / (zeta * angularFrequency());
}

double easeInOut(double t)
{
    if (!(t > 0)) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    // x(s) and y(s) of the Bézier with control points (0.42, 0) and (0.58, 1); solve x(s) = t.
    const auto coordinate = [](double s, double p1, double p2) {
        const double r = 1 - s;
        return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
    };
    double low = 0;
    double high = 1;
    // x(s) only rises, so bisection finds its one solution; 40 halvings narrow s to about 1e-12.
    // For t = 0.5 it ends at s = 0.5, where y is 0.5 too.
    for (int i = 0; i < 40; ++i) {
        const double middle = (low + high) / 2;
        (coordinate(middle, 0.42, 0.58) < t ? low : high) = middle;
    }
    return coordinate((low + high) / 2, 0, 1);
}

} // namespace StatusIslandMotion

StatusIslandAnimation::StatusIslandAnimation(Clock& clock, double durationSeconds,
                                             std::function<void(double)> onFrame)
    : clock_(clock), duration_(std::max(0.0, durationSeconds)), onFrame_(std::move(onFrame)),
      startMs_(clock.now().toMSecsSinceEpoch())
{
    // The first report comes from the timer, not from the constructor, even for a duration of
    // zero.
    scheduleFrame();
}

StatusIslandAnimation::~StatusIslandAnimation() = default;

void StatusIslandAnimation::scheduleFrame()
{
    // When called from a frame, next_ owns the timer whose callback is running. Overwriting it
    // directly would destroy that callback while it executes.
    fired_ = std::move(next_);
    next_ = clock_.schedule(std::chrono::milliseconds(StatusIslandMotion::kFrameMilliseconds), [this] {
        const double seconds = static_cast<double>(clock_.now().toMSecsSinceEpoch() - startMs_) / 1000.0;
        if (seconds >= duration_) {
            // Cleared first, so the last report already sees isRunning() false. It gets the exact
            // duration: for 0.25 s, a frame at 0.256 s reports 0.25.
            running_ = false;
            onFrame_(duration_);
            return;
        }
        scheduleFrame();
        onFrame_(seconds);
    });
}

} // namespace vellomark
