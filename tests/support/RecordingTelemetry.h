#pragma once

#include "Core/TelemetryClient.h"

#include <QStringList>

#include <variant>
#include <vector>

namespace vellomark::test {

// A telemetry client that keeps every event it is given, in order.
class RecordingTelemetry final : public TelemetryClient {
public:
    struct Event {
        TelemetryEvent event;
        TelemetryProperties properties;
    };

    void track(TelemetryEvent event, const TelemetryProperties& properties = {}) const override
    {
        events.push_back({event, properties});
    }

    // The events of one kind, in order.
    std::vector<Event> of(TelemetryEvent kind) const
    {
        std::vector<Event> result;
        for (const Event& event : events) {
            if (event.event == kind) {
                result.push_back(event);
            }
        }
        return result;
    }

    // "name key,key" per event.
    QStringList summary() const
    {
        QStringList lines;
        for (const Event& event : events) {
            QStringList keys;
            for (const auto& [key, value] : event.properties) {
                keys << key;
            }
            lines << toRaw(event.event) + QLatin1Char(' ') + keys.join(QLatin1Char(','));
        }
        return lines;
    }

    // The trigger reasons of the flights that were shown, in order.
    QStringList flightReasons() const
    {
        QStringList reasons;
        for (const Event& event : of(TelemetryEvent::AirplaneReminderShown)) {
            reasons.append(std::get<QString>(event.properties.at(QStringLiteral("reason")).value));
        }
        return reasons;
    }

    mutable std::vector<Event> events;
};

} // namespace vellomark::test
