#pragma once

#include <memory>

namespace vellomark {

enum class DisplayMirroringState {
    Unknown,     // the window system cannot tell (no X11, no RandR)
    NotMirrored, // the main display shows its own picture
    Mirrored,    // another display shows the main display's picture
};

// Tells whether the main display is mirrored onto another one (as when presenting on a
// projector). Read afresh at every call; GUI thread only.
class DisplayMirroringSource {
public:
    virtual ~DisplayMirroringSource() = default;

    virtual DisplayMirroringState mainDisplayMirroring() const = 0;

    // The RandR source on the application's own connection, or one that always answers
    // "unknown" when the application does not run on X11.
    static std::unique_ptr<DisplayMirroringSource> createForApplication();
};

// The source of a session without X11.
class UnknownDisplayMirroringSource final : public DisplayMirroringSource {
public:
    DisplayMirroringState mainDisplayMirroring() const override { return DisplayMirroringState::Unknown; }
};

} // namespace vellomark
