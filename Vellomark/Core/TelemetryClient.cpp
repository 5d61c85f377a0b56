#include "Core/TelemetryClient.h"

#include "Core/RawEnum.h"

namespace vellomark {

namespace {

constexpr std::array<RawName<TelemetryEvent>, 17> kEventNames{{
    {TelemetryEvent::AppFirstOpen, "app_first_open"},
    {TelemetryEvent::PermissionScreenRecordingPrompted, "permission_screen_recording_prompted"},
    {TelemetryEvent::CaptureStarted, "capture_started"},
    {TelemetryEvent::CaptureCompleted, "capture_completed"},
    {TelemetryEvent::OcrCompleted, "ocr_completed"},
    {TelemetryEvent::AiExtractStarted, "ai_extract_started"},
    {TelemetryEvent::AiExtractCompleted, "ai_extract_completed"},
    {TelemetryEvent::ConfirmModalOpened, "confirm_modal_opened"},
    {TelemetryEvent::TaskCreated, "task_created"},
    {TelemetryEvent::TaskEdited, "task_edited"},
    {TelemetryEvent::TaskCompleted, "task_completed"},
    {TelemetryEvent::IslandClicked, "island_clicked"},
    {TelemetryEvent::AirplaneReminderShown, "airplane_reminder_shown"},
    {TelemetryEvent::AirplaneActionClicked, "airplane_action_clicked"},
    {TelemetryEvent::FriendReminderFlightShown, "friend_reminder_flight_shown"},
    {TelemetryEvent::FriendReminderActionClicked, "friend_reminder_action_clicked"},
    {TelemetryEvent::ReminderMuted, "reminder_muted"},
}};

} // namespace

QString toRaw(TelemetryEvent event)
{
    return rawNameOf(kEventNames, event);
}

void LocalTelemetryClient::track(TelemetryEvent event, const TelemetryProperties& properties) const
{
    PrivacyLogMetadata metadata;
    for (const auto& [key, property] : properties) {
        metadata.emplace(
            key, std::visit([](const auto& value) { return PrivacyLogValue{value}; }, property.value));
    }
    logger_.info(toRaw(event), metadata);
}

} // namespace vellomark
