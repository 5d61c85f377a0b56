#include "Core/AgentRun.h"
#include "Core/JsonCoding.h"
#include "support/JsonTestSupport.h"

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

AgentRun freshRun()
{
    AgentRun run;
    run.id = QUuid::createUuid();
    run.taskID = QUuid::createUuid();
    run.provider = AgentProvider::Cursor;
    run.sessionIdentityHash = QString(64, QLatin1Char('f'));
    run.startedAt = QDateTime(QDate(2026, 3, 1), QTime(8, 30, 0, 125), Qt::UTC);
    run.lastEventAt = run.startedAt;
    return run;
}

} // namespace

TEST(AgentRunTests, EnumerationsReadOnlyTheirExactRawValues)
{
    test::expectRawValues(kAllAgentProviders, {"CLAUDE_CODE", "CODEX", "CURSOR"}, agentProviderFromRaw);
    test::expectRawValues(kAllAgentRunOutcomes, {"COMPLETED", "FAILED", "CANCELLED", "LOST"},
                          agentRunOutcomeFromRaw);
    test::expectRawValues(kAllAgentRunReminderStates, {"NONE", "PENDING", "UNREAD", "DELIVERED", "EXPIRED"},
                          agentRunReminderStateFromRaw);
    test::expectRawValues(kAllAgentRunUserOverrides, {"NONE", "COMPLETED", "REOPENED", "DELETED"},
                          agentRunUserOverrideFromRaw);
    test::expectRawValues(std::array{AgentRunState::Running, AgentRunState::Terminal},
                          {"RUNNING", "TERMINAL"}, agentRunStateFromRaw);
    for (const char* unknown : {"running", " RUNNING", "RUNNING ", "", "claudeCode", "Codex", "UNKNOWN"}) {
        const QString text = QString::fromLatin1(unknown);
        EXPECT_FALSE(agentRunStateFromRaw(text)) << unknown;
        EXPECT_FALSE(agentProviderFromRaw(text)) << unknown;
        EXPECT_FALSE(agentRunOutcomeFromRaw(text)) << unknown;
        EXPECT_FALSE(agentRunReminderStateFromRaw(text)) << unknown;
        EXPECT_FALSE(agentRunUserOverrideFromRaw(text)) << unknown;
    }
}

TEST(AgentRunTests, AFreshRunWritesNoOptionalKeysAndReadsBackEqual)
{
    const AgentRun run = freshRun();
    const QJsonObject object = run.toJson();
    for (const char* absent : {"turnIdentityHash", "workspaceDisplayName", "originBundleID",
                               "originProcessID", "outcome", "endedAt"}) {
        EXPECT_FALSE(object.contains(absent)) << absent;
    }
    EXPECT_EQ(object.value("id").toString(), uuidText(run.id));
    EXPECT_EQ(object.value("state").toString(), QStringLiteral("RUNNING"));
    EXPECT_EQ(object.value("userOverride").toString(), QStringLiteral("NONE"));
    EXPECT_EQ(AgentRun::fromJson(object), run);
}

TEST(AgentRunTests, AFinishedRunReadsBackEqual)
{
    AgentRun run = freshRun();
    run.provider = AgentProvider::ClaudeCode;
    run.turnIdentityHash = QString(64, QLatin1Char('0'));
    run.workspaceDisplayName = QStringLiteral(u"项目");
    run.originBundleID = QStringLiteral("org.gnome.Terminal");
    run.originProcessID = -2147483647 - 1;
    run.state = AgentRunState::Terminal;
    run.outcome = AgentRunOutcome::Lost;
    run.endedAt = run.startedAt.addSecs(90);
    run.lastEventAt = run.startedAt.addSecs(95);
    run.userOverride = AgentRunUserOverride::Reopened;
    run.reminderState = AgentRunReminderState::Delivered;
    EXPECT_EQ(AgentRun::fromJson(run.toJson()), run);
}

TEST(AgentRunTests, AMissingRequiredKeyOrUnknownEnumerationFailsTheWholeRun)
{
    const struct {
        const char* key;
        QJsonValue value; // Undefined removes the key
    } cases[] = {
        {"reminderState", QJsonValue::Undefined},
        {"reminderState", "SEEN"},
        {"reminderState", QJsonValue::Null},
        {"state", "running"},
        {"provider", "GEMINI"},
        {"userOverride", QJsonValue::Undefined},
        {"outcome", "DONE"},
        {"sessionIdentityHash", QJsonValue::Undefined},
        {"taskID", "nope"},
        {"originProcessID", 4294967296.0},
        {"originProcessID", 1.5},
        {"endedAt", "2026-03-01"},
        {"lastEventAt", QJsonValue::Undefined},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(AgentRun::fromJson(test::withKey(freshRun().toJson(), c.key, c.value)),
                     JsonDecodingError)
            << c.key;
    }
}

TEST(AgentRunTests, EqualityComparesEveryField)
{
    const AgentRun run = freshRun();
    AgentRun later = run;
    later.lastEventAt = run.lastEventAt.addMSecs(1);
    EXPECT_NE(run, later);
    AgentRun reminded = run;
    reminded.reminderState = AgentRunReminderState::Pending;
    EXPECT_NE(run, reminded);
    EXPECT_EQ(reminded.id, run.id);
    EXPECT_EQ(run.endOrLastEvent(), run.lastEventAt);
    EXPECT_EQ((AgentRunStartResult{run, true}), (AgentRunStartResult{run, true}));
    EXPECT_NE((AgentRunTerminalResult{run, AgentRunTerminalDisposition::Updated}),
              (AgentRunTerminalResult{run, AgentRunTerminalDisposition::Duplicate}));
}
