#pragma once

#include "Platform/UserDefaults.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace vellomark {

// The due-task reminders already shown, by reminder key, with the time each was
// recorded; kept across launches in user defaults under
// "flightReminders.dueTask.history.v1" as data holding the JSON object
// {"entries": {"<key>": <seconds since 2001-01-01T00:00:00Z>, ...}}.
//
// Stored data that cannot be read (not JSON, another shape, a time that is not a finite
// number in range) reads as an empty history and is left as it is until a reminder is
// recorded or an entry is dropped; only a change ever writes. GUI thread only.
class DueTaskReminderHistory {
public:
    static inline const QString kDefaultsKey = QStringLiteral("flightReminders.dueTask.history.v1");
    // Entries are forgotten 30 days after they were recorded.
    static constexpr qint64 kRetentionSeconds = 2'592'000;

    // Loads the stored entries.
    explicit DueTaskReminderHistory(std::shared_ptr<UserDefaults> defaults);

    const QHash<QString, QDateTime>& entries() const { return entries_; }
    bool hasReminded(const QString& reminderKey) const { return entries_.contains(reminderKey); }

    // Remembers `reminderKey` as shown at `at` and writes the history.
    void record(const QString& reminderKey, const QDateTime& at);
    // Keeps exactly the entries recorded at or after `now` minus 30 days whose key names a
    // task of `activeTaskIDs`; writes the history when that dropped anything.
    void prune(const QSet<QUuid>& activeTaskIDs, const QDateTime& now);

    // The stored form of `entries`, and its reading (nothing when it cannot be read).
    static QByteArray encode(const QHash<QString, QDateTime>& entries);
    static std::optional<QHash<QString, QDateTime>> decode(const QByteArray& data);

private:
    void persist() const;

    std::shared_ptr<UserDefaults> defaults_;
    QHash<QString, QDateTime> entries_;
};

} // namespace vellomark
