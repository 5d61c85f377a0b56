#pragma once

namespace vellomark {

// The system's permission to read other applications' pixels.
class ScreenRecordingPermission {
public:
    virtual ~ScreenRecordingPermission() = default;

    // Whether screen capture is allowed now; asks the user nothing.
    virtual bool preflight() const = 0;
    // Asks the system for the permission; true when it is granted.
    virtual bool request() = 0;
};

// X11 lets every client read the screen: the permission is always granted.
class X11ScreenRecordingPermission final : public ScreenRecordingPermission {
public:
    bool preflight() const override { return true; }
    bool request() override { return true; }
};

} // namespace vellomark
