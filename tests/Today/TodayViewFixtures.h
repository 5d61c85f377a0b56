#pragma once

#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Today/Core/CalendarImportStatus.h"
#include "TodayTestSupport.h"
#include "UI/LanguageSource.h"
#include "support/FakeClock.h"

namespace vellomark::test {

// A calendar import status the test sets by hand.
class FakeCalendarImportStatus final : public CalendarImportStatus {
public:
    CalendarImportAuthorizationState authorizationState() const override { return calendar; }
    CalendarImportAuthorizationState reminderAuthorizationState() const override { return reminders; }
    bool isRefreshing() const override { return refreshing; }
    std::optional<QDateTime> lastRefreshAt() const override { return lastRefresh; }
    std::vector<CalendarSkippedSource> skippedCalendars() const override { return skipped; }

    void publish() { emit statusChanged(); }

    CalendarImportAuthorizationState calendar = CalendarImportAuthorizationState::NotDetermined;
    CalendarImportAuthorizationState reminders = CalendarImportAuthorizationState::NotDetermined;
    bool refreshing = false;
    std::optional<QDateTime> lastRefresh;
    std::vector<CalendarSkippedSource> skipped;
};

// Services the Today views take, with the clock at the reference time.
struct TodayViewServices {
    FakeClock clock{todayNow()};
    AgentRunStore runs;
    ui::LanguageSource language;

    // A new running run started `secondsAgo` before the reference time; returns it.
    AgentRun startRun(AgentProvider provider, qint64 secondsAgo)
    {
        return runs
            .recordRunStart(provider, QUuid::createUuid().toString(), std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, todayNow().addSecs(-secondsAgo))
            .run;
    }
};

} // namespace vellomark::test
