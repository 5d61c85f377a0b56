#pragma once

#include "Platform/ScreenRecordingPermission.h"

namespace vellomark::test {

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

} // namespace vellomark::test
