#pragma once

#include "Core/AgentRun.h"
#include "Core/AppCopy.h"
#include "Core/AppSettings.h"
#include "Core/ReminderSkipReason.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>

namespace vellomark {

// The look of a flight's banner: task flights use Normal, due-task flights at the due
// time Deadline, agent batches AgentSuccess or AgentWarning.
enum class FlightReminderBannerStyle { Normal, Deadline, AgentSuccess, AgentWarning };

// How a source asks for one flight.
struct ReminderScheduleOptions {
    // Show even while the presenter is muted.
    bool bypassMute = false;
    // Skip the meeting / mirrored-display check.
    bool bypassConservativePause = false;
    // Skip the rate limiter; a flight shown this way does not count toward its caps.
    bool bypassLimiter = false;
    bool playSound = true;
    // Which caps of the rate limiter apply.
    FlightReminderFrequency frequency = FlightReminderFrequency::Medium;
    FlightReminderBannerStyle bannerStyle = FlightReminderBannerStyle::Normal;

    bool operator==(const ReminderScheduleOptions&) const = default;
};

// What became of a request: shown, or skipped for a reason.
class ReminderScheduleOutcome {
public:
    static ReminderScheduleOutcome shown() { return ReminderScheduleOutcome(std::nullopt); }
    static ReminderScheduleOutcome skipped(ReminderSkipReason reason)
    {
        return ReminderScheduleOutcome(reason);
    }

    bool isShown() const { return !skipReason_; }
    // The reason of a skipped flight; nothing for a shown one.
    const std::optional<ReminderSkipReason>& skipReason() const { return skipReason_; }

    bool operator==(const ReminderScheduleOutcome&) const = default;

private:
    explicit ReminderScheduleOutcome(std::optional<ReminderSkipReason> reason) : skipReason_(reason) {}
    std::optional<ReminderSkipReason> skipReason_;
};

// The flag the aeroplane tows.
enum class FlightReminderFlagTheme { Standard, ClaudeCode, Codex, Cursor, MixedAgents };
inline constexpr std::array<FlightReminderFlagTheme, 5> kAllFlightReminderFlagThemes{
    FlightReminderFlagTheme::Standard, FlightReminderFlagTheme::ClaudeCode, FlightReminderFlagTheme::Codex,
    FlightReminderFlagTheme::Cursor, FlightReminderFlagTheme::MixedAgents};

// What a flight shows besides its task: the primary button's title, the kind of banner,
// the flag and the agents an agent banner names.
class FlightReminderPresentation {
public:
    enum class Kind { Task, AgentSuccess, AgentWarning };

    FlightReminderPresentation() = default;
    // `agentProviders` is reduced to each provider once, in the order Claude Code, Codex,
    // Cursor.
    FlightReminderPresentation(QString primaryTitle, Kind kind, FlightReminderFlagTheme flagTheme,
                               const QList<AgentProvider>& agentProviders = {});

    const QString& primaryTitle() const { return primaryTitle_; }
    Kind kind() const { return kind_; }
    FlightReminderFlagTheme flagTheme() const { return flagTheme_; }
    const QList<AgentProvider>& agentProviders() const { return agentProviders_; }

    bool operator==(const FlightReminderPresentation&) const = default;

private:
    QString primaryTitle_;
    Kind kind_ = Kind::Task;
    FlightReminderFlagTheme flagTheme_ = FlightReminderFlagTheme::Standard;
    QList<AgentProvider> agentProviders_;
};

// The titles and actions a flight carries, built fresh for every flight by its source.
// The flight itself calls only `complete` (primary button, followed by `dismiss` with
// "primary_action") and `dismiss` ("auto" when the crossing ends by itself). Every
// closure defaults to doing nothing.
struct FlightReminderActions {
    QString completeTitle;
    QString snoozeTitle;
    FlightReminderPresentation presentation;
    std::function<void(const QUuid& taskID)> complete = [](const QUuid&) {};
    std::function<void(const QUuid& taskID)> snooze10Minutes = [](const QUuid&) {};
    std::function<void(const QUuid& taskID)> openDetails = [](const QUuid&) {};
    std::function<void()> muteAll = [] {};
    std::function<void(const QString& mode)> dismiss = [](const QString&) {};

    // A task flight's titles and its standard banner, with `completeTitle` on the primary
    // button and "10 min later" on the snooze; the closures do nothing until the source sets
    // them.
    static FlightReminderActions forTask(QString completeTitle, const AppCopy& copy);
};

} // namespace vellomark
