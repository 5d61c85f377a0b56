#pragma once

#include "Core/CalendarImportRefreshReason.h"
#include "Core/CalendarPrivacyPane.h"
#include "Today/Core/CalendarImportStatus.h"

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
    virtual ~TodayCalendarImport() = default;

    // The page that shows this import: access questions open over its window and the
    // import's own messages go to its feedback bar. Called once by the page.
    virtual void attach(QObject* page, std::function<void(const QString& message)> showFeedback)
    {
        static_cast<void>(page);
        static_cast<void>(showFeedback);
    }

    virtual const CalendarImportStatus& status() const = 0;
    // Fetches and imports; the import asks for the next flight after adding tasks and
    // reports to the feedback bar given to attach() when `showUserFeedback` is set.
    virtual QCoro::Task<void> refresh(CalendarImportRefreshReason reason, bool showUserFeedback,
                                      std::optional<CalendarPrivacyPane> preferredPane) = 0;
};

} // namespace vellomark
