#pragma once

#include "AgentMonitoring/Core/AgentCompletionReminderItem.h"
#include "FlightReminders/Core/FlightReminderTypes.h"

#include <QList>

#include <chrono>
#include <optional>

namespace vellomark {

// The queued runs that share one flight, oldest first.
struct AgentReminderBatch {
    QList<AgentCompletionReminderItem> items;

    bool operator==(const AgentReminderBatch&) const = default;

    // Items whose outcome is COMPLETED.
    qsizetype completedCount() const;
    QList<QUuid> runIDs() const;
    // The provider's flag when every item shares it, else the mixed flag.
    FlightReminderFlagTheme flagTheme() const;
    // Each provider of the items once, in the order Claude Code, Codex, Cursor.
    QList<AgentProvider> iconProviders() const;
};

// Which queued runs finish together.
namespace AgentReminderAggregationPolicy {

inline constexpr std::chrono::milliseconds kAggregationWindow{2000};

// The oldest item (the earlier in the list on a tie) and every item queued at most 2 s
// after it, by queue time (ties in list order); nothing for an empty queue.
std::optional<AgentReminderBatch> nextBatch(const QList<AgentCompletionReminderItem>& items);

} // namespace AgentReminderAggregationPolicy

} // namespace vellomark
