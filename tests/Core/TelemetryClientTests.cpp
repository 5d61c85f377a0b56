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

} // namespace
