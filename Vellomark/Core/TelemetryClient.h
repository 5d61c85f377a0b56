#pragma once

#include "Core/PrivacyLogger.h"

#include <QString>

#include <map>
#include <variant>

namespace vellomark {

// Product events, written to the log under their raw names ("app_first_open", ...).
enum class TelemetryEvent {
    AppFirstOpen,
    PermissionScreenRecordingPrompted,
    CaptureStarted,
    CaptureCompleted,
    OcrCompleted,
    AiExtractStarted,
    AiExtractCompleted,
    ConfirmModalOpened,
    TaskCreated,
    TaskEdited,
    TaskCompleted,
    IslandClicked,
    AirplaneReminderShown,
    AirplaneActionClicked,
    FriendReminderFlightShown,
    FriendReminderActionClicked,
    ReminderMuted,
};

QString toRaw(TelemetryEvent event);

// A value attached to an event. Like a log value, only its key is ever written.
struct TelemetryProperty {
    std::variant<QString, qint64, bool> value;

    static TelemetryProperty publicText(QString text) { return {std::move(text)}; }
    static TelemetryProperty numeric(qint64 number) { return {number}; }
    static TelemetryProperty boolean(bool flag) { return {flag}; }

    bool operator==(const TelemetryProperty&) const = default;
};

using TelemetryProperties = std::map<QString, TelemetryProperty>;

// Where the application reports product events.
class TelemetryClient {
public:
    virtual ~TelemetryClient() = default;
    virtual void track(TelemetryEvent event, const TelemetryProperties& properties = {}) const = 0;
};

// Writes each event as one info line of the privacy logger; nothing leaves the machine
// and nothing is stored by the application.
class LocalTelemetryClient final : public TelemetryClient {
public:
    explicit LocalTelemetryClient(PrivacyLogger logger = PrivacyLogger()) : logger_(std::move(logger)) {}

    void track(TelemetryEvent event, const TelemetryProperties& properties = {}) const override;

private:
    PrivacyLogger logger_;
};

} // namespace vellomark
