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

// A permission set by a test, counting the requests made.
class FakeScreenRecordingPermission final : public ScreenRecordingPermission {
public:
    explicit FakeScreenRecordingPermission(bool granted = true) : granted_(granted) {}

    bool preflight() const override { return granted_; }
    bool request() override
    {
        ++requestCount_;
        granted_ = grantOnRequest_ || granted_;
        return granted_;
    }

    void setGranted(bool granted) { granted_ = granted; }
    // Whether a request grants the permission (for the next preflight).
    void setGrantOnRequest(bool grant) { grantOnRequest_ = grant; }
    int requestCount() const { return requestCount_; }

private:
    bool granted_;
    bool grantOnRequest_ = false;
    int requestCount_ = 0;
};

} // namespace vellomark
