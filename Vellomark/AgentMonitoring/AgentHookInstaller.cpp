/*
 * Adds or removes Vellomark's own hook entry in the JSON settings of three agents, and copies in
 * the helper executable that the entry runs. Both install and uninstall first compute a
 * PlannedChange for every chosen provider without writing anything, so a malformed file stops them
 * before the first change; apply then writes the plans one by one. An entry counts as ours only
 * when it equals ownedEntry exactly, and installing, checking and removing all rely on that.
 * Nothing is remembered between calls: the state is what the files hold.
 */
#include "AgentMonitoring/AgentHookInstaller.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace vellomark {

namespace {

using Provider = AgentHookInstaller::Provider;
using InstallerError = AgentHookInstaller::InstallerError;

const QString kHooks = QStringLiteral("hooks");
const QString kVersion = QStringLiteral("version");
const QString kHelperName = QStringLiteral("VellomarkAgentHook");
// Part of the entry that is compared as a whole. With another value here, entries written earlier
// would no longer be recognised, neither by the check nor by uninstall.
constexpr int kHookTimeoutSeconds = 2;
constexpr mode_t kHelperMode = 0755;
// A new configuration file may come to hold keys: only its owner reads it.
constexpr mode_t kNewFileMode = 0600;
// Both limits are computed in int before they are widened: 512 * 1024 * 1024 is 536870912 and
// fits, while a limit of 2 GiB would need a qint64 operand.
constexpr qint64 kMaximumConfigurationBytes = 16 * 1024 * 1024;
constexpr qint64 kMaximumHelperBytes = 512 * 1024 * 1024;

// Cursor takes the command object directly in the event's array; the other two wrap it in a group
// that has its own inner array of hooks.
bool isNested(Provider provider)
{
    return provider != Provider::Cursor;
}

// Works on the text of the path and follows no links, which lets apply compare a link's folder
// with the folder of its target.
QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// A line break or any other control character would end the command line early in the
// shell that the agents run the command with.
bool isUsableInCommand(const QString& path)
{
    // Looking at single UTF-16 units is enough, since all control characters fit in one. U+2028
    // and U+2029 are separators by category, not controls, so they are tested by number.
    for (const QChar ch : path) {
        if (ch.category() == QChar::Other_Control || ch.unicode() == 0x2028 || ch.unicode() == 0x2029) {
            return false;
        }
    }
    return true;
}

// The whole file is written anew from the parsed object, so the user's own spacing and key order
// are not kept. The loop makes sure that exactly one line break ends the file.
QByteArray serialised(const QJsonObject& root)
{
    QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Indented);
    while (data.endsWith('\n') || data.endsWith(' ')) {
        data.chop(1);
    }
    data.append('\n');
    return data;
}

} // namespace

// The message is built from the other three members during initialisation, so message_ must stay
// declared after them in the class.
InstallerError::InstallerError(Kind kind, QString path, QString key)
    : kind_(kind), path_(std::move(path)), key_(std::move(key)), message_(errorDescription().toUtf8())
{
}

QString InstallerError::errorDescription() const
{
    switch (kind_) {
    case Kind::HelperMissing:
        return QStringLiteral("Vellomark Agent Hook helper is missing at ") + path_ + QStringLiteral(".");
    case Kind::MalformedConfiguration:
        return QStringLiteral("The hook configuration at ") + path_ + QStringLiteral(" is not valid JSON.");
    case Kind::IncompatibleConfiguration:
        return QStringLiteral("The hook configuration at ") + path_ +
               QStringLiteral(" has an incompatible ") + key_ + QStringLiteral(" value.");
    case Kind::CannotCreateBackup:
        return QStringLiteral("Could not back up the hook configuration at ") + path_ + QStringLiteral(".");
    case Kind::CannotWriteAtomically:
        return QStringLiteral("Could not atomically update the hook configuration at ") + path_ +
               QStringLiteral(".");
    }
    return {};
}

AgentHookInstaller::AgentHookInstaller(QString homeDirectory, QString applicationDataDirectory,
                                       QString helperSourcePath,
                                       std::shared_ptr<const FileManager> fileManager,
                                       std::function<QDateTime()> now, std::function<QString()> uniqueSuffix)
    : homeDirectory_(std::move(homeDirectory)),
      applicationDataDirectory_(std::move(applicationDataDirectory)),
      helperSourcePath_(std::move(helperSourcePath)),
      files_(fileManager ? std::move(fileManager) : FileManager::system()), now_(std::move(now)),
      uniqueSuffix_(std::move(uniqueSuffix))
{
    // Calling an empty std::function throws, so a caller that passes none gets the real clock and
    // a random UUID. Passing both makes the names of backups and temporary files predictable.
    if (!now_) {
        now_ = [] { return QDateTime::currentDateTimeUtc(); };
    }
    if (!uniqueSuffix_) {
        uniqueSuffix_ = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
    }
}

QString AgentHookInstaller::installedHelperPath() const
{
    return applicationDataDirectory_ + QStringLiteral("/AgentIntegration/bin/") + kHelperName;
}

QString AgentHookInstaller::configurationPath(Provider provider) const
{
    switch (provider) {
    case Provider::ClaudeCode:
        return homeDirectory_ + QStringLiteral("/.claude/settings.json");
    case Provider::Codex:
        return homeDirectory_ + QStringLiteral("/.codex/hooks.json");
    case Provider::Cursor:
        return homeDirectory_ + QStringLiteral("/.cursor/hooks.json");
    }
    return {};
}

// Installing, checking and uninstalling all walk this list. An event taken out of it leaves
// entries from earlier installs behind, because merged visits listed events only; an added one
// makes hasInstalledHook return false until the next install.
QStringList AgentHookInstaller::hookEvents(Provider provider)
{
    switch (provider) {
    case Provider::ClaudeCode:
        return {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop"), QStringLiteral("StopFailure"),
                QStringLiteral("SessionEnd")};
    case Provider::Codex:
        return {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop")};
    case Provider::Cursor:
        return {QStringLiteral("beforeSubmitPrompt"), QStringLiteral("stop"), QStringLiteral("sessionEnd")};
    }
    return {};
}

QString AgentHookInstaller::providerArgument(Provider provider)
{
    // The qualified name is needed: the member toRaw hides the free function for AgentProvider.
    // The result becomes part of the command, and so of the entry that is compared.
    return vellomark::toRaw(agentProvider(provider));
}

QString AgentHookInstaller::toRaw(Provider provider)
{
    switch (provider) {
    case Provider::ClaudeCode:
        return QStringLiteral("claudeCode");
    case Provider::Codex:
        return QStringLiteral("codex");
    case Provider::Cursor:
        return QStringLiteral("cursor");
    }
    return {};
}

// Searches through toRaw, so the two directions cannot drift apart. The match is case-sensitive:
// "codex" is found, "Codex" gives nullopt.
std::optional<Provider> AgentHookInstaller::providerFromRaw(const QString& raw)
{
    for (const Provider provider : kAllProviders) {
        if (toRaw(provider) == raw) {
            return provider;
        }
    }
    return std::nullopt;
}

AgentProvider AgentHookInstaller::agentProvider(Provider provider)
{
    switch (provider) {
    case Provider::ClaudeCode:
        return AgentProvider::ClaudeCode;
    case Provider::Codex:
        return AgentProvider::Codex;
    case Provider::Cursor:
        return AgentProvider::Cursor;
    }
    return AgentProvider::ClaudeCode;
}

AgentHookInstaller::Provider AgentHookInstaller::provider(AgentProvider agent)
{
    switch (agent) {
    case AgentProvider::ClaudeCode:
        return Provider::ClaudeCode;
    case AgentProvider::Codex:
        return Provider::Codex;
    case AgentProvider::Cursor:
        return Provider::Cursor;
    }
    return Provider::ClaudeCode;
}

QSet<AgentHookInstaller::Provider> AgentHookInstaller::providers(const QList<AgentProvider>& agents)
{
    QSet<Provider> chosen;
    for (const AgentProvider agent : agents) {
        chosen.insert(provider(agent));
    }
    return chosen;
}

// Single quotes keep the shell from expanding anything in the path. A quote inside the path closes
// the string, adds an escaped quote and opens it again: /data/it's/x becomes '/data/it'\''s/x'.
// The provider argument is not quoted, so it has to remain a plain word.
QString AgentHookInstaller::hookCommand(Provider provider) const
{
    QString quoted = installedHelperPath();
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QStringLiteral("' --provider ") + providerArgument(provider);
}

// The exact JSON that marks an entry as ours. Any change to its keys, its values or the helper's
// path makes entries already on disk look like somebody else's.
QJsonObject AgentHookInstaller::ownedEntry(Provider provider) const
{
    if (!isNested(provider)) {
        return {{QStringLiteral("command"), hookCommand(provider)},
                {QStringLiteral("timeout"), kHookTimeoutSeconds}};
    }
    const QJsonObject hook{{QStringLiteral("type"), QStringLiteral("command")},
                           {QStringLiteral("command"), hookCommand(provider)},
                           {QStringLiteral("timeout"), kHookTimeoutSeconds}};
    return {{QStringLiteral("matcher"), QString()}, {QStringLiteral("hooks"), QJsonArray{hook}}};
}

// Folds a failed read, invalid JSON and a root that is not an object into nullopt, for the checks
// that must not throw. Each caller decides what that means: hasInstalledHook says no,
// hasOwnedEntry says yes.
std::optional<QJsonObject> AgentHookInstaller::readRoot(const QString& path) const
{
    const auto data = files_->readFile(path, kMaximumConfigurationBytes);
    if (!data) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

// Every event of the provider must hold the exact entry: Codex with the entry under "Stop" but not
// under "UserPromptSubmit" counts as not installed, and so does a full configuration without an
// executable helper.
bool AgentHookInstaller::hasInstalledHook(Provider provider) const
{
    if (!files_->isExecutableFile(installedHelperPath())) {
        return false;
    }
    const auto root = readRoot(configurationPath(provider));
    if (!root || !root->value(kHooks).isObject()) {
        return false;
    }
    const QJsonObject hooks = root->value(kHooks).toObject();
    const QJsonValue owned = ownedEntry(provider);
    for (const QString& event : hookEvents(provider)) {
        const QJsonValue entries = hooks.value(event);
        if (!entries.isArray() || !entries.toArray().contains(owned)) {
            return false;
        }
    }
    return true;
}

// Drops every copy of our entry, then appends one when installing, so repeated installs never pile
// up. With ours as A and a foreign entry B, [A, B, A] becomes [B, A] on install and [B] on
// uninstall. Foreign entries keep their order.
QJsonObject AgentHookInstaller::merged(QJsonObject root, Provider provider, bool installing,
                                       const QString& path) const
{
    const bool hadHooks = root.contains(kHooks);
    const QJsonValue hooksValue = root.value(kHooks);
    // toObject would turn a value of another type, null included, into an empty object, and the
    // user's value would then be overwritten. The same holds for each event's array below.
    if (hadHooks && !hooksValue.isObject()) {
        throw InstallerError(InstallerError::Kind::IncompatibleConfiguration, path, kHooks);
    }
    QJsonObject hooks = hooksValue.toObject();
    const QJsonValue owned = ownedEntry(provider);
    for (const QString& event : hookEvents(provider)) {
        const QJsonValue entriesValue = hooks.value(event);
        if (hooks.contains(event) && !entriesValue.isArray()) {
            throw InstallerError(InstallerError::Kind::IncompatibleConfiguration, path,
                                 kHooks + u'.' + event);
        }
        QJsonArray entries;
        for (const QJsonValue& entry : entriesValue.toArray()) {
            if (entry != owned) {
                entries.append(entry);
            }
        }
        if (installing) {
            entries.append(owned);
        }
        // An event left without entries loses its key instead of keeping an empty array.
        if (entries.isEmpty()) {
            hooks.remove(event);
        } else {
            hooks.insert(event, entries);
        }
    }
    // Added only where it is missing, so a version already in the file stands. Uninstalling leaves
    // the key in place.
    if (provider == Provider::Cursor && installing && !root.contains(kVersion)) {
        root.insert(kVersion, 1);
    }
    // A "hooks" key that was there stays, even when it ends up empty, but none is created for
    // nothing. Uninstalling from an empty root therefore gives an equal root, and no file is
    // written.
    if (!hooks.isEmpty() || hadHooks) {
        root.insert(kHooks, hooks);
    }
    return root;
}

AgentHookInstaller::PlannedChange AgentHookInstaller::plan(Provider provider, bool installing) const
{
    const QString path = configurationPath(provider);
    if (!files_->fileExists(path)) {
        return planFrom(provider, installing, false, std::nullopt);
    }
    return planFrom(provider, installing, true, files_->readFile(path, kMaximumConfigurationBytes));
}

// Plans from content the caller has already read, so that apply can plan again from the very bytes
// it compared. A missing file counts as an empty object.
AgentHookInstaller::PlannedChange AgentHookInstaller::planFrom(Provider provider, bool installing,
                                                               bool exists,
                                                               std::optional<QByteArray> data) const
{
    PlannedChange change{provider, configurationPath(provider), std::nullopt, std::nullopt};
    QJsonObject root;
    if (exists) {
        // A file that exists but could not be read must not pass for an empty one: the plan would
        // then replace the user's settings with our entry alone.
        if (!data) {
            throw InstallerError(InstallerError::Kind::MalformedConfiguration, change.path);
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
        // An array at the top level is valid JSON too, hence the second test. An empty file also
        // ends up here.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            throw InstallerError(InstallerError::Kind::MalformedConfiguration, change.path);
        }
        root = document.object();
        // These bytes serve three times in apply: as the content of the backup, as the sign that
        // the file existed, and as the state the file must still be in before it is replaced.
        change.originalData = std::move(data);
    }
    const QJsonObject result = merged(root, provider, installing, change.path);
    // Compares parsed values, not text, so a file that differs only in layout is left alone.
    // Without replacementData, apply returns at once.
    if (result != root) {
        change.replacementData = serialised(result);
    }
    return change;
}

AgentHookInstaller::InstallationResult AgentHookInstaller::install(const QSet<Provider>& providers) const
{
    InstallationResult result{{}, installedHelperPath()};
    if (providers.isEmpty()) {
        return result;
    }
    if (!QFileInfo(helperSourcePath_).isAbsolute() || !files_->isExecutableFile(helperSourcePath_)) {
        throw InstallerError(InstallerError::Kind::HelperMissing, helperSourcePath_);
    }
    if (!isUsableInCommand(installedHelperPath())) {
        throw InstallerError(InstallerError::Kind::CannotWriteAtomically, installedHelperPath());
    }
    std::vector<PlannedChange> changes;
    // Walks the fixed list rather than the set, whose order is unspecified, so files are planned
    // and written in the same order each time.
    for (const Provider provider : kAllProviders) {
        if (providers.contains(provider)) {
            changes.push_back(plan(provider, true));
        }
    }
    // The helper comes after all the plans, so a failed plan installs nothing, and before the
    // configurations, so no new entry names a helper that is not there yet. If a later apply
    // throws, files already replaced stay replaced, and a new run finds nothing to change in them.
    installHelperAtomically();
    for (PlannedChange& change : changes) {
        apply(std::move(change), true);
    }
    // The state follows from the provider alone, whether or not its file had to change.
    for (const Provider provider : providers) {
        result.providerStates.insert(provider, provider == Provider::Codex ? ProviderState::PendingHooksTrust
                                                                           : ProviderState::Installed);
    }
    return result;
}

void AgentHookInstaller::installHelperAtomically() const
{
    const QString target = installedHelperPath();
    files_->createDirectories(folderOf(target));
    // The temporary file lies in the target's own folder because a rename is atomic only within
    // one file system.
    const QString temporary =
        folderOf(target) + QStringLiteral("/.") + kHelperName + QStringLiteral("-tmp-") + uniqueSuffix_();
    bool failed = false;
    try {
        const auto helper = files_->readFile(helperSourcePath_, kMaximumHelperBytes);
        if (!helper) {
            failed = true;
        } else {
            files_->createNewFile(temporary, *helper, kHelperMode);
            files_->rename(temporary, target);
        }
    } catch (const FileSystemError&) {
        failed = true;
    }
    // Runs after success too, when the rename has already taken the name away. Failures are noted
    // in a flag so that this cleanup comes before the throw.
    removeQuietly(temporary);
    if (failed) {
        throw InstallerError(InstallerError::Kind::CannotWriteAtomically, target);
    }
}

// Needs originalData to be set, which apply checks. It saves the bytes the plan was made from,
// next to the configured path even when that is a link, while the permissions come from the link's
// target. A second attempt in apply writes a second backup.
void AgentHookInstaller::backUp(const PlannedChange& change, const QString& target) const
{
    const QString backup = change.path + QStringLiteral(".vellomark-backup-") +
                           QString::number(now_().toMSecsSinceEpoch()) + u'-' + uniqueSuffix_();
    // Never wider than the file it copies.
    const mode_t mode = files_->permissions(target).value_or(kNewFileMode) & 0777;
    try {
        files_->createNewFile(backup, *change.originalData, mode);
    } catch (const FileSystemError&) {
        throw InstallerError(InstallerError::Kind::CannotCreateBackup, change.path);
    }
}

void AgentHookInstaller::apply(PlannedChange change, bool installing) const
{
    // The first attempt, and one more when another program changed the file meanwhile.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Tested in each round, because the new plan may find that the other program's version
        // already needs no change.
        if (!change.replacementData) {
            return;
        }
        files_->createDirectories(folderOf(change.path));
        QString target;
        try {
            // Renaming onto a symbolic link would replace the link itself with a plain file.
            // Resolving it first keeps the link and updates the file it points to.
            target = files_->resolvedLinkTarget(change.path);
        } catch (const FileSystemError&) {
            throw InstallerError(InstallerError::Kind::CannotWriteAtomically, change.path);
        }
        if (folderOf(target) != folderOf(change.path)) {
            files_->createDirectories(folderOf(target));
        }
        if (change.originalData) {
            backUp(change, target);
        }
        const QString temporary = folderOf(target) + QStringLiteral("/.") + fileNameOf(target) +
                                  QStringLiteral("-tmp-") + uniqueSuffix_();
        bool unchanged = false;
        try {
            // The new file takes over the permissions of the one it replaces, 0644 staying 0644,
            // because the rename brings its own mode along. The mask drops the set-id and sticky
            // bits; without an old file the mode is 0600.
            files_->createNewFile(temporary, *change.replacementData,
                                  files_->permissions(target).value_or(kNewFileMode) & 0777);
            // Just before the rename: is the file still the one that was planned from?
            const bool exists = files_->fileExists(target);
            const auto current = exists ? files_->readFile(target, kMaximumConfigurationBytes) : std::nullopt;
            // False when the file has appeared, vanished or changed since the plan. A file that
            // exists but cannot be read gives an empty current, which differs from originalData
            // and so counts as changed.
            unchanged =
                exists == change.originalData.has_value() && (!exists || current == change.originalData);
            if (unchanged) {
                files_->rename(temporary, target);
            } else if (attempt == 0) {
                // Removed before planning again, since planFrom throws InstallerError when the
                // other program left malformed content, and the cleanup after the try would then
                // be skipped.
                removeQuietly(temporary);
                change = planFrom(change.provider, installing, exists, current);
            }
        } catch (const FileSystemError&) {
            removeQuietly(temporary);
            throw InstallerError(InstallerError::Kind::CannotWriteAtomically, change.path);
        }
        removeQuietly(temporary);
        if (unchanged) {
            return;
        }
    }
    // Reached when the file had changed in both rounds; it then keeps the other program's content.
    throw InstallerError(InstallerError::Kind::CannotWriteAtomically, change.path);
}

void AgentHookInstaller::uninstall(const QSet<Provider>& providers, bool forceHelperRemoval) const
{
    if (providers.isEmpty()) {
        return;
    }
    std::vector<PlannedChange> changes;
    for (const Provider provider : kAllProviders) {
        if (providers.contains(provider)) {
            changes.push_back(plan(provider, false));
        }
    }
    // The reverse of install: the entries go first and the helper last, so that no entry is left
    // calling a helper already removed.
    for (PlannedChange& change : changes) {
        apply(std::move(change), false);
    }
    // All providers share one helper, so those not asked for are checked too: removing Codex while
    // Cursor still has its entry keeps the helper. Forcing skips this check.
    if (!forceHelperRemoval) {
        for (const Provider provider : kAllProviders) {
            if (hasOwnedEntry(provider)) {
                return;
            }
        }
    }
    if (files_->fileExists(installedHelperPath())) {
        files_->removeFile(installedHelperPath());
    }
}

// Unlike hasInstalledHook, one event with our entry is enough, because even that one would still
// run the helper.
bool AgentHookInstaller::hasOwnedEntry(Provider provider) const
{
    const QString path = configurationPath(provider);
    if (!files_->fileExists(path)) {
        return false;
    }
    const auto root = readRoot(path);
    if (!root || !root->value(kHooks).isObject()) {
        return true; // unreadable or unexpected: keep the helper
    }
    const QJsonObject hooks = root->value(kHooks).toObject();
    const QJsonValue owned = ownedEntry(provider);
    for (const QString& event : hookEvents(provider)) {
        if (hooks.value(event).toArray().contains(owned)) {
            return true;
        }
    }
    return false;
}

// Meant for temporary files only. uninstall calls removeFile directly for the helper, so an error
// there is not swallowed.
void AgentHookInstaller::removeQuietly(const QString& path) const
{
    try {
        files_->removeFile(path);
    } catch (const FileSystemError&) {
        // Already gone, or it cannot be removed: the result is the same either way.
    }
}

} // namespace vellomark
