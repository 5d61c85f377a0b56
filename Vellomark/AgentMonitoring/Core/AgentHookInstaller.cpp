/*
 * Adds Vellomark's hook entries to the configuration files of Claude Code, Codex and Cursor, takes
 * them out again, and looks after the helper program those entries run. A change has two stages:
 * plan() reads a file and works out its new bytes without writing, then apply() checks that the
 * file is still the one planned from, backs it up and replaces it. Installing puts the helper in
 * place before the entries are written; uninstalling removes the entries first and the helper
 * last. An entry counts as ours only if it equals ownedEntry() exactly.
 */
#include "AgentMonitoring/Core/AgentHookInstaller.h"

#include "AgentMonitoring/Core/HookConfigurationDocument.h"
#include "AgentMonitoring/Core/HookConfigurationReader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

#include <cerrno>

#include <sys/stat.h>

namespace vellomark {

namespace {

using Provider = AgentHookInstaller::Provider;
using InstallerError = AgentHookInstaller::InstallerError;

const QString kHooks = QStringLiteral("hooks");
const QString kVersion = QStringLiteral("version");
const QString kHelperName = QStringLiteral("VellomarkAgentHook");
// Part of each backup's file name and also what backUp() searches for when it looks for an earlier
// copy to reuse; copies made under another marker would not be found.
const QString kBackupMarker = QStringLiteral(".vellomark-backup-");
constexpr int kHookTimeoutSeconds = 2;
constexpr mode_t kHelperMode = 0755;
// A new configuration file may come to hold keys: only its owner reads it.
constexpr mode_t kNewFileMode = 0600;
// The reader's own limit, so that apply() re-reads a file under the same bound as the read its
// plan was made from.
constexpr qint64 kMaximumConfigurationBytes = HookConfigurationReader::kMaximumBytes;
constexpr qint64 kMaximumHelperBytes = 512 * 1024 * 1024;

// Cursor lists commands directly under an event; for the others a command sits inside a group that
// has its own list of hooks.
bool isNested(Provider provider)
{
    return provider != Provider::Cursor;
}

// Codex remembers the user's trust in each hook by its place in the file (event, group and
// handler index): a group taken out would move every later group of that event into
// another's place, and Codex would skip those hooks or ask about them again. Our group is
// therefore left as an empty group, which Codex reads as a group without handlers; an
// empty group at the end of a list holds no place for anything and is dropped.
bool keepsPlaces(Provider provider)
{
    return provider == Provider::Codex;
}

// The group {"hooks": []} marks a vacated place. It is compared as a whole value, so a group with
// a further member, such as a matcher, is not taken for a free place.
QJsonObject emptyGroup()
{
    return {{kHooks, QJsonArray{}}};
}

// The entries of one event with `owned` taken out (or put in), every other entry keeping
// its index.
QJsonArray mergedInPlace(const QJsonArray& entries, const QJsonValue& owned, bool installing)
{
    const QJsonValue placeholder = emptyGroup();
    QJsonArray result;
    bool placed = false;
    for (const QJsonValue& entry : entries) {
        // When installing, the first copy of our entry stays and later copies become placeholders:
        // [owned, A, owned] ends as [owned, A] once the tail is trimmed. When removing, each copy
        // becomes a placeholder, so [A, owned, B] ends as [A, empty, B].
        if (entry == owned && installing && !placed) {
            placed = true; // already in its place: it stays there
            result.append(entry);
        } else if (entry == owned) {
            result.append(placeholder);
        } else {
            result.append(entry);
        }
    }
    if (installing && !placed) {
        // Back into a place left empty earlier, where Codex may still know it, else at the end.
        qsizetype free = 0;
        // Stops at the first placeholder, or at size() if there is none: [empty, B] becomes
        // [owned, B], while [A, B] becomes [A, B, owned].
        while (free < result.size() && result.at(free) != placeholder) {
            ++free;
        }
        if (free < result.size()) {
            result.replace(free, owned);
        } else {
            result.append(owned);
        }
    }
    // Trimming the tail shifts no other index: [A, empty, B, empty] becomes [A, empty, B]. The
    // test for an empty list comes first because last() needs an element. A list of placeholders
    // alone ends up empty, and merged() then drops the event.
    while (!result.isEmpty() && result.last() == placeholder) {
        result.removeLast();
    }
    return result;
}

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
    for (const QChar ch : path) {
        // U+2028 and U+2029 separate lines and paragraphs, but Unicode does not class them as
        // control characters, so the category test alone would let them through.
        if (ch.category() == QChar::Other_Control || ch.unicode() == 0x2028 || ch.unicode() == 0x2029) {
            return false;
        }
    }
    return true;
}

// Codes without a case of their own, including 0 for a failure that carries no system error,
// become WriteFailed.
AgentHookProblem::Reason reasonOfErrorCode(int errorCode)
{
    switch (errorCode) {
    case ENOSPC:
    case EDQUOT:
        return AgentHookProblem::Reason::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return AgentHookProblem::Reason::PermissionDenied;
    case ELOOP:
        return AgentHookProblem::Reason::BrokenLink;
    default:
        return AgentHookProblem::Reason::WriteFailed;
    }
}

int errorCodeOf(const FileSystemError& error)
{
    return error.code().value();
}

// Whether any text in `value` contains one of `needles`.
bool containsText(const QJsonValue& value, const QStringList& needles)
{
    if (value.isString()) {
        const QString text = value.toString();
        return std::any_of(needles.cbegin(), needles.cend(),
                           [&text](const QString& needle) { return text.contains(needle); });
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(),
                           [&needles](const QJsonValue& element) { return containsText(element, needles); });
    }
    // Iterating over a QJsonObject yields its values, so text that stands only in a key is not
    // found. An empty object or array gives false.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::any_of(object.begin(), object.end(),
                           [&needles](const QJsonValue& member) { return containsText(member, needles); });
    }
    return false;
}

} // namespace

// The message is built by errorDescription(), which reads kind_, path_ and key_. These must be
// declared before message_, because C++ initialises members in the order of their declaration, not
// of this list.
InstallerError::InstallerError(Kind kind, QString path, QString key, int errorCode)
    : kind_(kind), path_(std::move(path)), key_(std::move(key)), errorCode_(errorCode),
      message_(errorDescription().toUtf8())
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
    case Kind::ConfigurationReadOnly:
        return QStringLiteral("The hook configuration at ") + path_ +
               QStringLiteral(" is read-only; it was left unchanged.");
    case Kind::ConfigurationNotOwned:
        return QStringLiteral("The hook configuration at ") + path_ +
               QStringLiteral(" belongs to another user; it was left unchanged.");
    case Kind::BrokenLink:
        return QStringLiteral("The hook configuration at ") + path_ +
               QStringLiteral(" lies behind a broken link; nothing was created there.");
    case Kind::DuplicateKeys:
        return QStringLiteral("The hook configuration at ") + path_ +
               QStringLiteral(" names the same key twice in one object; it was left unchanged.");
    case Kind::NotRegularFile:
        return QStringLiteral("The hook configuration at ") + path_ +
               QStringLiteral(" is not a regular file; it was left unchanged.");
    case Kind::TooLarge:
        return QStringLiteral("The hook configuration at ") + path_ + QStringLiteral(" is larger than ") +
               QString::number(kMaximumConfigurationBytes / (1024 * 1024)) +
               QStringLiteral(" MB; it was left unchanged.");
    }
    return {};
}

// Most kinds name their cause and map straight to a reason. The two raised for failed writes leave
// the switch and take their reason from the system error code: CannotCreateBackup with ENOSPC is
// reported as DiskFull.
AgentHookProblem InstallerError::problem() const
{
    using Reason = AgentHookProblem::Reason;
    switch (kind_) {
    case Kind::HelperMissing:
        return {Reason::HelperMissing, path_, {}};
    case Kind::MalformedConfiguration:
        return {Reason::NotValidJson, path_, {}};
    case Kind::IncompatibleConfiguration:
        return {Reason::IncompatibleValue, path_, key_};
    case Kind::ConfigurationReadOnly:
        return {Reason::ReadOnly, path_, {}};
    case Kind::ConfigurationNotOwned:
        return {Reason::NotOwned, path_, {}};
    case Kind::BrokenLink:
        return {Reason::BrokenLink, path_, {}};
    case Kind::DuplicateKeys:
        return {Reason::DuplicateKeys, path_, {}};
    case Kind::NotRegularFile:
        return {Reason::NotRegularFile, path_, {}};
    case Kind::TooLarge:
        return {Reason::TooLarge, path_, {}};
    case Kind::CannotCreateBackup:
    case Kind::CannotWriteAtomically:
        break;
    }
    return {reasonOfErrorCode(errorCode_), path_, {}};
}

// The path is the one recorded in the file error, which need not be a configuration file.
AgentHookProblem AgentHookInstaller::problem(const FileSystemError& error)
{
    return {reasonOfErrorCode(error.code().value()), error.path(), {}};
}

// files_ must be declared ahead of reader_, which is built from it, so that both work through the
// same file manager. A null fileManager selects the system one.
AgentHookInstaller::AgentHookInstaller(QString homeDirectory, QString applicationDataDirectory,
                                       QString helperSourcePath,
                                       std::shared_ptr<const FileManager> fileManager,
                                       std::function<QDateTime()> now, std::function<QString()> uniqueSuffix)
    : homeDirectory_(std::move(homeDirectory)),
      applicationDataDirectory_(std::move(applicationDataDirectory)),
      helperSourcePath_(std::move(helperSourcePath)),
      files_(fileManager ? std::move(fileManager) : FileManager::system()),
      reader_(std::make_shared<HookConfigurationReader>(files_)), now_(std::move(now)),
      uniqueSuffix_(std::move(uniqueSuffix))
{
    // Calling an empty std::function throws, so a caller that passes no clock gets the current UTC
    // time. The clock is used for naming backups.
    if (!now_) {
        now_ = [] { return QDateTime::currentDateTimeUtc(); };
    }
    // The suffix goes into the names of temporary files and backups; a fresh UUID keeps two
    // running installers from picking the same name.
    if (!uniqueSuffix_) {
        uniqueSuffix_ = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
    }
}

// This path is part of the hook command. If it changes, entries written with the old path no
// longer equal ownedEntry(), and neither hasInstalledHook() nor merged() recognises them.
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

// merged() visits these events and no others. An event dropped from a list here would leave the
// entries installed under it earlier in the user's file, even after an uninstall.
QStringList AgentHookInstaller::hookEvents(Provider provider)
{
    switch (provider) {
    case Provider::ClaudeCode:
        return {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop"), QStringLiteral("StopFailure"),
                QStringLiteral("SessionEnd")};
    case Provider::Codex:
        // Codex versions without "Interrupt" and "SessionEnd" ignore those members.
        return {QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop"), QStringLiteral("Interrupt"),
                QStringLiteral("SessionEnd")};
    case Provider::Cursor:
        return {QStringLiteral("beforeSubmitPrompt"), QStringLiteral("stop"), QStringLiteral("sessionEnd")};
    }
    return {};
}

// The helper is given the AgentProvider spelling, not the one from the member toRaw() below. The
// namespace must be written out because that member hides the free functions of the same name.
QString AgentHookInstaller::providerArgument(Provider provider)
{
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

// Compares with toRaw() exactly, case included: "codex" gives Codex, while "Codex" gives nothing.
std::optional<Provider> AgentHookInstaller::providerFromRaw(const QString& raw)
{
    for (const Provider provider : kAllProviders) {
        if (toRaw(provider) == raw) {
            return provider;
        }
    }
    return std::nullopt;
}

// The inverse of provider(). A new provider needs a case in both switches, otherwise the return
// after the switch would pass it off as Claude Code.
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

// Agents named more than once count once. An empty list gives an empty set, for which install()
// and uninstall() do nothing.
QSet<AgentHookInstaller::Provider> AgentHookInstaller::providers(const QList<AgentProvider>& agents)
{
    QSet<Provider> chosen;
    for (const AgentProvider agent : agents) {
        chosen.insert(provider(agent));
    }
    return chosen;
}

// The single quotes stop the shell from splitting the path at spaces or expanding a $ in it. The
// result has the form '/path/VellomarkAgentHook' --provider name.
QString AgentHookInstaller::hookCommand(Provider provider) const
{
    return QLatin1Char('\'') + shellQuotedHelperPath() + QStringLiteral("' --provider ") +
           providerArgument(provider);
}

// Inside single quotes a shell has no escape, so each quote in the path closes the string, adds an
// escaped quote and opens it again: /a'b becomes /a'\''b. The outer pair is left to hookCommand(),
// so that helperSpellings() can search for the bare form.
QString AgentHookInstaller::shellQuotedHelperPath() const
{
    QString quoted = installedHelperPath();
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return quoted;
}

// This value is also how our entry is found again: install, uninstall and the installed check
// compare whole entries with it. Changing a member, even the timeout, makes entries already in
// users' files look foreign.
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

// Gives nothing for a missing file, an unreadable one and invalid JSON alike. A caller that must
// tell these apart has to look at the reader's state itself, as mayRunHelper() does.
std::optional<QJsonObject> AgentHookInstaller::readRoot(const QString& path) const
{
    const auto file = reader_->read(path);
    if (file->state != HookConfigurationFile::State::Read) {
        return std::nullopt;
    }
    return file->document->root();
}

// True only if the helper is executable and each event of the provider holds our exact entry. One
// missing event, or an entry whose timeout the user changed, makes it false.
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

// Works on its own copy of the root and writes nothing to disk. Installing into a result that
// already holds our entries gives the same result again, which lets planFrom() detect that there
// is nothing to do.
QJsonObject AgentHookInstaller::merged(QJsonObject root, Provider provider, bool installing,
                                       const QString& path) const
{
    const bool hadHooks = root.contains(kHooks);
    const QJsonValue hooksValue = root.value(kHooks);
    // A "hooks" member that is present but null or a list is refused rather than overwritten; an
    // absent one reads as an empty object.
    if (hadHooks && !hooksValue.isObject()) {
        throw InstallerError(InstallerError::Kind::IncompatibleConfiguration, path, kHooks);
    }
    QJsonObject hooks = hooksValue.toObject();
    const QJsonValue owned = ownedEntry(provider);
    for (const QString& event : hookEvents(provider)) {
        const QJsonValue entriesValue = hooks.value(event);
        // An absent event also yields a value that is not an array, hence the contains() test:
        // absent means an empty list, while any other type is refused and reported under a key
        // such as hooks.Stop.
        if (hooks.contains(event) && !entriesValue.isArray()) {
            throw InstallerError(InstallerError::Kind::IncompatibleConfiguration, path,
                                 kHooks + u'.' + event);
        }
        QJsonArray entries;
        if (keepsPlaces(provider)) {
            entries = mergedInPlace(entriesValue.toArray(), owned, installing);
        } else {
            // Takes out each copy of our entry and, when installing, adds one at the end: [owned,
            // A, owned] becomes [A, owned]. Order counts in the later comparison, so a file where
            // our entry is not last is rewritten.
            for (const QJsonValue& entry : entriesValue.toArray()) {
                if (entry != owned) {
                    entries.append(entry);
                }
            }
            if (installing) {
                entries.append(owned);
            }
        }
        // An event left without entries loses its key, so uninstalling does not leave empty lists
        // behind.
        if (entries.isEmpty()) {
            hooks.remove(event);
        } else {
            hooks.insert(event, entries);
        }
    }
    // A version already in the file is kept whatever its value, and uninstalling does not take the
    // member out again.
    if (provider == Provider::Cursor && installing && !root.contains(kVersion)) {
        root.insert(kVersion, 1);
    }
    // An emptied object is written back only where the file had one: uninstalling from a file
    // without "hooks" does not add the member.
    if (!hooks.isEmpty() || hadHooks) {
        root.insert(kHooks, hooks);
    }
    return root;
}

// Throws if the change could not be carried out, which lets install() and uninstall() refuse
// before their first write.
AgentHookInstaller::PlannedChange AgentHookInstaller::plan(Provider provider, bool installing) const
{
    PlannedChange change = planFrom(provider, installing, *reader_->read(configurationPath(provider)));
    checkWritable(change);
    return change;
}

// Without replacement data nothing will be written, so a read-only file that already has the
// wanted contents raises no error. A folder that does not exist yet holds no file to protect.
void AgentHookInstaller::checkWritable(const PlannedChange& change) const
{
    if (!change.replacementData) {
        return;
    }
    const WriteTarget target = resolvedTarget(change.path);
    if (target.folderExists) {
        refuseProtected(target.path, change.path);
    }
}

// Reports failures under the path the caller asked for. A link loop (ELOOP) and a broken link on
// the way to a missing folder become BrokenLink; a plainly missing folder is no error here and
// comes back with folderExists false.
WriteTarget AgentHookInstaller::resolvedTarget(const QString& path) const
{
    WriteTarget target;
    try {
        target = files_->writeTarget(path);
    } catch (const FileSystemError& error) {
        if (errorCodeOf(error) == ELOOP) {
            throw InstallerError(InstallerError::Kind::BrokenLink, path);
        }
        throw InstallerError(InstallerError::Kind::CannotWriteAtomically, path, {}, errorCodeOf(error));
    }
    if (!target.folderExists && target.brokenLink) {
        throw InstallerError(InstallerError::Kind::BrokenLink, path);
    }
    return target;
}

// Returns the path to write to, with links resolved and its folder in place. A FileSystemError
// from creating the folders passes through to the caller unchanged.
QString AgentHookInstaller::preparedTarget(const QString& path) const
{
    WriteTarget target = resolvedTarget(path);
    if (!target.folderExists) {
        // Plainly missing folders (no link on their way): create them, then resolve again.
        files_->createDirectories(folderOf(target.path));
        target = resolvedTarget(path);
        if (!target.folderExists) {
            throw InstallerError(InstallerError::Kind::CannotWriteAtomically, path, {}, ENOENT);
        }
    }
    return target.path;
}

// Permission bits do not stop a process that may override them, and a rename replaces a
// file whatever its bits: the owner and the owner's write bit are checked instead.
void AgentHookInstaller::refuseProtected(const QString& target, const QString& report) const
{
    // No status means there is no file yet, and so nothing to protect. Errors name `report`, the
    // configured path, rather than the resolved target, which may lie elsewhere behind a link.
    const std::optional<FileStatus> status = files_->status(target);
    if (!status) {
        return;
    }
    if (status->owner != files_->userId()) {
        throw InstallerError(InstallerError::Kind::ConfigurationNotOwned, report);
    }
    // S_IWUSR is 0200: a file with mode 0444 is refused, one with 0644 passes.
    if ((status->permissions & S_IWUSR) == 0) {
        throw InstallerError(InstallerError::Kind::ConfigurationReadOnly, report);
    }
}

// A dry run for one provider: the plan is thrown away and only what it throws matters. The
// helper's source file is not looked at here; install() checks that itself.
std::optional<AgentHookProblem> AgentHookInstaller::installationProblem(Provider provider) const
{
    try {
        plan(provider, true);
    } catch (const InstallerError& error) {
        return error.problem();
    } catch (const FileSystemError& error) {
        return problem(error);
    }
    return std::nullopt;
}

AgentHookInstaller::PlannedChange AgentHookInstaller::planFrom(Provider provider, bool installing,
                                                               const HookConfigurationFile& file) const
{
    using State = HookConfigurationFile::State;
    // apply() relies on the two empty values: no original data means that the file did not exist,
    // and no replacement data means that there is nothing to write.
    PlannedChange change{provider, configurationPath(provider), std::nullopt, std::nullopt};
    switch (file.state) {
    case State::Missing:
    case State::Read:
        break;
    case State::NotRegularFile:
        throw InstallerError(InstallerError::Kind::NotRegularFile, change.path);
    case State::TooLarge:
        throw InstallerError(InstallerError::Kind::TooLarge, change.path);
    case State::Unreadable:
    case State::NotValidJson:
        throw InstallerError(InstallerError::Kind::MalformedConfiguration, change.path);
    }
    // A missing file is written as an empty object would be changed.
    static const HookConfigurationDocument kEmpty = *HookConfigurationDocument::read("{}\n");
    const HookConfigurationDocument& document = file.state == State::Read ? *file.document : kEmpty;
    // Two equal keys leave it unclear which one the agent reads.
    if (document.hasDuplicateKeys()) {
        throw InstallerError(InstallerError::Kind::DuplicateKeys, change.path);
    }
    if (file.state == State::Read) {
        // Kept byte for byte, since apply() compares these bytes with the file on disk and writes
        // them to the backup.
        change.originalData = file.data;
    }
    const QJsonObject& root = document.root();
    const QJsonObject result = merged(root, provider, installing, change.path);
    // Merging touches no other member.
    if (result.value(kHooks) != root.value(kHooks) || result.contains(kVersion) != root.contains(kVersion)) {
        // Stays unset when nothing differs, so a repeated install neither rewrites the file nor
        // adds a backup.
        change.replacementData = document.edited(result);
    }
    return change;
}

// The plans for all chosen providers are made before the first write, so one unfit configuration
// stops the whole install with nothing changed. Once writing has begun there is no rollback: if
// the second apply() throws, the first provider stays changed.
AgentHookInstaller::InstallationResult AgentHookInstaller::install(const QSet<Provider>& providers) const
{
    InstallationResult result{{}, installedHelperPath()};
    if (providers.isEmpty()) {
        return result;
    }
    if (!QFileInfo(helperSourcePath_).isAbsolute() || !files_->isExecutableFile(helperSourcePath_)) {
        throw InstallerError(InstallerError::Kind::HelperMissing, helperSourcePath_);
    }
    // The path becomes part of a shell command in each configuration, so an unusable one is
    // refused before anything is written.
    if (!isUsableInCommand(installedHelperPath())) {
        throw InstallerError(InstallerError::Kind::CannotWriteAtomically, installedHelperPath());
    }
    std::vector<PlannedChange> changes;
    // Walks the fixed list rather than the set, because a QSet has no defined order; the files are
    // then handled in the same order on each run.
    for (const Provider provider : kAllProviders) {
        if (providers.contains(provider)) {
            changes.push_back(plan(provider, true));
        }
    }
    // Comes before the configurations, so that an agent that picks up a new entry at once finds
    // the program it names.
    installHelperAtomically();
    for (PlannedChange& change : changes) {
        apply(std::move(change), true);
    }
    // Codex runs a new hook only after the user has trusted it, so its entries are reported as
    // pending although they are written.
    for (const Provider provider : providers) {
        result.providerStates.insert(provider, provider == Provider::Codex ? ProviderState::PendingHooksTrust
                                                                           : ProviderState::Installed);
    }
    return result;
}

void AgentHookInstaller::installHelperAtomically() const
{
    const QString target = installedHelperPath();
    if (!resolvedTarget(target).folderExists) {
        files_->createDirectories(folderOf(target));
    }
    // The temporary file lies in the target's folder because a rename works only within one file
    // system. There it swaps the helper in one step, and an agent starting it meanwhile gets the
    // old or the new program, not a partial one.
    const QString temporary =
        folderOf(target) + QStringLiteral("/.") + kHelperName + QStringLiteral("-tmp-") + uniqueSuffix_();
    bool failed = false;
    int errorCode = 0;
    try {
        const auto helper = files_->readFile(helperSourcePath_, kMaximumHelperBytes);
        // No contents count as a failure without a system error: the code stays 0 and is later
        // reported as WriteFailed.
        if (!helper) {
            failed = true;
        } else {
            files_->createNewFile(temporary, *helper, kHelperMode);
            files_->rename(temporary, target);
        }
    } catch (const FileSystemError& error) {
        failed = true;
        errorCode = errorCodeOf(error);
    }
    // After a successful rename the temporary name no longer exists and this does nothing; after a
    // failure it clears away what was written.
    removeQuietly(temporary);
    if (failed) {
        throw InstallerError(InstallerError::Kind::CannotWriteAtomically, target, {}, errorCode);
    }
}

void AgentHookInstaller::backUp(const QByteArray& original, const QString& target,
                                const QString& report) const
{
    // Never wider than the file it copies, and in the same folder, so never more open.
    const std::optional<FileStatus> status = files_->status(target);
    // The mask keeps the nine permission bits and drops set-user-ID, set-group-ID and sticky bits.
    const mode_t mode = (status ? status->permissions : kNewFileMode) & 0777;
    const QString folder = folderOf(target);
    const QString prefix = fileNameOf(target) + kBackupMarker;
    // One backup per distinct contents: one already made of these bytes, ours and no more
    // open than the file, serves.
    for (const QString& name : files_->entryNames(folder)) {
        if (!name.startsWith(prefix)) {
            continue;
        }
        const QString existing = folder + u'/' + name;
        const std::optional<FileStatus> existingStatus = files_->status(existing);
        // Bits the file itself lacks rule a copy out: with mode 0644, a copy at 0600 passes
        // because 0600 & ~0644 is 0, while one at 0664 leaves 0020 and fails. The contents are
        // read last, after the cheaper tests.
        if (existingStatus && existingStatus->owner == files_->userId() &&
            (existingStatus->permissions & ~mode & 0777) == 0 &&
            (!status || existingStatus->group == status->group) &&
            files_->readFile(existing, original.size()) == original) {
            return;
        }
    }
    // For hooks.json the name is hooks.json.vellomark-backup- followed by the milliseconds since
    // the epoch, a hyphen and the suffix, which separates two backups made in the same
    // millisecond.
    const QString backup =
        folder + u'/' + prefix + QString::number(now_().toMSecsSinceEpoch()) + u'-' + uniqueSuffix_();
    try {
        files_->createNewFile(backup, original, mode, status ? std::optional(status->group) : std::nullopt);
    } catch (const FileSystemError& error) {
        throw InstallerError(InstallerError::Kind::CannotCreateBackup, report, {}, errorCodeOf(error));
    }
}

void AgentHookInstaller::apply(PlannedChange change, bool installing) const
{
    // The first attempt, and one more when another program changed the file meanwhile.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Also reached on the second round, when the new plan finds that the other program's
        // version needs no change.
        if (!change.replacementData) {
            return;
        }
        const QString target = preparedTarget(change.path);
        // plan() checked this already, but the owner or the mode may have changed since then.
        refuseProtected(target, change.path);
        const std::optional<FileStatus> status = files_->status(target);
        // A file with several names is written in place: a new file renamed over one name
        // would part it from the others.
        const bool inPlace = status && status->type == FileStatus::Type::Regular && status->links > 1;
        QString temporary;
        if (!inPlace) {
            // Written in full before the comparison below, so that little is left to do between
            // that check and the rename.
            temporary = folderOf(target) + QStringLiteral("/.") + fileNameOf(target) +
                        QStringLiteral("-tmp-") + uniqueSuffix_();
            try {
                // The file keeps its group with its mode: the user's own group may be shared.
                files_->createNewFile(temporary, *change.replacementData,
                                      (status ? status->permissions : kNewFileMode) & 0777,
                                      status ? std::optional(status->group) : std::nullopt);
            } catch (const FileSystemError& error) {
                removeQuietly(temporary);
                throw InstallerError(InstallerError::Kind::CannotWriteAtomically, change.path, {},
                                     errorCodeOf(error));
            }
        }
        // Just before the rename: is the file still the one that was planned from?
        const bool exists = files_->fileExists(target);
        const auto current = exists ? files_->readFile(target, kMaximumConfigurationBytes) : std::nullopt;
        // A file that appeared or vanished since planning counts as changed too: if there was none
        // and one exists now, true == false fails the first test.
        const bool unchanged =
            exists == change.originalData.has_value() && (!exists || current == change.originalData);
        if (!unchanged) {
            if (!inPlace) {
                removeQuietly(temporary);
            }
            if (attempt == 0) {
                // Plans again from the file's present contents, so the other program's edits are
                // kept. This may throw, for instance when the file is no longer valid JSON. After
                // a second mismatch the loop ends and the error below is raised.
                change = plan(change.provider, installing);
            }
            continue;
        }
        // Backed up only now, so an attempt that changes nothing leaves no backup.
        if (change.originalData) {
            try {
                backUp(*change.originalData, target, change.path);
            } catch (const InstallerError&) {
                // Without a backup the configuration is left as it is: the prepared file goes and
                // the error is passed on.
                if (!inPlace) {
                    removeQuietly(temporary);
                }
                throw;
            }
        }
        try {
            if (inPlace) {
                files_->overwriteFile(target, *change.replacementData);
            } else {
                files_->rename(temporary, target);
            }
        } catch (const FileSystemError& error) {
            if (!inPlace) {
                removeQuietly(temporary);
            }
            throw InstallerError(InstallerError::Kind::CannotWriteAtomically, change.path, {},
                                 errorCodeOf(error));
        }
        return;
    }
    throw InstallerError(InstallerError::Kind::CannotWriteAtomically, change.path);
}

// Returns the configurations of the chosen providers that still mention the helper after our exact
// entries are gone. As in install(), all plans are made before the first file is written.
QStringList AgentHookInstaller::uninstall(const QSet<Provider>& providers, bool forceHelperRemoval) const
{
    if (providers.isEmpty()) {
        return {};
    }
    std::vector<PlannedChange> changes;
    for (const Provider provider : kAllProviders) {
        if (providers.contains(provider)) {
            changes.push_back(plan(provider, false));
        }
    }
    for (PlannedChange& change : changes) {
        apply(std::move(change), false);
    }
    // Our entries of these providers are gone: what still runs the helper there was changed
    // by the user, and stays theirs.
    QStringList edited;
    for (const Provider provider : kAllProviders) {
        const QString path = configurationPath(provider);
        if (providers.contains(provider) && mentionsHelper(path)) {
            edited.append(path);
        }
    }
    // This asks about all providers, not just the chosen ones, because another one may still run
    // the helper. A single yes keeps it; forceHelperRemoval skips the question.
    if (!forceHelperRemoval) {
        for (const Provider provider : kAllProviders) {
            if (mayRunHelper(provider)) {
                return edited;
            }
        }
    }
    // Unlike in removeQuietly(), a failure to remove the file is not swallowed here and reaches
    // the caller, with the entries already taken out.
    if (files_->fileExists(installedHelperPath())) {
        files_->removeFile(installedHelperPath());
    }
    return edited;
}

QStringList AgentHookInstaller::helperSpellings() const
{
    // As written by the installer (quotes escaped for the shell), plainly, and from the home
    // folder as a shell spells it.
    const QString helper = installedHelperPath();
    QStringList spellings{helper, shellQuotedHelperPath()};
    const QString home = homeDirectory_ + u'/';
    if (helper.startsWith(home)) {
        // `home` ends in a slash, so mid() drops it and each prefix brings its own: with home /h,
        // the helper /h/x/tool is also searched for as ~/x/tool. A helper outside the home folder
        // has only the first two spellings.
        const QString inHome = helper.mid(home.size());
        for (const char* prefix : {"~/", "$HOME/", "${HOME}/"}) {
            spellings.append(QLatin1String(prefix) + inHome);
        }
    }
    return spellings;
}

// False for a file that cannot be read, where mayRunHelper() says true: this one reports only
// mentions it has found.
bool AgentHookInstaller::mentionsHelper(const QString& path) const
{
    const auto root = readRoot(path);
    return root && containsText(*root, helperSpellings());
}

// Leans towards keeping the helper: the answer is no only if the file is missing, or if it has a
// hooks object and no text in it names the helper.
bool AgentHookInstaller::mayRunHelper(Provider provider) const
{
    const QString path = configurationPath(provider);
    if (reader_->read(path)->state == HookConfigurationFile::State::Missing) {
        return false;
    }
    const auto root = readRoot(path);
    if (!root || !root->value(kHooks).isObject()) {
        return true; // unreadable or unexpected: keep the helper
    }
    // Searches the whole document and not just the hooks, so a mention in any other setting keeps
    // the helper as well.
    return containsText(*root, helperSpellings());
}

// For clean-up, often while another error is being handled: a failure here must not take the place
// of the error that the caller is about to report.
void AgentHookInstaller::removeQuietly(const QString& path) const
{
    try {
        files_->removeFile(path);
    } catch (const FileSystemError&) {
        // Already gone, or it cannot be removed: the result is the same either way.
    }
}

} // namespace vellomark
