/*
 * Remembers which candidates were added or ignored, as a map from source key to state kept as one
 * JSON object in the user defaults. The constructor loads it; later changes, including those of
 * forgetPastItems(), stay in memory until save() is called.
 */
#include "CalendarImport/Core/CalendarImportMemoryStore.h"

#include "Core/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vellomark {

CalendarImportMemoryStore::CalendarImportMemoryStore(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults))
{
    const std::optional<QByteArray> stored = defaults_->dataValue(kStatesKey);
    if (!stored) {
        return;
    }
    try {
        states = decode(*stored);
    } catch (const JsonDecodingError&) {
        // One unreadable entry discards the whole memory; the stored bytes stay until the next
        // successful save.
        states.clear();
    }
}

bool CalendarImportMemoryStore::save()
{
    const std::optional<QByteArray> encoded = encode(states);
    // If encoding fails, nothing is written and the earlier bytes remain.
    return encoded && defaults_->setData(kStatesKey, *encoded);
}

int CalendarImportMemoryStore::forgetPastItems(const QDateTime& dayStart, const QSet<QString>& current)
{
    const qint64 firstSecond = dayStart.toSecsSinceEpoch();
    int forgotten = 0;
    for (auto it = states.begin(); it != states.end();) {
        bool isNumber = false;
        // "calendar:a:b:1700000000" gives 1700000000. A key whose ending is not a number is kept.
        const qint64 seconds = it.key().mid(it.key().lastIndexOf(QLatin1Char(':')) + 1).toLongLong(&isNumber);
        // An item exactly at the day's start stays, as does an earlier one still in `current`.
        if (isNumber && seconds < firstSecond && !current.contains(it.key())) {
            it = states.erase(it);
            ++forgotten;
        } else {
            ++it;
        }
    }
    return forgotten;
}

std::optional<QByteArray>
CalendarImportMemoryStore::encode(const QHash<QString, CalendarImportCandidateState>& states)
{
    QJsonObject object;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        // A lone surrogate has no UTF-8 form, so the key would not read back unchanged; one such
        // key fails the whole encoding.
        if (!it.key().isValidUtf16()) {
            return std::nullopt;
        }
        object.insert(it.key(), toRaw(it.value()));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QHash<QString, CalendarImportCandidateState> CalendarImportMemoryStore::decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw JsonDecodingError("The calendar import memory is not a JSON object.");
    }
    QHash<QString, CalendarImportCandidateState> states;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) {
            throw JsonDecodingError("Unknown calendar import candidate state.");
        }
        states.insert(it.key(), decodeCalendarImportCandidateState(it.value().toString()));
    }
    return states;
}

} // namespace vellomark
