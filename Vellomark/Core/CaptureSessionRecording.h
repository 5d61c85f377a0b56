#pragma once

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QUuid>

namespace vellomark {

// A local log of capture attempts: one record per attempt, begun when it starts and
// closed as completed, cancelled or failed. A record keeps no image and no text: only
// times, the number of screens, the surface that started the capture and a one-way hash
// of the selected rectangle. Nothing reads the records back.
//
// Implementations never throw and never report a failure. A closing call for an id that
// has no record does nothing; a later closing call on the same id overwrites the status
// and time of an earlier one (a completion keeps its selection hash when the attempt is
// closed again as failed or cancelled). Called on the GUI thread.
class CaptureSessionRecording {
public:
    virtual ~CaptureSessionRecording() = default;

    // Records an open attempt started from `surface` ("hotkey", "status_island",
    // "today_toolbar", with "_retry" for a retry, or "capture_pipeline") and returns its
    // id, which the caller keeps for the closing call.
    virtual QUuid beginCaptureSession(const QString& surface, const QDateTime& startedAt) = 0;
    // Closes the attempt as completed with the hash of the captured region: the display it
    // was on and its rectangle in points.
    virtual void completeCaptureSession(const QUuid& id, const QDateTime& completedAt, quint32 displayID,
                                        const QRectF& bounds) = 0;
    // Closes the attempt as cancelled by the user.
    virtual void cancelCaptureSession(const QUuid& id, const QDateTime& completedAt) = 0;
    // Closes the attempt as failed.
    virtual void failCaptureSession(const QUuid& id, const QDateTime& completedAt) = 0;
};

} // namespace vellomark
