/*
 * Connects the agent hook installer, the provider detector, the settings store and the coordinator
 * to state the interface can show. Work on files runs in the background on copies; after the await
 * the coroutine updates the cached facts and snapshots, the settings and the coordinator. One
 * current operation guards installing, removing and testing the bridge: each returns early unless
 * it is idle. Detection may overlap them and uses a generation number to discard stale results.
 * Changes that affect health end by asking for a new detection.
 */
#include "AgentMonitoring/Core/AgentIntegrationController.h"

#include "AgentMonitoring/Core/AgentBridgeProbe.h"
#include "AgentMonitoring/Core/AgentBridgeRuntime.h"
#include "Core/BackgroundWork.h"
#include "Core/DetachedTask.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>

#include <type_traits>

namespace vellomark {

namespace {

using Provider = AgentHookInstaller::Provider;

constexpr int kBridgeProbeTimeoutMs = 250;

// How an installer call ended: the failure's type name and its reason, when it failed.
struct Failure {
    // Only this type name goes to the log. The problem, which can name a file, goes to setMessage
    // instead.
    QString type;
    AgentHookProblem problem;
};

// Turns the exceptions of an installer call into a value, so the background task can still read
// the files' state after a failure. InstallerError derives from std::exception, so its handler
// must stay ahead of the general one, or its reason would be lost. An exception outside these
// three types still propagates.
template <typename Call> std::optional<Failure> failureOf(Call call)
{
    try {
        call();
        return std::nullopt;
    } catch (const AgentHookInstaller::InstallerError& error) {
        return Failure{QStringLiteral("InstallerError"), error.problem()};
    } catch (const FileSystemError& error) {
        return Failure{QStringLiteral("FileSystemError"), AgentHookInstaller::problem(error)};
    } catch (const std::exception&) {
        // The reason stays default-constructed here, because a general exception carries no
        // AgentHookProblem.
        return Failure{QStringLiteral("exception"), {}};
    }
}

// What an installation or removal ended with: its failure, the files whose changed entries
// keep the helper (removal), and the providers' files before and after.
template <typename Facts> struct ChangeOutcome {
    std::optional<Failure> failure;
    QStringList editedEntryPaths;
    // Read from disk in the same background task as the change, not taken from the cached facts_,
    // which may be older than the files.
    Facts before;
    Facts after;
};

PrivacyLogMetadata providerCount(qsizetype count)
{
    return {{QStringLiteral("provider_count"), PrivacyLogValue::numeric(count)}};
}

} // namespace

// The defaults below read installer_, not dependencies.installer, which has already been moved
// from.
AgentIntegrationController::AgentIntegrationController(Dependencies dependencies, QObject* parent)
    : EnvironmentAgentOperations(parent), installer_(std::move(dependencies.installer)),
      coordinator_(dependencies.coordinator), settingsStore_(dependencies.settingsStore),
      logger_(std::move(dependencies.logger)), clock_(dependencies.clock),
      detect_(std::move(dependencies.detect)), probeBridge_(std::move(dependencies.probeBridge))
{
    if (!detect_) {
        // Sharing the installer's reader means that a configuration file both of them look at is
        // read again only when it changed. The home folder and the reader are captured by value
        // because the function runs in a background task that may outlive the controller.
        detect_ = [home = installer_.homeDirectory(), reader = installer_.configurationReader()] {
            return AgentProviderDetector(home, FileManager::system(), {}, {}, reader).detectAll();
        };
    }
    if (!probeBridge_) {
        // The endpoint the coordinator's own server listens on.
        probeBridge_ = [uid = coordinator_.bridgeServer().uid(),
                        parent = coordinator_.bridgeServer().parentDirectory()] {
            // The connection is tried only when the ownership check succeeds. Both calls use the
            // uid and parent folder copied at construction, so the probe never touches the
            // coordinator from the background.
            return AgentBridgeRuntime::endpointHasPrivateOwnership(uid, parent) &&
                   AgentBridgeProbe::canConnect(AgentBridgeRuntime::socketPath(uid, parent),
                                                kBridgeProbeTimeoutMs);
        };
    }
}

// Each call starts a new detection, even while another one runs, and makes the older one's result
// stale. During an installation, a removal or a bridge test the current operation stays as it is,
// and the detection runs behind it.
void AgentIntegrationController::refreshAgentIntegrationStatus()
{
    const int generation = ++detectionGeneration_;
    if (operation_.isIdle()) {
        setOperation(AgentIntegrationOperation::detecting());
    }
    startDetached(detect(generation), "agent_detection_task_failed");
}

// Blocks on the disk, so it is called inside background tasks. It uses nothing but the installer
// passed in, and the result holds an entry for each provider, whichever ones are being changed.
AgentIntegrationController::Facts AgentIntegrationController::factsOf(const AgentHookInstaller& installer)
{
    Facts facts;
    for (const Provider provider : AgentHookInstaller::kAllProviders) {
        facts.insert(provider,
                     {installer.hasInstalledHook(provider), installer.installationProblem(provider)});
    }
    return facts;
}

// Emits only when the facts differ. The signal is the snapshots' one because the health computed
// from a snapshot also depends on these facts.
void AgentIntegrationController::setFacts(Facts facts)
{
    if (facts == facts_) {
        return;
    }
    facts_ = std::move(facts);
    emit agentIntegrationSnapshotsChanged();
}

QCoro::Task<void> AgentIntegrationController::detect(int generation)
{
    struct Found {
        QList<AgentProviderDetector::Detection> detections;
        Facts facts;
    };
    // The controller may be destroyed while the coroutine is suspended. The background task holds
    // copies of what it needs, and the pointer tells afterwards whether members may still be
    // touched.
    QPointer<AgentIntegrationController> self(this);
    QFuture<Found> detecting = runInBackground([detect = detect_, installer = installer_] {
        Found found;
        found.detections = detect();
        found.facts = factsOf(installer);
        return found;
    });
    const Found found = co_await detecting;
    // The pointer is tested first because the generation is a member. If refreshes 5 and 6
    // overlap, number 5 finds 6 here and leaves without changing anything; number 6 stores its
    // result and ends the detecting state, so that state is not left behind.
    if (!self || detectionGeneration_ != generation) {
        co_return;
    }
    // Must come before the loop, since resolvedAgentIntegrationHealth reads facts_ through
    // hasInstalledHook. It is assigned directly, not with setFacts, so that listeners get one
    // signal, after the snapshots match the facts.
    facts_ = found.facts;
    const QList<AgentProviderDetector::Detection>& detections = found.detections;
    Snapshots snapshots;
    for (const AgentProviderDetector::Detection& detection : detections) {
        snapshots.insert(detection.provider,
                         {detection.provider, detection, resolvedAgentIntegrationHealth(detection)});
    }
    snapshots_ = std::move(snapshots);
    emit agentIntegrationSnapshotsChanged();
    // An installation, removal or bridge test that is current when the detection ends keeps its
    // own state; only the detecting state is cleared here.
    if (operation_.kind == AgentIntegrationOperation::Kind::Detecting) {
        setOperation(AgentIntegrationOperation::idle());
    }
}

// Either an executable or a configuration is enough. The result follows the order of
// kAllProviders, and a provider without a snapshot is left out, so the list is empty until a
// detection has finished.
QList<Provider> AgentIntegrationController::detectedAgentProviders() const
{
    QList<Provider> providers;
    for (const Provider provider : AgentHookInstaller::kAllProviders) {
        const auto snapshot = snapshots_.constFind(provider);
        if (snapshot == snapshots_.cend()) {
            continue;
        }
        const AgentProviderDetector::Detection& detection = snapshot->detection;
        if (detection.executablePath || detection.configurationPresent) {
            providers.append(provider);
        }
    }
    return providers;
}

bool AgentIntegrationController::hasInstalledAgentProvider() const
{
    for (const Provider provider : AgentHookInstaller::kAllProviders) {
        if (hasInstalledHook(provider)) {
            return true;
        }
    }
    return false;
}

// Answers from the facts last read, without touching the disk. A provider with no entry yet gets a
// default-constructed one.
bool AgentIntegrationController::hasInstalledHook(Provider provider) const
{
    return facts_.value(provider).hookInstalled;
}

// Both conditions must hold for the same provider: with Claude Code installed but switched off,
// and Cursor switched on without a hook, the answer is false.
bool AgentIntegrationController::hasAnyEnabledAgentProvider() const
{
    for (const Provider provider : AgentHookInstaller::kAllProviders) {
        if (agentProviderSetting(provider) && hasInstalledHook(provider)) {
            return true;
        }
    }
    return false;
}

bool AgentIntegrationController::agentProviderSetting(Provider provider) const
{
    return coordinator_.providerIsEnabled(AgentHookInstaller::agentProvider(provider));
}

void AgentIntegrationController::setProviderSetting(Provider provider, bool enabled)
{
    // There is no default branch: a provider added to the enum needs its own case, or its switch
    // would silently change nothing.
    switch (provider) {
    case Provider::ClaudeCode:
        settingsStore_.updateClaudeCodeMonitoringEnabled(enabled);
        break;
    case Provider::Codex:
        settingsStore_.updateCodexMonitoringEnabled(enabled);
        break;
    case Provider::Cursor:
        settingsStore_.updateCursorMonitoringEnabled(enabled);
        break;
    }
}

AgentIntegrationHealth AgentIntegrationController::resolvedAgentIntegrationHealth(
    const AgentProviderDetector::Detection& detection) const
{
    const AppSettings& settings = settingsStore_.settings();
    AgentIntegrationHealthResolver::Context context;
    context.provider = detection.provider;
    context.operation = operation_;
    context.configurationStatus = detection.configurationStatus;
    context.compatibility = detection.compatibility;
    // Comes from facts_, not from the detection, so the health follows an installation or removal
    // as soon as setFacts has run, before the next detection ends.
    context.hookInstalled = hasInstalledHook(detection.provider);
    context.executablePresent = detection.executablePath.has_value();
    context.configurationPresent = detection.configurationPresent;
    context.agentMonitoringEnabled = settings.agentMonitoringEnabled;
    context.providerMonitoringEnabled = agentProviderSetting(detection.provider);
    context.listenerIsAvailable = coordinator_.isListening();
    context.codexHooksTrustConfirmed = settings.codexHooksTrustConfirmed;
    context.hasVerifiedEvent =
        settingsStore_.isAgentConnectionVerified(AgentHookInstaller::agentProvider(detection.provider));
    return AgentIntegrationHealthResolver::resolve(context);
}

// Resolves the health anew instead of returning the one stored in the snapshot, because the
// operation, the settings and the listener can change after a detection. Without a snapshot only
// the current operation can tell more than NotInstalled.
AgentIntegrationHealth AgentIntegrationController::agentIntegrationHealth(Provider provider) const
{
    const auto snapshot = snapshots_.constFind(provider);
    if (snapshot != snapshots_.cend()) {
        return resolvedAgentIntegrationHealth(snapshot->detection);
    }
    if (operation_.isInstalling(provider)) {
        return AgentIntegrationHealth::Installing;
    }
    if (operation_.isUninstalling(provider)) {
        return AgentIntegrationHealth::Uninstalling;
    }
    return AgentIntegrationHealth::NotInstalled;
}

std::optional<AgentHookProblem> AgentIntegrationController::agentInstallationProblem(Provider provider) const
{
    return facts_.value(provider).installationProblem;
}

// The set is taken by value because the coroutine uses it across suspension, when a caller's
// temporary could already be gone. Returns true only after the installer finished without a
// failure.
QCoro::Task<bool> AgentIntegrationController::authorizeAgentMonitoring(QSet<Provider> providers)
{
    if (!operation_.isIdle()) {
        co_return false;
    }
    QSet<Provider> eligible;
    for (const Provider provider : providers) {
        const auto snapshot = snapshots_.constFind(provider);
        // Uses the health stored by the last detection. A provider without a snapshot counts as
        // eligible, and one that needs an upgrade is dropped without stopping the rest: asked for
        // Claude Code and Codex, with Codex needing an upgrade, only Claude Code is installed.
        if (snapshot == snapshots_.cend() || snapshot->health != AgentIntegrationHealth::NeedsUpgrade) {
            eligible.insert(provider);
        }
    }
    // An empty request ends here too, with the same message.
    if (eligible.isEmpty()) {
        setMessage(QStringLiteral("upgrade_required"));
        co_return false;
    }
    setMessage(QStringLiteral("installing"));
    // Set before the coroutine first suspends, so a second call made during the installation finds
    // the operation busy and returns false.
    setOperation(AgentIntegrationOperation::installing(eligible));

    QPointer<AgentIntegrationController> self(this);
    QFuture<ChangeOutcome<Facts>> installing = runInBackground([installer = installer_, eligible] {
        ChangeOutcome<Facts> outcome;
        outcome.before = factsOf(installer);
        outcome.failure = failureOf([&] { installer.install(eligible); });
        outcome.after = factsOf(installer);
        return outcome;
    });
    const ChangeOutcome<Facts> outcome = co_await installing;
    if (!self) {
        co_return false;
    }
    // Done on failure as well, since some files may have been written, and before any settings
    // change, so that later checks of installed hooks see the new state.
    setFacts(outcome.after);
    const QSet<Provider> installedBefore = installedAmong(eligible, outcome.before);
    if (const std::optional<Failure>& failure = outcome.failure) {
        // Files before the failing one stay written: the providers they completed run now,
        // and are switched on as they would be after a full success.
        const QSet<Provider> completed = installedAmong(eligible, outcome.after).subtract(installedBefore);
        setOperation(AgentIntegrationOperation::idle());
        setMessage(QStringLiteral("install_failed"), failure->problem);
        logger_.error(QStringLiteral("agent_hooks_install_failed"),
                      {{QStringLiteral("error_type"), PrivacyLogValue::publicText(failure->type)}});
        // If Cursor was in place before, and Claude Code was written before Codex failed, the set
        // is {Claude Code, Cursor} minus {Cursor}, so only Claude Code is switched on. When the
        // set is empty, the settings and the coordinator are left alone.
        if (!completed.isEmpty()) {
            switchOnInstalled(completed, installedBefore);
            coordinator_.start();
            refreshAgentIntegrationStatus();
        }
        co_return false;
    }
    switchOnInstalled(eligible, installedBefore);
    // Codex asks for trust only for entries it has not seen; an installation that found its
    // entries already in place left them where they were.
    const bool codexEntriesNew =
        eligible.contains(Provider::Codex) && !installedBefore.contains(Provider::Codex);
    // With Codex already in place and Claude Code new, the message is the plain "installed".
    setMessage(codexEntriesNew ? QStringLiteral("codex_trust_required") : QStringLiteral("installed"));
    coordinator_.start();
    // Comes before the refresh, which shows the detecting state only when it finds the operation
    // idle.
    setOperation(AgentIntegrationOperation::idle());
    refreshAgentIntegrationStatus();
    logger_.info(QStringLiteral("agent_hooks_installed"), providerCount(eligible.size()));
    co_return true;
}

QCoro::Task<void> AgentIntegrationController::uninstallAgentMonitoring(QSet<Provider> providers)
{
    if (providers.isEmpty() || !operation_.isIdle()) {
        co_return;
    }
    setMessage(QStringLiteral("uninstalling"));
    setOperation(AgentIntegrationOperation::uninstalling(providers));

    QPointer<AgentIntegrationController> self(this);
    QFuture<ChangeOutcome<Facts>> removing = runInBackground([installer = installer_, providers] {
        ChangeOutcome<Facts> outcome;
        outcome.before = factsOf(installer);
        // The paths are assigned inside the call, so they stay empty when uninstall throws.
        // Passing false lets the installer keep the helper while some configuration still runs it.
        outcome.failure =
            failureOf([&] { outcome.editedEntryPaths = installer.uninstall(providers, false); });
        outcome.after = factsOf(installer);
        return outcome;
    });
    const ChangeOutcome<Facts> outcome = co_await removing;
    if (!self) {
        co_return;
    }
    setFacts(outcome.after);
    if (outcome.failure) {
        // Hooks that the failing removal did take out are off, as after a full success.
        const QSet<Provider> removed =
            installedAmong(providers, outcome.before).subtract(installedAmong(providers, outcome.after));
        setOperation(AgentIntegrationOperation::idle());
        setMessage(QStringLiteral("uninstall_failed"), outcome.failure->problem);
        logger_.error(QStringLiteral("agent_hooks_uninstall_failed"),
                      {{QStringLiteral("error_type"), PrivacyLogValue::publicText(outcome.failure->type)}});
        // If Claude Code and Codex were installed before and only Codex still is, the difference
        // is {Claude Code}: Codex stays switched on because its hook still stands.
        if (!removed.isEmpty()) {
            switchOffRemoved(removed);
            refreshAgentIntegrationStatus();
        }
        co_return;
    }
    // After a success all requested providers are switched off, including those that had no
    // complete hook before.
    switchOffRemoved(providers);
    std::optional<AgentHookProblem> kept;
    // The removal still counts as a success. The message carries only the first file with a
    // changed entry, even when there are several.
    if (!outcome.editedEntryPaths.isEmpty()) {
        kept =
            AgentHookProblem{AgentHookProblem::Reason::EditedEntryKept, outcome.editedEntryPaths.first(), {}};
    }
    setMessage(QStringLiteral("uninstalled"), kept);
    setOperation(AgentIntegrationOperation::idle());
    refreshAgentIntegrationStatus();
    logger_.info(QStringLiteral("agent_hooks_uninstalled"), providerCount(providers.size()));
}

QSet<Provider> AgentIntegrationController::installedAmong(const QSet<Provider>& providers, const Facts& facts)
{
    QSet<Provider> installed;
    for (const Provider provider : providers) {
        if (facts.value(provider).hookInstalled) {
            installed.insert(provider);
        }
    }
    return installed;
}

void AgentIntegrationController::switchOnInstalled(const QSet<Provider>& providers,
                                                   const QSet<Provider>& installedBefore)
{
    // Walks kAllProviders rather than the set, whose iteration order is unspecified, so the
    // settings change in a fixed order.
    for (const Provider provider : AgentHookInstaller::kAllProviders) {
        if (providers.contains(provider)) {
            setProviderSetting(provider, true);
            // A hook that was fully in place before keeps its entries, and with them what its
            // events proved (and, for Codex, the trust the user gave them).
            if (!installedBefore.contains(provider)) {
                settingsStore_.updateAgentConnectionVerified(AgentHookInstaller::agentProvider(provider),
                                                             false);
            }
        }
    }
    if (providers.contains(Provider::Codex) && !installedBefore.contains(Provider::Codex)) {
        settingsStore_.updateCodexHooksTrustConfirmed(false);
    }
    settingsStore_.updateAgentMonitoringEnabled(true);
    settingsStore_.updateAgentOnboardingSkipped(false);
}

// Callers run setFacts first, because the last check here asks facts_ which hooks remain.
void AgentIntegrationController::switchOffRemoved(const QSet<Provider>& providers)
{
    for (const Provider provider : AgentHookInstaller::kAllProviders) {
        if (providers.contains(provider)) {
            coordinator_.markProviderDisabled(AgentHookInstaller::agentProvider(provider), clock_.now());
            setProviderSetting(provider, false);
            settingsStore_.updateAgentConnectionVerified(AgentHookInstaller::agentProvider(provider), false);
        }
    }
    if (providers.contains(Provider::Codex)) {
        settingsStore_.updateCodexHooksTrustConfirmed(false);
    }
    // Evaluated after the loop has switched the removed providers off. If Cursor is still
    // installed and switched on, monitoring continues; otherwise the main switch goes off and the
    // coordinator stops.
    if (!hasAnyEnabledAgentProvider()) {
        settingsStore_.updateAgentMonitoringEnabled(false);
        settingsStore_.updateAgentOnboardingSkipped(true);
        coordinator_.stop(false, clock_.now());
    }
}

// The main switch turns on only when the facts list an installed hook; otherwise the setting is
// written as off and the message asks for authorization. The providers' own settings are not
// written here.
void AgentIntegrationController::updateAgentMonitoringEnabled(bool enabled)
{
    if (!enabled) {
        settingsStore_.updateAgentMonitoringEnabled(false);
        coordinator_.stop(true, clock_.now());
    } else if (hasInstalledAgentProvider()) {
        settingsStore_.updateAgentMonitoringEnabled(true);
        coordinator_.start();
    } else {
        settingsStore_.updateAgentMonitoringEnabled(false);
        setMessage(QStringLiteral("authorization_required"));
    }
    refreshAgentIntegrationStatus();
}

void AgentIntegrationController::updateAgentProviderMonitoring(Provider provider, bool enabled)
{
    setProviderSetting(provider, enabled);
    // With the main switch off, enabling a provider only stores its setting; the coordinator is
    // not started.
    if (enabled && settingsStore_.settings().agentMonitoringEnabled) {
        coordinator_.start();
    } else if (!enabled) {
        coordinator_.markProviderDisabled(AgentHookInstaller::agentProvider(provider), clock_.now());
    }
    refreshAgentIntegrationStatus();
}

// Records the user's word without checking Codex itself. The verified mark is cleared so that it
// has to be earned again after the confirmation.
void AgentIntegrationController::confirmCodexHooksTrusted()
{
    settingsStore_.updateCodexHooksTrustConfirmed(true);
    settingsStore_.updateAgentConnectionVerified(AgentProvider::Codex, false);
    setMessage(QStringLiteral("codex_trusted_waiting_event"));
    refreshAgentIntegrationStatus();
}

QCoro::Task<bool> AgentIntegrationController::testAgentBridge()
{
    if (!operation_.isIdle()) {
        co_return false;
    }
    setOperation(AgentIntegrationOperation::testingBridge());
    setMessage(QStringLiteral("bridge_testing"));
    const bool listening = coordinator_.isListening();

    QPointer<AgentIntegrationController> self(this);
    QFuture<bool> probing = runInBackground(probeBridge_);
    const bool connected = co_await probing;
    if (!self) {
        co_return false;
    }
    // Both parts are needed: a connection that succeeds while the coordinator was not listening
    // before the probe does not pass. The log records this combined result.
    const bool passed = listening && connected;
    setMessage(passed ? QStringLiteral("bridge_test_passed") : QStringLiteral("bridge_test_failed"));
    setOperation(AgentIntegrationOperation::idle());
    logger_.info(QStringLiteral("agent_bridge_tested"),
                 {{QStringLiteral("connected"), PrivacyLogValue::boolean(passed)}});
    co_return passed;
}

void AgentIntegrationController::skipAgentOnboarding()
{
    settingsStore_.updateAgentOnboardingSkipped(true);
}

// Replaces the code and the problem together, so an earlier problem never stays beside a new code.
// Unlike setOperation it also emits when nothing changed, so repeating a message notifies again.
void AgentIntegrationController::setMessage(const QString& code, std::optional<AgentHookProblem> problem)
{
    message_ = code;
    problem_ = std::move(problem);
    emit agentIntegrationMessageChanged();
}

void AgentIntegrationController::setOperation(AgentIntegrationOperation operation)
{
    if (operation == operation_) {
        return;
    }
    operation_ = std::move(operation);
    emit agentIntegrationOperationChanged();
}

} // namespace vellomark
