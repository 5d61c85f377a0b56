#pragma once

#include "Platform/CalendarStore.h"

#include <QList>

namespace vellomark {

// A calendar store for tests: statuses, answers and items are set by the test, and every
// request and query is counted. Access requests are answered at once unless
// `holdAccessRequests` is set; then `answerHeldRequest()` answers the oldest one.
class FakeCalendarStore final : public CalendarStore {
public:
    CalendarAuthorizationStatus authorizationStatus(CalendarEntityType type) const override
    {
        return type == CalendarEntityType::Event ? eventStatus : reminderStatus;
    }

    void requestFullAccess(CalendarEntityType type,
                           std::function<void(CalendarAccessResult)> completion) override
    {
        requests.append(type);
        held.append({type, std::move(completion)});
        if (!holdAccessRequests) {
            answerHeldRequest();
        }
    }

    // Applies the configured answer of the oldest held request.
    void answerHeldRequest()
    {
        if (held.isEmpty()) {
            return;
        }
        Held request = held.takeFirst();
        const bool events = request.type == CalendarEntityType::Event;
        // Like the desktop's store, one question covers the other kind when it is undecided too.
        const bool otherUndecided =
            (events ? reminderStatus : eventStatus) == CalendarAuthorizationStatus::NotDetermined;
        if (const auto after = events ? eventStatusAfterRequest : reminderStatusAfterRequest) {
            (events ? eventStatus : reminderStatus) = *after;
        }
        if (const auto after = events ? reminderStatusAfterRequest : eventStatusAfterRequest;
            after && otherUndecided) {
            (events ? reminderStatus : eventStatus) = *after;
        }
        request.completion(events ? eventRequestResult : reminderRequestResult);
    }

    void reset() override { ++resetCount; }
    std::vector<CalendarSkippedSource> skippedSources() const override { return skipped; }

    std::vector<CalendarEvent> events(const QDateTime& start, const QDateTime& end) override
    {
        ++eventQueries;
        lastWindow = {start, end};
        if (eventsThrow) {
            throw CalendarStoreError("calendar unavailable");
        }
        return eventList;
    }

    void fetchIncompleteReminders(
        const QDateTime& start, const QDateTime& end,
        std::function<void(std::optional<std::vector<CalendarReminder>>)> completion) override
    {
        ++reminderQueries;
        lastWindow = {start, end};
        if (holdReminderFetches) {
            heldFetches.append(std::move(completion));
            return;
        }
        if (remindersUnavailable) {
            completion(std::nullopt);
        } else {
            completion(reminderList);
        }
    }

    // Answers the oldest held reminder fetch with `reminderList`.
    void answerHeldFetch()
    {
        if (!heldFetches.isEmpty()) {
            heldFetches.takeFirst()(reminderList);
        }
    }

    CalendarAuthorizationStatus eventStatus = CalendarAuthorizationStatus::NotDetermined;
    CalendarAuthorizationStatus reminderStatus = CalendarAuthorizationStatus::NotDetermined;
    // What the status becomes when a request is answered (unchanged when nothing).
    std::optional<CalendarAuthorizationStatus> eventStatusAfterRequest;
    std::optional<CalendarAuthorizationStatus> reminderStatusAfterRequest;
    CalendarAccessResult eventRequestResult;
    CalendarAccessResult reminderRequestResult;
    bool holdAccessRequests = false;

    std::vector<CalendarEvent> eventList;

    // What the last reading left out.

    std::vector<CalendarSkippedSource> skipped;
    std::vector<CalendarReminder> reminderList;
    bool eventsThrow = false;
    bool remindersUnavailable = false;
    bool holdReminderFetches = false;

    QList<CalendarEntityType> requests;
    int resetCount = 0;
    int eventQueries = 0;
    int reminderQueries = 0;
    std::pair<QDateTime, QDateTime> lastWindow;

private:
    struct Held {
        CalendarEntityType type;
        std::function<void(CalendarAccessResult)> completion;
    };
    QList<Held> held;
    QList<std::function<void(std::optional<std::vector<CalendarReminder>>)>> heldFetches;
};

} // namespace vellomark
