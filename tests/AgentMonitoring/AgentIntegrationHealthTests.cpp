/*
 * Checks how the state of an agent's integration is reduced to one health value, and which
 * onboarding steps a first launch shows. The resolver tests start from a context in which nothing
 * is wrong, change a few fields on a copy, and compare the resolved health with the expected one.
 * Rows that break two things at once fix the order of the rules. The remaining tests cover
 * equality of operations, conversion between enum values and their raw forms, and the list of
 * steps. The tests share no state, so they can run in any order.
 */
#include "AgentMonitoring/Core/AgentIntegrationHealthResolver.h"
#include "AgentMonitoring/Core/AgentOnboardingPresentationPolicy.h"

#include "support/JsonTestSupport.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using Provider = AgentHookInstaller::Provider;
using Health = AgentIntegrationHealth;
using Context = AgentIntegrationHealthResolver::Context;
using Status = AgentProviderDetector::ConfigurationStatus;
using Compatibility = AgentProviderDetector::Compatibility;

// Hook installed, monitoring on for all and for the provider, the socket listening.
Context readyContext(Provider provider)
{
    // The verified event, the Codex trust flag and the operation keep their defaults. The table
    // relies on this: an untouched Claude Code context must resolve to ReadyForFirstRun, and an
    // untouched Codex one to WaitingCodexTrust.
    Context context;
    context.provider = provider;
    context.configurationStatus = Status::Valid;
    context.compatibility = Compatibility::Supported;
    context.hookInstalled = true;
    context.executablePresent = true;
    context.configurationPresent = true;
    context.agentMonitoringEnabled = true;
    context.providerMonitoringEnabled = true;
    context.listenerIsAvailable = true;
    return context;
}

// Takes the context by value and hands the change a reference to that copy, so one base context
// can serve many rows without a row affecting the next.
template <typename Change> Context with(Context context, Change change)
{
    change(context);
    return context;
}

TEST(AgentIntegrationHealthResolverTest, TheFirstRuleThatAppliesDecides)
{
    const Context claude = readyContext(Provider::ClaudeCode);
    const Context codex = readyContext(Provider::Codex);
    const Context absent = with(claude, [](Context& c) {
        // Monitoring stays on and the listener available, so rows built on this base get their
        // result from the missing pieces alone. Setting just executablePresent again, for example,
        // gives PendingAuthorization.
        c.hookInstalled = c.executablePresent = c.configurationPresent = false;
        c.configurationStatus = Status::Missing;
    });
    struct Case {
        const char* name;
        Context context;
        Health expected;
    };
    // Order matters between rules, not between rows. With monitoring off and no listener, Paused
    // is expected, while no listener alone gives NeedsRepair, so the pause is decided first.
    const Case cases[] = {
        {"ready without an event", claude, Health::ReadyForFirstRun},
        {"ready with an event", with(claude, [](Context& c) { c.hasVerifiedEvent = true; }),
         Health::Connected},
        {"codex not trusted, no event", codex, Health::WaitingCodexTrust},
        // An event from one hook does not show that Codex trusts the others.
        {"codex not trusted, even after an event", with(codex, [](Context& c) { c.hasVerifiedEvent = true; }),
         Health::WaitingCodexTrust},
        {"codex trusted", with(codex, [](Context& c) { c.codexHooksTrustConfirmed = true; }),
         Health::ReadyForFirstRun},
        {"codex trusted, with an event",
         with(codex, [](Context& c) { c.codexHooksTrustConfirmed = c.hasVerifiedEvent = true; }),
         Health::Connected},
        {"monitoring off for all", with(claude, [](Context& c) { c.agentMonitoringEnabled = false; }),
         Health::Paused},
        {"monitoring off, nothing listens",
         with(claude, [](Context& c) { c.providerMonitoringEnabled = c.listenerIsAvailable = false; }),
         Health::Paused},
        {"nothing listens", with(claude, [](Context& c) { c.listenerIsAvailable = false; }),
         Health::NeedsRepair},
        {"agent without hook", with(absent, [](Context& c) { c.executablePresent = true; }),
         Health::PendingAuthorization},
        {"only the file, no agent and no hook",
         with(absent, [](Context& c) { c.configurationPresent = true; }), Health::NeedsRepair},
        {"neither the agent nor its file", absent, Health::NotInstalled},
        {"outdated", with(claude, [](Context& c) { c.compatibility = Compatibility::NeedsUpgrade; }),
         Health::NeedsUpgrade},
        {"invalid file of an outdated agent",
         with(claude,
              [](Context& c) {
                  // Either problem alone has its own result. Expecting NeedsRepair for both
                  // together fixes that the invalid file is considered before the outdated
                  // version.
                  c.compatibility = Compatibility::NeedsUpgrade;
                  c.configurationStatus = Status::Invalid;
              }),
         Health::NeedsRepair},
        {"installing this provider wins over an invalid file",
         with(
             claude,
             [](Context& c) {
                 c.configurationStatus = Status::Invalid;
                 // The set names two providers and the context's is one of them, which is enough
                 // for Installing. With only Cursor in the set, the same Claude Code context stays
                 // ReadyForFirstRun.
                 c.operation = AgentIntegrationOperation::installing({Provider::ClaudeCode, Provider::Codex});
             }),
         Health::Installing},
        {"removing this provider",
         with(claude,
              [](Context& c) {
                  // The hook still counts as installed here, so without the operation this context
                  // would resolve to ReadyForFirstRun.
                  c.operation = AgentIntegrationOperation::uninstalling({Provider::ClaudeCode});
              }),
         Health::Uninstalling},
        {"installing another provider",
         with(claude,
              [](Context& c) { c.operation = AgentIntegrationOperation::installing({Provider::Cursor}); }),
         Health::ReadyForFirstRun},
        {"detecting changes nothing",
         with(claude, [](Context& c) { c.operation = AgentIntegrationOperation::detecting(); }),
         Health::ReadyForFirstRun},
    };
    for (const Case& testCase : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, and the streamed name tells which row
        // failed.
        EXPECT_EQ(AgentIntegrationHealthResolver::resolve(testCase.context), testCase.expected)
            << testCase.name;
    }
}

TEST(AgentIntegrationHealthResolverTest, OperationsCompareByKindAndSet)
{
    // The same two providers in opposite order must compare equal.
    EXPECT_EQ(AgentIntegrationOperation::installing({Provider::Codex, Provider::Cursor}),
              AgentIntegrationOperation::installing({Provider::Cursor, Provider::Codex}));
    EXPECT_NE(AgentIntegrationOperation::installing({Provider::Codex}),
              AgentIntegrationOperation::uninstalling({Provider::Codex}));
    EXPECT_NE(AgentIntegrationOperation::installing({Provider::Codex}),
              AgentIntegrationOperation::installing({Provider::Cursor}));
    EXPECT_EQ(AgentIntegrationOperation::idle(), AgentIntegrationOperation{});
    test::expectRawValues(AgentHookInstaller::kAllProviders,
                          {QStringLiteral("claudeCode"), QStringLiteral("codex"), QStringLiteral("cursor")},
                          &AgentHookInstaller::providerFromRaw);
    // Matching is case-sensitive: "codex" is the raw text, and a capital letter yields no
    // provider.
    EXPECT_EQ(AgentHookInstaller::providerFromRaw(QStringLiteral("Codex")), std::nullopt);
    EXPECT_EQ(toRaw(AgentIntegrationHealth::WaitingCodexTrust), QStringLiteral("waitingCodexTrust"));
}

TEST(AgentOnboardingPresentationPolicyTest, TheAgentsStepComesLastWhenAgentsWereFound)
{
    // The parentheses around the braced list keep the macro from splitting its arguments at the
    // commas inside the braces.
    EXPECT_EQ(AgentOnboardingPresentationPolicy::firstLaunchSteps(false),
              (QList<OnboardingStep>{OnboardingStep::Permission, OnboardingStep::Capture,
                                     OnboardingStep::Reminders}));
    EXPECT_EQ(AgentOnboardingPresentationPolicy::firstLaunchSteps(true),
              (QList<OnboardingStep>{OnboardingStep::Permission, OnboardingStep::Capture,
                                     OnboardingStep::Reminders, OnboardingStep::Agents}));
    // The raw number is not the position on screen: Agents is 2 although it is shown fourth.
    EXPECT_EQ(onboardingStepFromRaw(2), OnboardingStep::Agents);
    // Numbers without a step, here 4 and -1, must give nullopt and not an invalid enum value.
    EXPECT_EQ(onboardingStepFromRaw(4), std::nullopt);
    EXPECT_EQ(onboardingStepFromRaw(-1), std::nullopt);
    EXPECT_EQ(toRaw(AgentOnboardingPresentation::FirstLaunch), QStringLiteral("firstLaunch"));
}

} // namespace
} // namespace vellomark
