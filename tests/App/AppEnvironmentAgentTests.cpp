/*
 * Boots a whole application environment on fakes inside an isolated home and checks that agent
 * hook events travel end to end. An envelope handed to the coordinator becomes a run and a task,
 * then a reminder that the fake panel records. The tests call the callbacks stored with that
 * record, as a click on the flight would. Time moves only when a test advances the fake clock,
 * while agent detection is real asynchronous work that has to be waited for.
 */
#include "App/AppEnvironment.h"
#include "App/FakeAppDependencies.h"
#include "Core/NotificationHub.h"
#include "FlightReminders/FlightReminderTestSupport.h"
#include "Platform/AppPaths.h"
#include "support/FakeDisplayMirroringSource.h"
#include "support/FakeFrontmostApplicationSource.h"
#include "support/FakeRunningApplicationSource.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

// The composition root's agent monitoring: envelopes through the coordinator, the batched
// flight through the application's presenter, its action through the activator, and the
// quit path ending the runs.
class AppEnvironmentAgentTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override
    {
        AppEnvironment::Dependencies dependencies = fakes.make();
        dependencies.makeFlightReminderPanel = [record = panel] {
            return std::make_unique<test::FakeFlightReminderPanel>(record);
        };
        dependencies.frontmostApplication = std::make_shared<FakeFrontmostApplicationSource>();
        dependencies.displayMirroring = std::make_shared<FakeDisplayMirroringSource>();
        auto applications = std::make_unique<FakeRunningApplicationSource>();
        // The raw pointer is taken before the move, because the environment owns the source
        // afterwards. It may be used only while the environment lives.
        runningApplications = applications.get();
        dependencies.runningApplications = std::move(applications);
        environment = AppEnvironment::bootstrap(std::move(dependencies));
    }

    AgentHookEnvelopeV1 envelope(AgentHookEvent event) const
    {
        AgentHookEnvelopeV1 made;
        made.provider = AgentProvider::ClaudeCode;
        made.event = event;
        // A fixed input gives the same hash in each envelope, so Started and Completed land on one
        // run instead of two.
        made.sessionHash =
            QString::fromLatin1(QCryptographicHash::hash("session", QCryptographicHash::Sha256).toHex());
        made.title = QStringLiteral("Fix the login bug");
        made.occurredAt = fakes.clock.now();
        return made;
    }

    test::FakeAppDependencies fakes;
    std::shared_ptr<test::PanelRecord> panel = std::make_shared<test::PanelRecord>();
    FakeRunningApplicationSource* runningApplications = nullptr;
    test::MemoryLogSink log;
    // Declared last and therefore destroyed first, while the fakes and the log it works with still
    // exist.
    std::unique_ptr<AppEnvironment> environment;
};

TEST_F(AppEnvironmentAgentTest, AFinishedTurnFliesAndItsActionBringsTheTerminalForward)
{
    AgentMonitorCoordinator& coordinator = environment->agentMonitorCoordinator();
    EXPECT_FALSE(coordinator.isListening()) << "monitoring is off by default";
    // Monitoring has to be on before the first envelope, since it is off by default.
    environment->settingsStore().updateAgentMonitoringEnabled(true);
    coordinator.handle(envelope(AgentHookEvent::Started));
    coordinator.handle(envelope(AgentHookEvent::Completed));
    // Asserted rather than expected, because first() must not be called on an empty list.
    ASSERT_EQ(environment->agentRunStore().runs().size(), 1);
    const AgentRun run = environment->agentRunStore().runs().first();
    EXPECT_EQ(run.outcome, AgentRunOutcome::Completed);

    // Reminders are batched against the fake clock, so the flight is recorded only after time is
    // moved on.
    fakes.clock.advance(2s);
    ASSERT_EQ(panel->shows.size(), 1u);
    const auto& flight = panel->shows.front();
    EXPECT_EQ(flight.task.title, QStringLiteral("Fix the login bug"));
    EXPECT_EQ(flight.bannerStyle, FlightReminderBannerStyle::AgentSuccess);
    EXPECT_EQ(environment->agentRunStore().runs().first().reminderState, AgentRunReminderState::Delivered);

    // One running terminal, number 7, gives the activator something to match the run's
    // provider-side program with.
    runningApplications->setApplications(
        {{7, QStringLiteral("gnome-terminal-server"), QStringLiteral("Gnome-terminal"), std::nullopt}});
    flight.actions.complete(flight.task.id);
    EXPECT_EQ(runningApplications->activated(), QList<quint32>{7});

    // Nothing to bring forward: the agent tasks open instead.
    runningApplications->setApplications({});
    QStringList posted;
    QObject::connect(&NotificationHub::defaultHub(), &NotificationHub::posted, environment.get(),
                     [&](const QString& name, const QVariant&) { posted.append(name); });
    flight.actions.complete(flight.task.id);
    // The request is posted first and the opening follows after the main window's 80 ms delay; one
    // second covers both.
    fakes.clock.advance(1s);
    EXPECT_TRUE(posted.contains(NotificationName::requestOpenAgentTasks));
    EXPECT_TRUE(posted.contains(NotificationName::openAgentTasks));
}

TEST_F(AppEnvironmentAgentTest, TheQuitPathEndsRunningRunsAsLost)
{
    environment->settingsStore().updateAgentMonitoringEnabled(true);
    environment->agentMonitorCoordinator().handle(envelope(AgentHookEvent::Started));
    // The runs are ended while the notification is being posted: the checks below need neither a
    // clock step nor an event loop round.
    NotificationHub::defaultHub().post(NotificationName::applicationTerminationRequested);
    const AgentRun run = environment->agentRunStore().runs().first();
    EXPECT_EQ(run.outcome, AgentRunOutcome::Lost);
    // The agent's task is read with last() because a new installation already holds the sample
    // tasks in front of it.
    EXPECT_EQ(environment->taskStore().tasks().last().status, TodoTaskStatus::Done);
    // The lost run is still queued, but with no processing planned, so no flight sets out during
    // the quit.
    EXPECT_EQ(environment->agentReminderQueue().items().size(), 1);
    EXPECT_FALSE(environment->agentReminderQueue().hasScheduledProcessing());
}

TEST_F(AppEnvironmentAgentTest, StartUpDetectsTheAgentsButInstallsNothing)
{
    EnvironmentAgentOperations& operations = environment->agentOperations();
    EXPECT_EQ(environment->agentDetectionGeneration(), 1);
    // Detection finishes through the event loop. Reading the providers earlier could see an empty
    // list merely because the search was still going on.
    ASSERT_TRUE(test::waitUntil([&] { return operations.agentIntegrationOperation().isIdle(); }));
    EXPECT_TRUE(operations.detectedAgentProviders().isEmpty());
    const AgentHookInstaller& installer = environment->agentHookInstaller();
    EXPECT_EQ(installer.installedHelperPath(),
              home().dataHome() + QStringLiteral("/Vellomark/AgentIntegration/bin/VellomarkAgentHook"));
    EXPECT_EQ(installer.helperSourcePath(), AppPaths::bundledHookHelperPath());
    // The installer knows its target path from the start, so only the missing file proves that
    // nothing was installed.
    EXPECT_FALSE(QFileInfo::exists(installer.installedHelperPath()));
    EXPECT_FALSE(QFileInfo::exists(home().path() + QStringLiteral("/.claude")));
    EXPECT_FALSE(operations.hasInstalledAgentProvider());
}

} // namespace
} // namespace vellomark
