#include "Core/PrivacyLogger.h"
#include "support/MemoryLogSink.h"

#include <gtest/gtest.h>

using vellomark::PrivacyLogger;
using vellomark::PrivacyLogValue;

TEST(PrivacyLoggerTest, WritesOnlyTheEventAndTheSortedKeys)
{
    vellomark::test::MemoryLogSink sink;
    PrivacyLogger logger;
    logger.info(QStringLiteral("capture_finished"),
                {{QStringLiteral("surface"), PrivacyLogValue::publicText(QStringLiteral("hotkey"))},
                 {QStringLiteral("duration_ms"), PrivacyLogValue::numeric(12)},
                 {QStringLiteral("error_type"), PrivacyLogValue::redacted()},
                 {QStringLiteral("title"), PrivacyLogValue::publicText(QStringLiteral("secret task"))}});
    logger.error(QStringLiteral("app_first_open"));
    const auto entries = sink.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].line,
              QStringLiteral("event=capture_finished metadata_keys=duration_ms,error_type,surface,title"));
    EXPECT_EQ(entries[0].level, vellomark::LogLevel::Info);
    EXPECT_EQ(entries[0].subsystem, QStringLiteral("com.zevk.Vellomark"));
    EXPECT_EQ(entries[0].category, QStringLiteral("privacy"));
    EXPECT_EQ(entries[1].line, QStringLiteral("event=app_first_open metadata_keys="));
    EXPECT_EQ(entries[1].level, vellomark::LogLevel::Error);
    EXPECT_FALSE(sink.contains(QStringLiteral("secret")));
}
