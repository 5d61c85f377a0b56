#pragma once

#include "Capture/ScreenCaptureService.h"
#include "Core/VellomarkError.h"

#include <memory>

namespace vellomark {

class ScreenRecordingPermission;
class ScreenSnapshotSource;

// The entry point of a screen capture: checks the Screen Recording permission, then runs
// one selection session. Keeps no state between captures. GUI thread only.
class ScreenCaptureCoordinator final : public ScreenCaptureService {
public:
    // The window system's screens and permission.
    ScreenCaptureCoordinator();
    ScreenCaptureCoordinator(std::shared_ptr<ScreenSnapshotSource> screens,
                             std::shared_ptr<ScreenRecordingPermission> permission);
    ~ScreenCaptureCoordinator() override;

    static QString permissionMessage(const AppCopy& copy)
    {
        return copy.pick(
            "Screen Recording permission is required before Vellomark can capture the selected region.",
            "Vellomark 需要屏幕录制权限才能截取所选区域。");
    }
    // The missing permission's error: its message, and the cause that offers the settings.
    static VellomarkError permissionError(const AppCopy& copy)
    {
        return VellomarkError::permissionRequired(permissionMessage(copy),
                                                  VellomarkError::Cause::ScreenAccessNeeded);
    }

    // Errors (VellomarkError::permissionRequired): the permission is missing (it is requested
    // first), no screen can be captured, or the user cancelled ("Capture was cancelled.").
    QCoro::Task<CapturedRegion> startSelectionCapture(AppCopy copy, CaptureOrigin origin) override;
    void releaseScreenMemory() override;

private:
    std::shared_ptr<ScreenSnapshotSource> screens_;
    std::shared_ptr<ScreenRecordingPermission> permission_;
};

} // namespace vellomark
