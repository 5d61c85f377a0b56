// The real hook helper program delivering envelopes to the real bridge server. Both find
// the socket through VELLOMARK_AGENT_SOCKET_PARENT, which each test points at a private
// folder, so a running application or another test never stands in the way.
#include "AgentMonitoring/AgentBridgeServer.h"

#include "HookTestSupport.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <system_error>
#include <vector>

#include <unistd.h>

using vellomark::AgentBridgeServer;
using vellomark::AgentHookEnvelopeV1;
using vellomark::AgentHookEvent;
using vellomark::AgentProvider;
using vellomark::test::waitUntil;

namespace {

QString sha256Hex(const char* identifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(identifier, QCryptographicHash::Sha256).toHex());
}

struct HookRun {
    int exitCode = -1;
    QByteArray standardOutput;
};

HookRun runHook(const char* provider, const QByteArray& payload)
{
    QProcess hook;
    hook.start(QStringLiteral(VELLOMARK_HOOK_PATH),
               {QStringLiteral("--provider"), QString::fromLatin1(provider)});
    if (!hook.waitForStarted()) {
        return {};
    }
    hook.write(payload);
    hook.closeWriteChannel();
    if (!hook.waitForFinished(vellomark::test::kGenerousWaitMs)) {
        hook.kill();
        hook.waitForFinished();
        return {};
    }
    return {hook.exitStatus() == QProcess::NormalExit ? hook.exitCode() : -1, hook.readAllStandardOutput()};
}

class AgentHookEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!claim_.refusal().empty()) {
            FAIL() << claim_.refusal();
        }
        ASSERT_EQ(server_.socketPath().toStdString(), claim_.path());
        try {
            server_.start([this](const AgentHookEnvelopeV1& envelope) { received_.push_back(envelope); });
        } catch (const std::system_error& error) {
            FAIL() << "the server did not start: " << error.what();
        }
    }

    // Declared first, so it is released after the server has stopped.
    vellomark::agenthook::test::PrivateSocketPath claim_{::getuid()};
    AgentBridgeServer server_; // the application's own choice of path
    std::vector<AgentHookEnvelopeV1> received_;
};

} // namespace

TEST_F(AgentHookEndToEndTest, TheHelperDeliversEachEventToTheServer)
{
    const HookRun started =
        runHook("CLAUDE_CODE", R"({"hook_event_name":"UserPromptSubmit","session_id":"session-1",)"
                               R"("prompt_id":"prompt-1","prompt":"\n  Fix the login bug\nand more",)"
                               R"("cwd":"/home/someone/vellomark","permission_mode":"default"})");
    EXPECT_EQ(started.exitCode, 0);
    EXPECT_TRUE(started.standardOutput.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return received_.size() == 1; }));
    const AgentHookEnvelopeV1& first = received_[0];
    EXPECT_EQ(first.schemaVersion, 1);
    EXPECT_EQ(first.provider, AgentProvider::ClaudeCode);
    EXPECT_EQ(first.event, AgentHookEvent::Started);
    EXPECT_EQ(first.sessionHash, sha256Hex("session-1"));
    EXPECT_EQ(first.turnHash, sha256Hex("prompt-1"));
    EXPECT_EQ(first.title, QStringLiteral("Fix the login bug"));
    EXPECT_EQ(first.workspaceName, QStringLiteral("vellomark"));
    EXPECT_FALSE(first.originBundleID || first.originProcessID || first.errorKind);
    EXPECT_LE(qAbs(first.occurredAt.secsTo(QDateTime::currentDateTimeUtc())), 60);

    // Codex is answered on standard output.
    const HookRun failed = runHook(
        "CODEX", R"({"hook_event_name":"Stop","session_id":"session-2","turn_id":"turn-2","cwd":"/w/app"})");
    EXPECT_EQ(failed.exitCode, 0);
    EXPECT_EQ(failed.standardOutput, QByteArray("{}\n"));
    ASSERT_TRUE(waitUntil([&] { return received_.size() == 2; }));
    EXPECT_EQ(received_[1].provider, AgentProvider::Codex);
    EXPECT_EQ(received_[1].event, AgentHookEvent::Completed);
    EXPECT_EQ(received_[1].turnHash, sha256Hex("turn-2"));
    EXPECT_FALSE(received_[1].title);

    server_.stop();
    EXPECT_FALSE(QFileInfo::exists(server_.socketPath()));
    // With nothing listening the helper still exits normally, and quickly.
    EXPECT_EQ(runHook("CURSOR", R"({"hook_event_name":"stop","conversation_id":"c","status":"completed"})")
                  .exitCode,
              0);
}
