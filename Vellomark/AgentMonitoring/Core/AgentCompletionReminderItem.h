#pragma once

#include "Core/AgentRun.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace vellomark {

// One finished agent run waiting in the completion reminder queue.
//
// Stored form (the whole queue): a compact JSON array of objects whose keys are the field
// names; UUIDs upper-case text, provider and outcome their raw values, dates a number of
// seconds since 2001-01-01T00:00:00Z; absent optionals left out.
struct AgentCompletionReminderItem {
    QUuid id;
    QUuid runID;
    QUuid taskID;
    AgentProvider provider = AgentProvider::ClaudeCode;
    AgentRunOutcome outcome = AgentRunOutcome::Completed;
    std::optional<QString> originBundleID;
    std::optional<qint32> originProcessID;
    QDateTime enqueuedAt;
    // When a flight for this item was first put off by the conservative pause.
    std::optional<QDateTime> firstDeferredAt;

    bool operator==(const AgentCompletionReminderItem&) const = default;

    QJsonObject toJson() const;
    // Strict reading; throws JsonDecodingError.
    static AgentCompletionReminderItem fromJson(const QJsonObject& object);

    static QByteArray encodeList(const QList<AgentCompletionReminderItem>& items);
    // Nothing when the data is not such an array or any element does not read.
    static std::optional<QList<AgentCompletionReminderItem>> decodeList(const QByteArray& data);
};

} // namespace vellomark
