#pragma once

#include "Platform/DisplayMirroringSource.h"

namespace vellomark {

// The mirroring state set by a test.
class FakeDisplayMirroringSource final : public DisplayMirroringSource {
public:
    DisplayMirroringState mainDisplayMirroring() const override { return state_; }
    void setState(DisplayMirroringState state) { state_ = state; }

private:
    DisplayMirroringState state_ = DisplayMirroringState::NotMirrored;
};

} // namespace vellomark
