#pragma once

#include "Capture/Core/CaptureReviewActions.h"

#include <functional>

namespace vellomark {

class CaptureSessionRecording;
class OCRService;
class RecognitionModelKeeper;
class ScreenCaptureService;

// Everything a capture road uses, handed over by the application: the selection, the
// recognition, the capture-session records and the review steps' services.
struct CapturePipelineServices {
    ScreenCaptureService* selection = nullptr;
    OCRService* recognition = nullptr;
    CaptureSessionRecording* sessionRecorder = nullptr;
    CaptureReviewServices review;
    // Opens the desktop's Screen Recording privacy settings; X11 has no such pane, so the
    // application gives nothing here and the buttons only record that they were pressed.
    std::function<void()> openScreenRecordingSettings;
    // Loads the recognition's models ahead of a capture and keeps them while captures come;
    // none means the recognition loads them when it runs.
    RecognitionModelKeeper* recognitionModels = nullptr;
};

} // namespace vellomark
