#pragma once

#include "Core/AppSettings.h"
#include "Today/Core/TodayCalendarImport.h"
#include "UI/LanguageSource.h"

#include <QString>

#include <functional>
#include <memory>

namespace vellomark {

class AgentRunStore;
class Clock;
class FlightReminderRequests;
class LocalSettingsStore;
class TaskStore;
class TelemetryClient;

// What the Today page works with; the application hands it over.
struct TodayListServices {
    TaskStore& taskStore;
    AgentRunStore& agentRunStore;
    LocalSettingsStore& settingsStore;
    const TelemetryClient& telemetry;
    FlightReminderRequests& flights;
    Clock& clock;
    // Starts a capture for a request source ("today_toolbar").
    std::function<void(const QString& source)> requestStartCapture;
    // Stores the sort mode the page starts with next time; false when it could not be saved.
    std::function<bool(DefaultTodaySortMode)> updateDefaultTodaySortMode;
    // Makes the page's calendar import, once per page; empty while there is none.
    std::function<std::shared_ptr<TodayCalendarImport>()> makeCalendarImport;
    ui::LanguageSource& language = ui::LanguageSource::shared();
};

} // namespace vellomark
