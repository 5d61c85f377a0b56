#pragma once

#include "Core/CalendarImportAuthorizationState.h"
#include "Platform/CalendarStore.h"

#include <QDateTime>
#include <QObject>

#include <optional>

namespace vellomark {

// What the Local Calendar toolbar shows of the calendar import: the access states of
// events and reminders, whether a fetch is running, when the last one succeeded and which
// calendars it left out. The calendar import service publishes these; `statusChanged` fires
// after any of them changed.
class CalendarImportStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual CalendarImportAuthorizationState authorizationState() const = 0;
    virtual CalendarImportAuthorizationState reminderAuthorizationState() const = 0;
    virtual bool isRefreshing() const = 0;
    virtual std::optional<QDateTime> lastRefreshAt() const = 0;
    // The calendars the last fetch left out for what they hold.
    virtual std::vector<CalendarSkippedSource> skippedCalendars() const { return {}; }

signals:
    void statusChanged();
};

} // namespace vellomark
