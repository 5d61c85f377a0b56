#pragma once

#include "AgentMonitoring/Core/AgentHookInstaller.h"
#include "AgentMonitoring/Core/HookConfigurationReader.h"
#include "Platform/FileManager.h"
#include "Platform/ProcessProbe.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <compare>
#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

// Finds out, for each coding agent, whether its program is on this machine, which version
// it reports, whether its hook configuration file exists and is usable, and from that
// whether the agent is new enough for the hooks the installer writes.
//
// A plain value without state; detect() blocks while the version probe runs (up to about a
// second per agent), so it runs off the GUI thread. It never fails: every problem becomes a
// field of the detection.
class AgentProviderDetector {
public:
    using Provider = AgentHookInstaller::Provider;

    enum class ConfigurationStatus { Missing, Valid, Invalid };
    enum class Compatibility { NotInstalled, Supported, NeedsUpgrade, Unknown };

    struct SemanticVersion {
        qint64 major = 0;
        qint64 minor = 0;
        qint64 patch = 0;
        auto operator<=>(const SemanticVersion&) const = default;
    };

    struct Detection {
        Provider provider = Provider::ClaudeCode;
        std::optional<QString> executablePath;
        QString configurationPath;
        bool configurationPresent = false;
        ConfigurationStatus configurationStatus = ConfigurationStatus::Missing;
        // The whole "--version" output, trimmed.
        std::optional<QString> version;
        Compatibility compatibility = Compatibility::NotInstalled;
        bool operator==(const Detection&) const = default;
    };

    // Where an agent's program is looked for. Paths beginning "~/" lie below the home folder.
    struct ProgramCandidates {
        // Installed applications, checked first, in order.
        QStringList applicationPaths;
        // Program names looked for in each search folder, in order.
        QStringList executableNames;
        // Folders scanned for an AppImage whose name starts with `appImagePrefix` and ends
        // in ".AppImage" (both without regard to case); the last such name in sorted order
        // (normally the newest version) is the candidate.
        QStringList appImageFolders;
        QString appImagePrefix;
    };

    using ExecutableResolver = std::function<std::optional<QString>(Provider)>;
    using VersionReader = std::function<std::optional<QString>(const QString& executablePath)>;
    using CandidateTable = std::function<ProgramCandidates(Provider)>;

    // Without a resolver, the default resolver over the user's search folders; without a
    // version reader, readVersion() with its one-second limit; without a configuration
    // reader, one of its own over `fileManager` (an installer's reader shares what it read).
    AgentProviderDetector(QString homeDirectory,
                          std::shared_ptr<const FileManager> fileManager = FileManager::system(),
                          ExecutableResolver executableResolver = {}, VersionReader versionReader = {},
                          std::shared_ptr<HookConfigurationReader> configurationReader = {});

    Detection detect(Provider provider) const;
    // Claude Code, Codex, Cursor, in that order.
    QList<Detection> detectAll() const;

    // The first "major.minor[.patch]" in `text` (not preceded by a digit); a missing or
    // unreadable patch is 0.
    static std::optional<SemanticVersion> parseVersion(const QString& text);
    static SemanticVersion minimumVersion(Provider provider);
    // Missing, or valid when the file is a JSON object without duplicate keys whose "hooks"
    // member (when there is one) is an object; otherwise invalid (not a regular file, too
    // large, unreadable, not valid JSON).
    static ConfigurationStatus inspectConfiguration(const HookConfigurationFile& file);

    // Where the agents install on Linux.
    static ProgramCandidates linuxCandidates(Provider provider);
    // The first executable file among the provider's candidates: its applications, its
    // AppImages, then each search folder joined with each program name.
    static ExecutableResolver defaultExecutableResolver(QString homeDirectory,
                                                        std::shared_ptr<const FileManager> fileManager,
                                                        QStringList searchFolders,
                                                        CandidateTable candidates = &linuxCandidates);
    // Runs the program with "--version": the output (standard output and error) trimmed, or
    // nothing when it cannot start, overruns the limit (it is then ended), ends with a
    // non-zero status or by a signal, prints nothing or prints what is not UTF-8.
    static std::optional<QString> readVersion(const QString& executablePath,
                                              ProcessProbe::Limits limits = ProcessProbe::Limits{});

private:
    QString homeDirectory_;
    std::shared_ptr<const FileManager> files_;
    std::shared_ptr<HookConfigurationReader> reader_;
    ExecutableResolver executableResolver_;
    VersionReader versionReader_;
};

} // namespace vellomark
