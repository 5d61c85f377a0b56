#include "Core/TelemetryClient.h"
#include "support/MemoryLogSink.h"

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

TEST(TelemetryClientTest, WritesOneInfoLineWithTheRawEventNameAndTheSortedKeys)
{
    test::MemoryLogSink sink;
    const LocalTelemetryClient client;
    client.track(TelemetryEvent::CaptureStarted,
                 {{QStringLiteral("surface"), TelemetryProperty::publicText(QStringLiteral("hotkey"))},
                  {QStringLiteral("duration_ms"), TelemetryProperty::numeric(42)},
                  {QStringLiteral("error_type"), TelemetryProperty::boolean(false)}});
    client.track(TelemetryEvent::ReminderMuted);
    const auto entries = sink.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].line,
              QStringLiteral("event=capture_started metadata_keys=duration_ms,error_type,surface"));
    EXPECT_EQ(entries[1].line, QStringLiteral("event=reminder_muted metadata_keys="));
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.level, LogLevel::Info);
        EXPECT_EQ(entry.category, QStringLiteral("privacy"));
    }
    EXPECT_FALSE(sink.contains(QStringLiteral("hotkey")));
}

TEST(TelemetryClientTest, EveryEventHasItsLowerSnakeCaseName)
{
    const std::pair<TelemetryEvent, const char*> names[] = {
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
    };
    for (const auto& [event, name] : names) {
        EXPECT_EQ(toRaw(event), QLatin1String(name));
    }
}

} // namespace
