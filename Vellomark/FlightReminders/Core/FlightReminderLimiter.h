#pragma once

#include "Core/AppSettings.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUuid>

namespace vellomark {

// How often flights may be shown, per task and in total, by the frequency setting:
//
//   frequency   shows of one task in the last 1800 s   shows of all tasks in the last 3600 s
//   low         1                                      1
//   medium      2                                      3
//   high        3                                      6
//
// Both windows include their boundary: a show exactly 1800 s (3600 s) ago still counts.
// Only shows the limiter itself admitted are recorded; the record lives in memory only.
struct FlightReminderLimiter {
    static constexpr qint64 kPerTaskWindowSeconds = 1800;
    static constexpr qint64 kAllTasksWindowSeconds = 3600;

    QHash<QUuid, QList<QDateTime>> perTaskShownAt;
    QList<QDateTime> allShownAt;

    // True when a flight of `taskID` may be shown at `now`, which is then recorded; false,
    // recording nothing, when a cap is reached. Caps follow the frequency given now, also
    // for shows admitted under another.
    bool reserveSlot(const QUuid& taskID, const QDateTime& now, FlightReminderFrequency frequency);

    static int perTaskCap(FlightReminderFrequency frequency);
    static int allTasksCap(FlightReminderFrequency frequency);

private:
    void prune(const QDateTime& now);
};

} // namespace vellomark
