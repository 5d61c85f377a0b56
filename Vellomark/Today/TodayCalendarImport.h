#pragma once

#include "Today/CalendarImportStatus.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vellomark {

// The calendar import as the Today page drives it: the status its Local Calendar toolbar
// shows and one refresh with the page's calendar steps (fetch, turn the pending items into
// LOCAL_CALENDAR tasks, open the missing access step when asked). The page makes one per
// page and keeps it alive while a refresh it started is running.
class TodayCalendarImport {
public:
    enum class RefreshReason { automatic, manual };
    enum class PrivacyPane { calendar, reminders };

    // What a refresh did, for the page to finish it: how many tasks it added and, when the
    // refresh was asked to report, the message for the feedback bar.
    struct Outcome {
        int importedTaskCount = 0;
        std::optional<QString> feedback;

        bool operator==(const Outcome&) const = default;
    };

    virtual ~TodayCalendarImport() = default;

    // The page that shows this import: access questions open over its window and the
    // import's own messages go to its feedback bar. Called once by the page.
    virtual void attach(QObject* page, std::function<void(const QString& message)> showFeedback)
    {
        static_cast<void>(page);
        static_cast<void>(showFeedback);
    }

    virtual const CalendarImportStatus& status() const = 0;
    virtual QCoro::Task<Outcome> refresh(RefreshReason reason, bool showUserFeedback,
                                         std::optional<PrivacyPane> preferredPane) = 0;
};

} // namespace vellomark
