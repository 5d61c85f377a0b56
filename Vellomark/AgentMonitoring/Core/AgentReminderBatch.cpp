/*
 * Groups finished runs waiting in a queue into one reminder and derives what that reminder shows.
 * nextBatch picks the items without touching the queue it is given, and the batch then answers
 * from its own items alone. flagTheme is worked out from iconProviders, so the flag and the icons
 * agree.
 */
#include "AgentMonitoring/Core/AgentReminderBatch.h"

#include <algorithm>

namespace vellomark {

qsizetype AgentReminderBatch::completedCount() const
{
    return std::count_if(items.begin(), items.end(), [](const AgentCompletionReminderItem& item) {
        return item.outcome == AgentRunOutcome::Completed;
    });
}

QList<QUuid> AgentReminderBatch::runIDs() const
{
    QList<QUuid> ids;
    ids.reserve(items.size());
    for (const AgentCompletionReminderItem& item : items) {
        ids.append(item.runID);
    }
    return ids;
}

FlightReminderFlagTheme AgentReminderBatch::flagTheme() const
{
    // A provider is listed once, so two Codex runs give size 1 and the Codex flag; an empty batch
    // gives size 0 and the mixed flag.
    const QList<AgentProvider> providers = iconProviders();
    if (providers.size() != 1) {
        return FlightReminderFlagTheme::MixedAgents;
    }
    switch (providers.first()) {
    case AgentProvider::ClaudeCode:
        return FlightReminderFlagTheme::ClaudeCode;
    case AgentProvider::Codex:
        return FlightReminderFlagTheme::Codex;
    case AgentProvider::Cursor:
        return FlightReminderFlagTheme::Cursor;
    }
    return FlightReminderFlagTheme::MixedAgents;
}

QList<AgentProvider> AgentReminderBatch::iconProviders() const
{
    QList<AgentProvider> providers;
    // Walking the fixed provider list rather than the items gives the order and removes repeats.
    for (const AgentProvider provider : kAllAgentProviders) {
        const bool present = std::any_of(items.begin(), items.end(),
                                         [provider](const auto& item) { return item.provider == provider; });
        if (present) {
            providers.append(provider);
        }
    }
    return providers;
}

namespace AgentReminderAggregationPolicy {

std::optional<AgentReminderBatch> nextBatch(const QList<AgentCompletionReminderItem>& items)
{
    if (items.isEmpty()) {
        return std::nullopt;
    }
    const auto oldest = std::min_element(
        items.begin(), items.end(), [](const auto& a, const auto& b) { return a.enqueuedAt < b.enqueuedAt; });
    // The window starts at the oldest item and does not slide: items queued at 0, 1500 and 3000 ms
    // give a batch of the first two, while one at exactly 2000 ms would still be in.
    const QDateTime windowEnd = oldest->enqueuedAt.addMSecs(kAggregationWindow.count());
    AgentReminderBatch batch;
    std::copy_if(items.begin(), items.end(), std::back_inserter(batch.items),
                 [&](const AgentCompletionReminderItem& item) { return item.enqueuedAt <= windowEnd; });
    std::stable_sort(batch.items.begin(), batch.items.end(),
                     [](const auto& a, const auto& b) { return a.enqueuedAt < b.enqueuedAt; });
    return batch;
}

} // namespace AgentReminderAggregationPolicy

} // namespace vellomark
