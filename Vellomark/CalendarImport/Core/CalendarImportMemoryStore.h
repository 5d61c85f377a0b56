#pragma once

#include "CalendarImport/Core/CalendarImportCandidateState.h"
#include "Platform/UserDefaults.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace vellomark {

// Which calendar candidates were handled, by their source key, kept across restarts under
// "vellomark.calendarImport.states.v1" as UTF-8 JSON text ({"<key>": "added" | "ignored"}).
// The map is loaded once, when the store is made; a stored value that cannot be read as a
// whole gives an empty map (and stays in place until the next save). Writers change
// `states` and then save() the whole map. GUI thread only.
class CalendarImportMemoryStore {
public:
    static inline const QString kStatesKey = QStringLiteral("vellomark.calendarImport.states.v1");

    explicit CalendarImportMemoryStore(std::shared_ptr<UserDefaults> defaults);

    QHash<QString, CalendarImportCandidateState> states;

    // Writes the whole map. False when it could not be encoded or stored; nothing is
    // written then, and the map in memory keeps the change.
    bool save();

    // Forgets the items of past days: the keys whose time (the number after their last
    // ':') lies before `dayStart`, unless the calendar still returns them (`current`: an
    // item of several days, or one that began last night). Returns how many were
    // forgotten; nothing is saved here.
    int forgetPastItems(const QDateTime& dayStart, const QSet<QString>& current);

    // The map as stored (nothing for a key that is not valid Unicode text, which JSON text
    // cannot keep unchanged), and its reading (throws JsonDecodingError).
    static std::optional<QByteArray> encode(const QHash<QString, CalendarImportCandidateState>& states);
    static QHash<QString, CalendarImportCandidateState> decode(const QByteArray& data);

private:
    std::shared_ptr<UserDefaults> defaults_;
};

} // namespace vellomark
