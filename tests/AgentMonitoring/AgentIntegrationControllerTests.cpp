/*
 * Drives the agent integration controller through detection, installation, removal, switching and
 * the bridge probe, and checks the operation, message, health, settings, log and files it leaves
 * behind. The fixture wires a controller to a monitoring rig and to an installer in a temporary
 * home, while detection and probe answer from the fixture's own fields. Slow work runs on pool
 * threads and its result comes back through the event loop, so a test usually calls, awaits the
 * task, waits for the idle operation and then reads the health. The last test swaps in a file
 * manager that counts reads and GUI-thread calls.
 */
#include "AgentMonitoring/Core/AgentIntegrationController.h"

#include "AgentIntegrationTestSupport.h"
#include "AgentMonitoringRig.h"
#include "support/AwaitTask.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>

namespace vellomark {
namespace {

using Provider = AgentHookInstaller::Provider;
using Detection = AgentProviderDetector::Detection;
using Health = AgentIntegrationHealth;
using Kind = AgentIntegrationOperation::Kind;

// The environment's agent operations over a monitoring rig (its socket in a temporary
// folder), the real installer on a temporary home, a scripted detection and bridge probe.
class AgentIntegrationControllerTest : public test::IsolatedHomeTest {
protected:
    // The helper script has to stand at its source path before an installation, which ends in
    // install_failed without it. Tests that need another file manager call build again and so
    // replace this controller.
    void SetUp() override
    {
        test::writeScript(helperSource(), "exit 0");
        build(FileManager::system());
    }

    // The controller over an installer that works through `files`.
    void build(std::shared_ptr<const FileManager> files)
    {
        // Assigning destroys an earlier controller and with it its connections, so a rebuilt one
        // records into the same lists without double entries. The lists, detectCalls and the rig's
        // settings are not reset: after a rebuild the next detection goes on from the number
        // reached before, and the new controller has not yet detected anything itself.
        controller = std::make_unique<AgentIntegrationController>(AgentIntegrationController::Dependencies{
            installer(std::move(files)), *rig.coordinator, *rig.settings, PrivacyLogger(), rig.clock,
            [this] {
                // Runs on a worker thread. The call takes its number before it can block, so a
                // test that sees detectCalls at 1 knows the first detection has begun and cannot
                // get past the gate. Only number 0 is held; number 1 passes at once, even while 0
                // still waits.
                const int call = detectCalls++;
                if (call == 0 && holdFirstDetection) {
                    firstDetectionGate.acquire();
                }
                return detectionsOfCall(call);
            },
            [this] { return probeConnects.load(); }});
        QObject::connect(controller.get(), &EnvironmentAgentOperations::agentIntegrationOperationChanged,
                         [this] { operations.push_back(controller->agentIntegrationOperation()); });
        // A message that was taken back is recorded as an empty string, so it still occupies a
        // place in the list and shifts the index of what follows.
        QObject::connect(
            controller.get(), &EnvironmentAgentOperations::agentIntegrationMessageChanged,
            [this] { messages.append(controller->agentIntegrationMessage().value_or(QString())); });
    }

    // The release comes before the wait: if a test stopped early on a failed ASSERT, waiting for a
    // pool whose worker sleeps at the gate would hang. An extra permit does no harm when the gate
    // was opened already. The wait itself keeps workers from calling into the fixture after its
    // members are gone.
    void TearDown() override
    {
        // A held detection must not outlive the test.
        firstDetectionGate.release();
        QThreadPool::globalInstance()->waitForDone();
    }

    // Lies apart from the installed copy of the helper, so a test can delete the source, or look
    // for the copy, without touching the other.
    QString helperSource() const { return home().path() + QStringLiteral("/app/VellomarkAgentHook"); }

    // A second installer over the same paths, with which tests look at the disk without asking the
    // controller. By default it uses the real file system, even while the controller works through
    // a failing or recording file manager.
    AgentHookInstaller installer(std::shared_ptr<const FileManager> files = FileManager::system()) const
    {
        return AgentHookInstaller(home().path(), home().dataHome() + QStringLiteral("/Vellomark"),
                                  helperSource(), std::move(files));
    }

    // An agent whose executable was found. With the default compatibility its health before an
    // installation is PendingAuthorization; with NeedsUpgrade its authorization is refused.
    static Detection found(Provider provider, AgentProviderDetector::Compatibility compatibility =
                                                  AgentProviderDetector::Compatibility::Supported)
    {
        Detection detection;
        detection.provider = provider;
        detection.executablePath = QStringLiteral("/usr/bin/agent");
        detection.version = QStringLiteral("9.9.9");
        detection.compatibility = compatibility;
        return detection;
    }

    // Everything but the provider keeps its default, so there is neither an executable nor a
    // configuration file to report.
    static Detection absent(Provider provider)
    {
        Detection detection;
        detection.provider = provider;
        return detection;
    }

    // What the n-th detection finds (the last entry repeats).
    QList<Detection> detectionsOfCall(int call) const
    {
        // The index is capped at the last entry: with two runs, calls 0, 1 and 2 give entries 0, 1
        // and 1. The empty vector is answered first because its size() - 1 would wrap round to a
        // huge index.
        return detectionRuns.empty()
                   ? QList<Detection>{}
                   : detectionRuns[std::min<size_t>(static_cast<size_t>(call), detectionRuns.size() - 1)];
    }

    // The refresh sets the operation to detecting before it returns, so the wait is not satisfied
    // by an idle state from before the call. A failed ASSERT leaves only this helper; the calling
    // test goes on.
    void refreshAndWait()
    {
        controller->refreshAgentIntegrationStatus();
        ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    }

    // Declared before the controller and therefore destroyed after it, since members go in reverse
    // order: the coordinator, settings and clock handed to the controller outlive it.
    test::MonitoringRig rig;
    test::MemoryLogSink log;
    // One run, so by the capped index it answers each detection until a test assigns another list.
    std::vector<QList<Detection>> detectionRuns{
        {found(Provider::ClaudeCode), found(Provider::Codex), absent(Provider::Cursor)}};
    // Counted on worker threads and polled by the test thread, hence atomic.
    std::atomic<int> detectCalls{0};
    bool holdFirstDetection = false;
    // Starts without permits, so the held detection sleeps until a release.
    QSemaphore firstDetectionGate;
    // What the scripted probe answers. It is independent of whether the rig's coordinator listens,
    // which lets the bridge test vary the two separately.
    std::atomic<bool> probeConnects{true};
    std::unique_ptr<AgentIntegrationController> controller;
    std::vector<AgentIntegrationOperation> operations;
    QStringList messages;
};

// One request for two agents ends in two different healths: Claude Code is ready for its first run
// at once, while Codex waits until its hooks are confirmed as trusted.
TEST_F(AgentIntegrationControllerTest, AuthorizingInstallsTheHooksAndSwitchesMonitoringOn)
{
    refreshAndWait();
    EXPECT_EQ(controller->detectedAgentProviders(), (QList<Provider>{Provider::ClaudeCode, Provider::Codex}));
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::ClaudeCode), Health::PendingAuthorization);
    // Neither Cursor nor its file was found.
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::Cursor), Health::NotInstalled);
    EXPECT_FALSE(controller->hasInstalledAgentProvider());
    // These three flags are first set to the opposite of what the authorization leaves, so the
    // checks below prove a reset and not a default. Clearing the recorded operations drops the
    // detecting and idle of the first refresh, which makes operations[0] the start of the
    // installation.
    rig.settings->updateAgentOnboardingSkipped(true);
    rig.settings->updateCodexHooksTrustConfirmed(true);
    rig.settings->updateAgentConnectionVerified(AgentProvider::ClaudeCode, true);
    operations.clear();

    EXPECT_TRUE(
        test::awaitTask(controller->authorizeAgentMonitoring({Provider::ClaudeCode, Provider::Codex})));
    ASSERT_GE(operations.size(), 2u);
    EXPECT_EQ(operations[0], AgentIntegrationOperation::installing({Provider::ClaudeCode, Provider::Codex}));
    // The messages were not cleared above, so this also shows that the plain refresh published
    // none. value(0) gives an empty string when nothing was recorded, where an index would be out
    // of range.
    EXPECT_EQ(messages.value(0), QStringLiteral("installing")) << "observers see the start before the work";
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("codex_trust_required"));
    const AppSettings& settings = rig.settings->settings();
    EXPECT_TRUE(settings.agentMonitoringEnabled);
    EXPECT_TRUE(settings.claudeCodeMonitoringEnabled);
    EXPECT_TRUE(settings.codexMonitoringEnabled);
    EXPECT_FALSE(settings.codexHooksTrustConfirmed);
    EXPECT_FALSE(settings.agentOnboardingSkipped);
    EXPECT_FALSE(rig.settings->isAgentConnectionVerified(AgentProvider::ClaudeCode));
    EXPECT_TRUE(rig.coordinator->isListening());
    EXPECT_TRUE(installer().hasInstalledHook(Provider::Codex));
    EXPECT_TRUE(log.contains(QStringLiteral("event=agent_hooks_installed metadata_keys=provider_count")));

    // While an operation installs a provider its health reads Installing, so the resulting healths
    // are compared once the controller is idle.
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::ClaudeCode), Health::ReadyForFirstRun);
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::Codex), Health::WaitingCodexTrust);
    // Cursor, not installed, keeps its own setting (its switch shows it, dimmed).
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::Cursor), Health::NotInstalled);
    EXPECT_TRUE(settings.cursorMonitoringEnabled);
    controller->confirmCodexHooksTrusted();
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("codex_trusted_waiting_event"));
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::Codex), Health::ReadyForFirstRun);
    rig.coordinator->stop(false, rig.clock.now());
}

// Codex passes through WaitingCodexTrust, ReadyForFirstRun and Connected. The user's confirmation
// gives the first step and an event after it the second; neither replaces the other.
TEST_F(AgentIntegrationControllerTest, OnlyTheUsersWordEndsTheWaitForCodexTrustAndInstallingAgainKeepsIt)
{
    refreshAndWait();
    ASSERT_TRUE(test::awaitTask(controller->authorizeAgentMonitoring({Provider::Codex})));
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::Codex), Health::WaitingCodexTrust);

    // Codex asks for trust hook by hook: an event from one of them leaves the others pending.
    rig.coordinator->handle(rig.envelope(AgentProvider::Codex, AgentHookEvent::Started, 1, 1));
    EXPECT_TRUE(rig.settings->isAgentConnectionVerified(AgentProvider::Codex));
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::Codex), Health::WaitingCodexTrust);
    controller->confirmCodexHooksTrusted();
    // ReadyForFirstRun and not Connected, although the Started event had already marked the
    // connection as verified. An event that arrives after the confirmation is needed, and the
    // Completed one of the same turn supplies it below.
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::Codex), Health::ReadyForFirstRun);
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    rig.coordinator->handle(rig.envelope(AgentProvider::Codex, AgentHookEvent::Completed, 1, 1));
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::Codex), Health::Connected);

    // Installing again finds the same entries in place: nothing to trust anew.
    ASSERT_TRUE(test::awaitTask(controller->authorizeAgentMonitoring({Provider::Codex})));
    // For new entries the same call ends in codex_trust_required. Here it ends in installed, so
    // the confirmation given before still counts and the health returns to Connected without
    // another one.
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("installed"));
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::Codex), Health::Connected);

    // Removed, and Codex itself gone: the file left behind without the hook asks for a repair,
    // which gives the hook back.
    test::awaitTask(controller->uninstallAgentMonitoring({Provider::Codex}));
    // Made from an absent agent, so no executable is found, but a valid configuration file is.
    // That file is what turns the health from NotInstalled into NeedsRepair and lets the
    // authorization go through for an agent whose program is gone.
    Detection leftOver = absent(Provider::Codex);
    leftOver.configurationPresent = true;
    leftOver.configurationStatus = AgentProviderDetector::ConfigurationStatus::Valid;
    // The list now has a single run, so the capped index gives it to the next detection, however
    // many have run before.
    detectionRuns = {{leftOver}};
    refreshAndWait();
    // The removal takes out the entries but leaves the file with an empty hooks object, so there
    // is still a file for the detection to report.
    EXPECT_EQ(test::readObject(installer().configurationPath(Provider::Codex)),
              (QJsonObject{{"hooks", QJsonObject{}}}));
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::Codex), Health::NeedsRepair);
    ASSERT_TRUE(test::awaitTask(controller->authorizeAgentMonitoring({Provider::Codex})));
    EXPECT_TRUE(installer().hasInstalledHook(Provider::Codex));
    rig.coordinator->stop(false, rig.clock.now());
}

TEST_F(AgentIntegrationControllerTest, OnlyAnIdleControllerAndAnEligibleProviderInstall)
{
    detectionRuns = {{found(Provider::ClaudeCode, AgentProviderDetector::Compatibility::NeedsUpgrade)}};
    // No wait here: the operation is already detecting when the call returns. The next two calls
    // are refused for that reason, not for their own: Cursor is eligible and gets installed
    // further down, and a bridge test that ran to its end would have left a message.
    controller->refreshAgentIntegrationStatus();
    EXPECT_EQ(controller->agentIntegrationOperation(), AgentIntegrationOperation::detecting());
    EXPECT_FALSE(test::awaitTask(controller->authorizeAgentMonitoring({Provider::Cursor})));
    EXPECT_FALSE(test::awaitTask(controller->testAgentBridge()));
    EXPECT_EQ(controller->agentIntegrationMessage(), std::nullopt) << "refused calls change nothing";
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));

    // Now the controller is idle and the refusal comes from the provider. Unlike the busy case it
    // leaves a message, and it happens before the helper is copied.
    EXPECT_FALSE(test::awaitTask(controller->authorizeAgentMonitoring({Provider::ClaudeCode})));
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("upgrade_required"));
    EXPECT_TRUE(controller->agentIntegrationOperation().isIdle());
    EXPECT_FALSE(QFileInfo::exists(installer().installedHelperPath()));

    // Cursor has no snapshot and is eligible; while it installs its health says so.
    std::optional<Health> during;
    // Keeps the first health seen. The first change after the call is the start of the
    // installation, and the check for an empty value stops the later changes from overwriting it.
    QObject::connect(controller.get(), &EnvironmentAgentOperations::agentIntegrationOperationChanged, [&] {
        if (!during) {
            during = controller->agentIntegrationHealth(Provider::Cursor);
        }
    });
    // A mixed request leaves out the agent that needs an upgrade, installs the other and answers
    // true, whereas the request for Claude Code alone answered false.
    EXPECT_TRUE(
        test::awaitTask(controller->authorizeAgentMonitoring({Provider::ClaudeCode, Provider::Cursor})));
    EXPECT_EQ(during, Health::Installing);
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("installed"));
    EXPECT_TRUE(installer().hasInstalledHook(Provider::Cursor));
    EXPECT_FALSE(installer().hasInstalledHook(Provider::ClaudeCode));
    rig.coordinator->stop(false, rig.clock.now());
}

// With the helper's source gone there is nothing to install. The verified mark is set beforehand
// because a successful authorization clears it; that it survives shows the settings are left alone
// when nothing went in.
TEST_F(AgentIntegrationControllerTest, AFailedInstallationChangesNoSetting)
{
    refreshAndWait();
    rig.settings->updateAgentConnectionVerified(AgentProvider::ClaudeCode, true);
    QFile::remove(helperSource());
    EXPECT_FALSE(test::awaitTask(controller->authorizeAgentMonitoring({Provider::ClaudeCode})));
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("install_failed"));
    EXPECT_TRUE(controller->agentIntegrationOperation().isIdle());
    EXPECT_FALSE(rig.settings->settings().agentMonitoringEnabled);
    EXPECT_TRUE(rig.settings->isAgentConnectionVerified(AgentProvider::ClaudeCode));
    EXPECT_TRUE(log.contains(QStringLiteral("event=agent_hooks_install_failed metadata_keys=error_type")));
}

// The removal goes in two steps. After Codex one hook is left, so monitoring and the listener go
// on; after Claude Code none is left, so both stop and the helper file goes too. What counts is a
// hook in place: Cursor's own switch, which the same authorization leaves on in the first test,
// does not keep monitoring running.
TEST_F(AgentIntegrationControllerTest, UninstallingTheLastEnabledProviderSwitchesMonitoringOff)
{
    refreshAndWait();
    ASSERT_TRUE(
        test::awaitTask(controller->authorizeAgentMonitoring({Provider::ClaudeCode, Provider::Codex})));
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));

    test::awaitTask(controller->uninstallAgentMonitoring({Provider::Codex}));
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("uninstalled"));
    EXPECT_TRUE(rig.settings->settings().agentMonitoringEnabled) << "Claude Code is still on";
    EXPECT_FALSE(rig.settings->settings().codexMonitoringEnabled);
    EXPECT_TRUE(rig.coordinator->isListening());
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));

    // A running Claude Code turn ends as lost when its provider goes.
    rig.coordinator->handle(rig.envelope(AgentProvider::ClaudeCode, AgentHookEvent::Started, 1, 1));
    test::awaitTask(controller->uninstallAgentMonitoring({Provider::ClaudeCode}));
    EXPECT_FALSE(rig.settings->settings().agentMonitoringEnabled);
    EXPECT_TRUE(rig.settings->settings().agentOnboardingSkipped);
    EXPECT_FALSE(rig.coordinator->isListening());
    EXPECT_EQ(rig.runStore->runs().first().outcome, AgentRunOutcome::Lost);
    EXPECT_FALSE(QFileInfo::exists(installer().installedHelperPath()));
    EXPECT_TRUE(log.contains(QStringLiteral("event=agent_hooks_uninstalled metadata_keys=provider_count")));
}

TEST_F(AgentIntegrationControllerTest, MonitoringSwitchesOnOnlyWithAnInstalledHook)
{
    // No hook is on disk and no detection has run, so the switch stays off and the message asks
    // for an authorization. The wait that follows lets the controller settle before a hook appears
    // on disk.
    controller->updateAgentMonitoringEnabled(true);
    EXPECT_FALSE(rig.settings->settings().agentMonitoringEnabled);
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("authorization_required"));
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));

    // A hook installed behind the controller's back counts once a detection has read it.
    installer().install({Provider::Cursor});
    refreshAndWait();
    controller->updateAgentMonitoringEnabled(true);
    EXPECT_TRUE(rig.settings->settings().agentMonitoringEnabled);
    EXPECT_TRUE(rig.coordinator->isListening());
    // A provider's switch and monitoring as a whole are separate settings. The listener is checked
    // after the second is switched off.
    controller->updateAgentProviderMonitoring(Provider::Cursor, false);
    EXPECT_FALSE(rig.settings->settings().cursorMonitoringEnabled);
    controller->updateAgentMonitoringEnabled(false);
    EXPECT_FALSE(rig.coordinator->isListening());
    controller->skipAgentOnboarding();
    EXPECT_TRUE(rig.settings->settings().agentOnboardingSkipped);
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
}

TEST_F(AgentIntegrationControllerTest, OnlyTheNewestDetectionIsPublished)
{
    // Has to be set before the first refresh, since the worker looks at it as soon as it starts.
    // The two runs differ so that the published agent tells which detection won: Cursor would be
    // the held one, Codex the newer.
    holdFirstDetection = true;
    detectionRuns = {{found(Provider::Cursor)}, {found(Provider::Codex)}};
    controller->refreshAgentIntegrationStatus();
    ASSERT_TRUE(test::waitUntil([this] { return detectCalls == 1; })) << "the first detection is held";
    controller->refreshAgentIntegrationStatus();
    // The idle state comes from the second detection while the first still sleeps at the gate, so
    // a detection that was overtaken does not keep the controller busy.
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    EXPECT_EQ(controller->detectedAgentProviders(), QList<Provider>{Provider::Codex});
    firstDetectionGate.release();
    ASSERT_TRUE(test::waitUntil([this] { return detectCalls == 2; }));
    // The first result, arriving late, is dropped.
    QThreadPool::globalInstance()->waitForDone();
    // The end of the worker is not enough: a result handed to this thread is delivered by its
    // event loop. Without processing the pending events, the next check could pass before the late
    // result had arrived.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->detectedAgentProviders(), QList<Provider>{Provider::Codex});
    // The second refresh found the operation at detecting and announced no new start, and the
    // dropped result brought no second idle. The generation below counts both refreshes, so it
    // stands at 2.
    EXPECT_EQ(operations.size(), 2u) << "detecting once, idle once";
    EXPECT_EQ(controller->detectionGeneration(), 2);
}

// A pass needs both halves. Probe true and no listener fails, probe true with the listener passes,
// and probe false with the listener fails again.
TEST_F(AgentIntegrationControllerTest, TheBridgeTestNeedsTheMonitorListening)
{
    probeConnects = true;
    EXPECT_FALSE(test::awaitTask(controller->testAgentBridge())) << "another process may serve the socket";
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("bridge_test_failed"));
    EXPECT_EQ(messages.value(0), QStringLiteral("bridge_testing"));
    rig.enableMonitoring();
    rig.coordinator->start();
    EXPECT_TRUE(test::awaitTask(controller->testAgentBridge()));
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("bridge_test_passed"));
    probeConnects = false;
    EXPECT_FALSE(test::awaitTask(controller->testAgentBridge()));
    EXPECT_TRUE(controller->agentIntegrationOperation().isIdle());
    EXPECT_TRUE(log.contains(QStringLiteral("event=agent_bridge_tested metadata_keys=connected")));
    rig.coordinator->stop(false, rig.clock.now());
}

// The guide installs several agents at once; when a later file fails, the agents whose hooks
// went in run now and show as they are, not as paused.
TEST_F(AgentIntegrationControllerTest, APartialInstallationShowsEachAgentAsItIs)
{
    // The fault hits the temporary file through which Codex's hooks.json is written; Claude Code's
    // file has another name and goes in. The failure reaches the user as a full disk, with the
    // path of the real file and not of the temporary one.
    build(test::failingFor(QStringLiteral(".hooks.json-tmp-")));
    refreshAndWait();
    // False although one of the two agents was installed: the answer covers the whole request. The
    // settings follow what is on disk instead, so monitoring is on and listening for Claude Code,
    // while Codex still waits for its authorization.
    EXPECT_FALSE(
        test::awaitTask(controller->authorizeAgentMonitoring({Provider::ClaudeCode, Provider::Codex})));
    const QString codex = installer().configurationPath(Provider::Codex);
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("install_failed"));
    EXPECT_EQ(controller->agentIntegrationProblem(),
              (AgentHookProblem{AgentHookProblem::Reason::DiskFull, codex, {}}));
    EXPECT_TRUE(installer().hasInstalledHook(Provider::ClaudeCode));
    EXPECT_FALSE(installer().hasInstalledHook(Provider::Codex));
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::ClaudeCode), Health::ReadyForFirstRun);
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::Codex), Health::PendingAuthorization);
    const AppSettings& settings = rig.settings->settings();
    EXPECT_TRUE(settings.agentMonitoringEnabled);
    EXPECT_TRUE(settings.claudeCodeMonitoringEnabled);
    EXPECT_TRUE(rig.coordinator->isListening());
    EXPECT_TRUE(log.contains(QStringLiteral("event=agent_hooks_install_failed metadata_keys=error_type")));

    // A removal that fails part-way switches off what it did take out.
    build(FileManager::system());
    // Works without the fault, so that both hooks are in place before the removal; the next build
    // brings the fault back.
    ASSERT_TRUE(test::awaitTask(controller->authorizeAgentMonitoring({Provider::Codex})));
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    build(test::failingFor(QStringLiteral(".hooks.json-tmp-")));
    refreshAndWait();
    // Taking out Codex's entries writes the same file again, so the fault that stopped its
    // installation also stops its removal. Claude Code's switch goes off with its hook, and
    // Codex's stays on with the hook that remains.
    test::awaitTask(controller->uninstallAgentMonitoring({Provider::ClaudeCode, Provider::Codex}));
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("uninstall_failed"));
    EXPECT_FALSE(installer().hasInstalledHook(Provider::ClaudeCode));
    EXPECT_TRUE(installer().hasInstalledHook(Provider::Codex));
    EXPECT_FALSE(rig.settings->settings().claudeCodeMonitoringEnabled);
    EXPECT_TRUE(rig.settings->settings().codexMonitoringEnabled);
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    rig.coordinator->stop(false, rig.clock.now());
}

// A failed installation or removal publishes the reason and the file with its message, and
// an agent's row can tell beforehand what would stop its installation.
TEST_F(AgentIntegrationControllerTest, AFailedOperationSaysWhy)
{
    using Reason = AgentHookProblem::Reason;
    const QString codex = installer().configurationPath(Provider::Codex);
    struct Case {
        const char* name;
        QByteArray contents;
        mode_t mode;
        std::shared_ptr<const FileManager> files;
        Reason reason;
    };
    // Permissions and contents come from the file on disk; the foreign owner and the full disk
    // come from the file manager, so the test needs neither a second user nor a filled disk.
    const Case cases[] = {
        {"read-only", "{}", 0444, FileManager::system(), Reason::ReadOnly},
        {"another user's", "{}", 0644, test::asAnotherUser(), Reason::NotOwned},
        {"not valid JSON", "{\"hooks\": ", 0644, FileManager::system(), Reason::NotValidJson},
        {"a full disk", "{}", 0644, test::failingFor(QStringLiteral(".hooks.json-tmp-")), Reason::DiskFull},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The file of the case before may be read-only and could not be opened for writing.
        // Deleting it asks for rights on the folder, not on the file.
        QFile::remove(codex);
        test::writeFile(codex, testCase.contents, testCase.mode);
        // A new controller for each case, so the problem compared below comes from this case and
        // not from the one before.
        build(testCase.files);
        EXPECT_FALSE(test::awaitTask(controller->authorizeAgentMonitoring({Provider::Codex})));
        EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("install_failed"));
        EXPECT_EQ(controller->agentIntegrationProblem(), (AgentHookProblem{testCase.reason, codex, {}}));
        // A refused or failed installation leaves the user's file byte for byte as it was, even
        // when it holds broken JSON.
        EXPECT_EQ(test::readBytes(codex), testCase.contents);
        // A full disk shows itself only when something is written, so it cannot be told
        // beforehand. The other three follow from the file's status or contents.
        if (testCase.reason != Reason::DiskFull) {
            EXPECT_EQ(controller->agentInstallationProblem(Provider::Codex),
                      (AgentHookProblem{testCase.reason, codex, {}}));
        }
        // The problem belongs to one agent's file and does not spill over to another agent's row.
        EXPECT_EQ(controller->agentInstallationProblem(Provider::ClaudeCode), std::nullopt);
    }

    // Removal: installed while writable, then protected.
    build(FileManager::system());
    test::writeFile(codex, "{}", 0644);
    ASSERT_TRUE(test::awaitTask(controller->authorizeAgentMonitoring({Provider::Codex})));
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    ::chmod(QFile::encodeName(codex).constData(), 0444);
    test::awaitTask(controller->uninstallAgentMonitoring({Provider::Codex}));
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("uninstall_failed"));
    EXPECT_EQ(controller->agentIntegrationProblem(), (AgentHookProblem{Reason::ReadOnly, codex, {}}));
    EXPECT_TRUE(installer().hasInstalledHook(Provider::Codex));
    EXPECT_TRUE(rig.settings->settings().codexMonitoringEnabled) << "nothing was removed";

    // A removal that keeps the helper for an entry the user changed says so.
    ::chmod(QFile::encodeName(codex).constData(), 0644);
    QJsonObject root = test::readObject(codex);
    // JSON objects are values, so this is a copy that has to be inserted into root again after the
    // change. The added matcher makes the entry differ from the one the installer owns, although
    // it still names the helper.
    QJsonObject hooks = root.value("hooks").toObject();
    QJsonObject changed = installer().ownedEntry(Provider::Codex);
    changed.insert("matcher", "*");
    hooks.insert("Stop", QJsonArray{changed});
    root.insert("hooks", hooks);
    test::writeFile(codex, QJsonDocument(root).toJson(), 0644);
    test::awaitTask(controller->uninstallAgentMonitoring({Provider::Codex}));
    // Counts as a success with a remark: the message says uninstalled while the problem names the
    // file with the kept entry. The helper stays because that entry would still call it, whereas a
    // removal that leaves no entry deletes it.
    EXPECT_EQ(controller->agentIntegrationMessage(), QStringLiteral("uninstalled"));
    EXPECT_EQ(controller->agentIntegrationProblem(), (AgentHookProblem{Reason::EditedEntryKept, codex, {}}));
    EXPECT_TRUE(QFileInfo::exists(installer().installedHelperPath()));
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    rig.coordinator->stop(false, rig.clock.now());
}

// The real file system, recording on which thread each agent configuration file was read
// or looked at.
class ThreadRecordingFileManager final : public FileManager {
public:
    // Has to be the same home as the installer's, since configuration files are recognized by this
    // prefix.
    explicit ThreadRecordingFileManager(QString home) : home_(std::move(home)) {}

    // The comma operator records the path first and then returns the real answer; the value of the
    // left side is dropped.
    bool fileExists(const QString& path) const override { return seen(path), real_.fileExists(path); }
    bool isExecutableFile(const QString& path) const override { return real_.isExecutableFile(path); }
    std::optional<QByteArray> readFile(const QString& path, qint64 maximumBytes) const override
    {
        seen(path);
        if (isConfiguration(path)) {
            // Counted before the real read, so an attempt counts even when it gives no contents.
            ++reads;
        }
        return real_.readFile(path, maximumBytes);
    }
    std::optional<FileStatus> status(const QString& path) const override
    {
        return seen(path), real_.status(path);
    }
    uid_t userId() const override { return real_.userId(); }
    WriteTarget writeTarget(const QString& path) const override
    {
        return seen(path), real_.writeTarget(path);
    }
    QStringList entryNames(const QString& directory) const override { return real_.entryNames(directory); }
    void createDirectories(const QString& path) const override { real_.createDirectories(path); }
    // Creating, renaming and removing pass through unrecorded, so onGuiThread speaks for looking,
    // reading and overwriting. The default for the group is repeated because a default argument is
    // taken from the static type through which the function is called.
    void createNewFile(const QString& path, const QByteArray& contents, mode_t mode,
                       std::optional<gid_t> group = std::nullopt) const override
    {
        real_.createNewFile(path, contents, mode, group);
    }
    void overwriteFile(const QString& path, const QByteArray& contents) const override
    {
        seen(path);
        real_.overwriteFile(path, contents);
    }
    void rename(const QString& from, const QString& to) const override { real_.rename(from, to); }
    void removeFile(const QString& path) const override { real_.removeFile(path); }

    // Calls about an agent's configuration file made on the GUI thread.
    mutable std::atomic<int> onGuiThread{0};
    // Times an agent's configuration file was read.
    mutable std::atomic<int> reads{0};

private:
    // A plain prefix test: below a home of /h it matches /h/.claude/settings.json as well as a
    // neighbour such as /h/.claude.json.
    bool isConfiguration(const QString& path) const
    {
        return path.startsWith(home_ + QStringLiteral("/.claude")) ||
               path.startsWith(home_ + QStringLiteral("/.codex")) ||
               path.startsWith(home_ + QStringLiteral("/.cursor"));
    }
    // The application object lives on the GUI thread, so its thread is the one to compare with.
    // Workers call this as well, which is why the counter is atomic, and mutable because the
    // interface is const.
    void seen(const QString& path) const
    {
        if (isConfiguration(path) && QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++onGuiThread;
        }
    }

    QString home_;
    PosixFileManager real_;
};

// A large settings file is read and parsed on worker threads only, and again only when it
// changed; the agents' rows answer from what was read there.
TEST_F(AgentIntegrationControllerTest, TheAgentsFilesAreReadOffTheGuiThreadAndOnlyWhenChanged)
{
    // Kept here as well as in the controller, so the counters can be read while the controller
    // works with the same object. The scripted detection touches no file, so what is counted comes
    // from the installer.
    const auto files = std::make_shared<ThreadRecordingFileManager>(home().path());
    build(files);
    const QString claude = installer().configurationPath(Provider::ClaudeCode);
    const QString codex = installer().configurationPath(Provider::Codex);
    // A valid file of some megabytes, as an agent that keeps a long history in its settings
    // writes one.
    const QByteArray padding(4 * 1024 * 1024, 'x');
    test::writeFile(claude, R"({"history": ")" + padding + R"(", "model": "opus"})", 0600);
    // A minute in the past, so the modification time does not look recent. A failed ASSERT in the
    // lambda leaves only the lambda.
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    const auto settle = [&settled](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(settled, QFileDevice::FileModificationTime));
    };
    settle(claude);
    // What is read of a file changed in the last two seconds is not kept (its times may not
    // have moved yet with its next change): wait until this one has settled.
    const qint64 changed = QFileInfo(claude).metadataChangeTime().toMSecsSinceEpoch();
    // The time of the last status change cannot be set by hand; settling the file even moved it to
    // now. So the test waits it out: with a change at 10,000 ms the condition first holds at
    // 12,101 ms, past the two seconds.
    ASSERT_TRUE(test::waitUntil([changed] { return QDateTime::currentMSecsSinceEpoch() - changed > 2100; }));
    // Another one stands where Codex's file belongs, but is too large to read.
    test::writeFile(codex, "{}");
    // Growing the file by its length gives 20 MiB, or 20,971,520 bytes, without writing them. The
    // contents do not matter, since the size alone decides.
    ASSERT_TRUE(QFile::resize(codex, 20LL * 1024 * 1024));

    // Asks on the GUI thread, as an agent's row would. The answers are dropped because the
    // counters are what matters here.
    const auto askAsTheRowsDo = [this] {
        for (const Provider provider : AgentHookInstaller::kAllProviders) {
            controller->agentIntegrationHealth(provider);
            controller->hasInstalledHook(provider);
            controller->agentInstallationProblem(provider);
        }
        controller->hasInstalledAgentProvider();
    };
    refreshAndWait();
    askAsTheRowsDo();
    EXPECT_EQ(controller->agentInstallationProblem(Provider::Codex),
              (AgentHookProblem{AgentHookProblem::Reason::TooLarge, codex, {}}));
    EXPECT_EQ(controller->agentInstallationProblem(Provider::ClaudeCode), std::nullopt);
    // Taken after the rows have asked, so a read caused by their questions would be included. The
    // check for at least one read keeps the later comparison from passing merely because nothing
    // was counted.
    const int readsAfterFirstDetection = files->reads;
    EXPECT_GE(readsAfterFirstDetection, 1);
    refreshAndWait();
    refreshAndWait();
    askAsTheRowsDo();
    // Two more detections and another round of questions add no read, neither for the large valid
    // file nor for the one that is too large.
    EXPECT_EQ(files->reads, readsAfterFirstDetection) << "an unchanged file is not read again";

    ASSERT_TRUE(test::awaitTask(controller->authorizeAgentMonitoring({Provider::ClaudeCode})));
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    EXPECT_TRUE(controller->hasInstalledHook(Provider::ClaudeCode));
    EXPECT_EQ(controller->agentIntegrationHealth(Provider::ClaudeCode), Health::ReadyForFirstRun);
    // The expected beginning stops before the closing brace: the hooks are added after the
    // existing keys, and the megabytes before them stay as they were.
    EXPECT_TRUE(test::readBytes(claude).startsWith(R"({"history": ")" + padding + R"(", "model": "opus")"));
    askAsTheRowsDo();
    test::awaitTask(controller->uninstallAgentMonitoring({Provider::ClaudeCode}));
    ASSERT_TRUE(test::waitUntil([this] { return controller->agentIntegrationOperation().isIdle(); }));
    askAsTheRowsDo();
    EXPECT_FALSE(controller->hasInstalledHook(Provider::ClaudeCode));
    // Covers the whole test, with detection, installation, removal and the rows' questions. The
    // test's own looks at the disk go through other file access and are not counted.
    EXPECT_EQ(files->onGuiThread, 0);
    rig.coordinator->stop(false, rig.clock.now());
}

} // namespace
} // namespace vellomark
