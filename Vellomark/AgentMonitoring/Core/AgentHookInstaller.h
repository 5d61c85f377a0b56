#pragma once

#include "Core/AgentHookProblem.h"
#include "Core/AgentRun.h"
#include "Platform/FileManager.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

class HookConfigurationReader;
struct HookConfigurationFile;

// Puts the hook helper where the coding agents can run it and registers it in each agent's
// user-level hook configuration (~/.claude/settings.json, ~/.codex/hooks.json,
// ~/.cursor/hooks.json), and removes those registrations again.
//
// It changes only the entries it owns (an entry deeply equal to the one it writes with the
// current helper path) and keeps everything else the user or the agent wrote, in order. In
// Codex's file every other group also keeps its index (Codex keys the user's trust by it):
// a removed group of ours ahead of others leaves an empty group in its place, and a new one
// takes such a place back. A
// path is resolved as the system resolves it (the real folder first, then the file's links,
// each relative to the real folder that holds it), so a linked dotfiles folder or a linked
// file is edited at its real place and stays a link. A file whose owner has no write
// permission on it, or that belongs to another user, is never written; nothing is created
// along a link to a missing folder, and folders that are created are the owner's alone
// (0700).
//
// A file is replaced atomically: the new contents go to a temporary file created
// exclusively beside the real file, with the file's permissions set before any byte is
// written, flushed to disk and renamed over it. Just before the rename the file is read
// again; when another program changed it meanwhile, the change is planned once more from
// the new contents, and a second change fails the call: the other writer's change is never
// lost. Right before that rename the contents being replaced are backed up beside the real
// file, with its permissions, unless a backup there already holds the same bytes; backups
// are never deleted. A file with several hard links is written in place instead (after its
// backup), so that every name keeps showing the same file.
//
// The file is changed as text: the user's bytes outside our entries stay as they were
// (member order, numbers as written, indentation, line ends, a byte-order mark), and our
// entries are written in the file's own style. Neither a file larger than
// HookConfigurationReader::kMaximumBytes nor anything but a regular file is read or written.
//
// A plain value without state of its own (copies share a reader that reads a file again
// only when it changed); every operation is synchronous and blocks on the files, so every
// operation runs off the GUI thread. Never run two changing operations at once.
class AgentHookInstaller {
public:
    enum class Provider { ClaudeCode, Codex, Cursor };
    static constexpr std::array<Provider, 3> kAllProviders{Provider::ClaudeCode, Provider::Codex,
                                                           Provider::Cursor};

    enum class ProviderState { Installed, PendingHooksTrust };

    struct InstallationResult {
        QMap<Provider, ProviderState> providerStates;
        QString helperPath;
        bool operator==(const InstallationResult&) const = default;
    };

    // A failure the installer detects itself; file-system failures of creating folders and
    // removing the helper are FileSystemError instead.
    class InstallerError : public std::exception {
    public:
        enum class Kind {
            HelperMissing,
            MalformedConfiguration,
            IncompatibleConfiguration,
            CannotCreateBackup,
            CannotWriteAtomically,
            // The owner of the file has no write permission on it.
            ConfigurationReadOnly,
            // The file belongs to another user.
            ConfigurationNotOwned,
            // The file lies behind a link to a missing folder, or a loop of links.
            BrokenLink,
            // Some object of the file holds one key twice: it is unclear which the agent reads.
            DuplicateKeys,
            // A folder, a FIFO, a device or a socket stands where the file belongs.
            NotRegularFile,
            // The file is larger than the installer reads (HookConfigurationReader::kMaximumBytes).
            TooLarge,
        };
        // `errorCode`: the errno value of the failed system call, when there was one.
        InstallerError(Kind kind, QString path, QString key = {}, int errorCode = 0);
        Kind kind() const { return kind_; }
        const QString& path() const { return path_; }
        const QString& key() const { return key_; }
        int errorCode() const { return errorCode_; }
        // The user-facing message.
        QString errorDescription() const;
        // The reason and the file, for the interface.
        AgentHookProblem problem() const;
        const char* what() const noexcept override { return message_.constData(); }
        bool operator==(const InstallerError& other) const
        {
            return kind_ == other.kind_ && path_ == other.path_ && key_ == other.key_;
        }

    private:
        Kind kind_;
        QString path_;
        QString key_;
        int errorCode_ = 0;
        QByteArray message_;
    };

    // `homeDirectory`: the agents' files lie below it. `applicationDataDirectory`: the
    // application's own data folder ("$XDG_DATA_HOME/Vellomark"); the installed helper lies
    // below it. `helperSourcePath`: the helper built or installed with the application.
    AgentHookInstaller(QString homeDirectory, QString applicationDataDirectory, QString helperSourcePath,
                       std::shared_ptr<const FileManager> fileManager = FileManager::system(),
                       std::function<QDateTime()> now = {}, std::function<QString()> uniqueSuffix = {});

    const QString& homeDirectory() const { return homeDirectory_; }
    const QString& helperSourcePath() const { return helperSourcePath_; }
    // The reader of the agents' configuration files this installer (and its copies) use.
    const std::shared_ptr<HookConfigurationReader>& configurationReader() const { return reader_; }
    // "<applicationDataDirectory>/AgentIntegration/bin/VellomarkAgentHook".
    QString installedHelperPath() const;
    QString configurationPath(Provider provider) const;
    // The command written into the provider's configuration: the installed helper's path in
    // single quotes (each single quote in it written as '\''), " --provider " and the
    // provider's value ("CLAUDE_CODE", "CODEX", "CURSOR").
    QString hookCommand(Provider provider) const;
    // The entry the installer owns under each of the provider's events.
    QJsonObject ownedEntry(Provider provider) const;

    // Whether the helper is installed and every event of the provider lists the owned
    // entry. Never fails.
    bool hasInstalledHook(Provider provider) const;
    // Copies the helper and adds the owned entries of every given provider. Throws
    // InstallerError or FileSystemError.
    InstallationResult install(const QSet<Provider>& providers) const;
    // Removes the owned entries of the given providers, and the installed helper unless
    // (when not forced) some configuration still runs it: an owned entry of another
    // provider, or an entry the user changed from ours (recognised by the helper's path in
    // it, whatever else changed), which is the user's and stays. A file that cannot be read
    // keeps the helper as well. Returns the configuration files of the given providers that
    // still run the helper through such a changed entry. Throws like install().
    QStringList uninstall(const QSet<Provider>& providers, bool forceHelperRemoval) const;
    // What would stop installing the provider's hook now: a configuration file that is read
    // only, another user's, not valid JSON, incompatible, or behind a broken link. Nothing
    // when an installation would go through or has nothing to write. Read from disk now;
    // never fails.
    std::optional<AgentHookProblem> installationProblem(Provider provider) const;
    // The reason of a failed file-system call, for the interface.
    static AgentHookProblem problem(const FileSystemError& error);

    // The provider's hook events, in the order they are written.
    static QStringList hookEvents(Provider provider);
    // The value after "--provider".
    static QString providerArgument(Provider provider);
    // "claudeCode", "codex", "cursor"; fromRaw matches exactly.
    static QString toRaw(Provider provider);
    static std::optional<Provider> providerFromRaw(const QString& raw);
    // The run model's provider of the same agent.
    static AgentProvider agentProvider(Provider provider);
    static Provider provider(AgentProvider agent);
    static QSet<Provider> providers(const QList<AgentProvider>& agents);

    // Merges the owned entries of `provider` into (or out of) a configuration's root object.
    // Throws InstallerError (incompatible "hooks" or event members; `path` names the file).
    QJsonObject merged(QJsonObject root, Provider provider, bool installing, const QString& path) const;

private:
    struct PlannedChange {
        Provider provider;
        QString path;
        std::optional<QByteArray> originalData;
        std::optional<QByteArray> replacementData;
    };

    PlannedChange plan(Provider provider, bool installing) const;
    PlannedChange planFrom(Provider provider, bool installing, const HookConfigurationFile& file) const;
    // Refuses a change that must not be written (see InstallerError's kinds); the target
    // is left as it is.
    void checkWritable(const PlannedChange& change) const;
    // Where a write to `path` lands; fails for a broken link or a loop of links.
    WriteTarget resolvedTarget(const QString& path) const;
    // The same, with its missing folders created (0700) when no link leads to them.
    QString preparedTarget(const QString& path) const;
    void refuseProtected(const QString& target, const QString& report) const;
    void installHelperAtomically() const;
    void apply(PlannedChange change, bool installing) const;
    // Copies `original` beside `target` unless a backup there already holds those bytes.
    void backUp(const QByteArray& original, const QString& target, const QString& report) const;
    // The installed helper's path with each single quote written as '\''.
    QString shellQuotedHelperPath() const;
    // The ways a command may name the installed helper.
    QStringList helperSpellings() const;
    // Whether the file at `path` is a JSON object that names the helper anywhere.
    bool mentionsHelper(const QString& path) const;
    // Whether the provider's configuration may still run the helper; errs towards yes.
    bool mayRunHelper(Provider provider) const;
    std::optional<QJsonObject> readRoot(const QString& path) const;
    void removeQuietly(const QString& path) const;

    QString homeDirectory_;
    QString applicationDataDirectory_;
    QString helperSourcePath_;
    std::shared_ptr<const FileManager> files_;
    // Shared by copies: a file is read again only when it changed.
    std::shared_ptr<HookConfigurationReader> reader_;
    std::function<QDateTime()> now_;
    std::function<QString()> uniqueSuffix_;
};

// "claudeCode", "codex", "cursor".
inline QString toRaw(AgentHookInstaller::Provider provider)
{
    return AgentHookInstaller::toRaw(provider);
}

} // namespace vellomark
