/*
 * Answers for each provider whether its program can be found, which version it reports and whether
 * its hook configuration is usable, and condenses that into one compatibility value. detect()
 * reads the configuration first, then resolves the program path, and asks for a version only when
 * a path was found. Resolver and version reader are replaceable functions; the defaults test an
 * ordered list of paths and run the program found. Failures along the way become empty optionals
 * or status values, so a detection is returned for every outcome of these steps.
 */
#include "AgentMonitoring/Core/AgentProviderDetector.h"

#include "Platform/ExecutableSearchFolders.h"
#include "Platform/ProcessEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace vellomark {

namespace {

using Provider = AgentProviderDetector::Provider;

// Only a leading "~/" is expanded. mid(1) drops the tilde but keeps the slash, so with the home
// "/home/me" the path "~/.local/bin" becomes "/home/me/.local/bin"; absolute paths pass unchanged.
QString underHome(const QString& path, const QString& homeDirectory)
{
    return path.startsWith(QStringLiteral("~/")) ? homeDirectory + path.mid(1) : path;
}

} // namespace

// The default reader is built over files_, which works because files_ is declared before reader_
// in the class and so is initialized first.
AgentProviderDetector::AgentProviderDetector(QString homeDirectory,
                                             std::shared_ptr<const FileManager> fileManager,
                                             ExecutableResolver executableResolver,
                                             VersionReader versionReader,
                                             std::shared_ptr<HookConfigurationReader> configurationReader)
    : homeDirectory_(std::move(homeDirectory)),
      files_(fileManager ? std::move(fileManager) : FileManager::system()),
      reader_(configurationReader ? std::move(configurationReader)
                                  : std::make_shared<HookConfigurationReader>(files_)),
      executableResolver_(std::move(executableResolver)), versionReader_(std::move(versionReader))
{
    // The search folders are gathered once, here, and kept in the resolver; the files in them are
    // looked up anew at each detection.
    if (!executableResolver_) {
        executableResolver_ = defaultExecutableResolver(
            homeDirectory_, files_,
            ExecutableSearchFolders::forUser(ProcessEnvironment::system(), homeDirectory_, *files_));
    }
    // The lambda supplies the default limits, since a std::function of one argument cannot use
    // readVersion()'s default parameter.
    if (!versionReader_) {
        versionReader_ = [](const QString& path) { return readVersion(path); };
    }
}

AgentProviderDetector::Detection AgentProviderDetector::detect(Provider provider) const
{
    Detection detection;
    detection.provider = provider;
    detection.configurationPath =
        AgentHookInstaller(homeDirectory_, {}, {}, files_).configurationPath(provider);
    // One read serves both fields below, so presence and status describe the same state of the
    // file. A file that exists but cannot be used counts as present and Invalid.
    const auto file = reader_->read(detection.configurationPath);
    detection.configurationPresent = file->state != HookConfigurationFile::State::Missing;
    detection.configurationStatus = inspectConfiguration(*file);
    detection.executablePath = executableResolver_(provider);
    std::optional<SemanticVersion> version;
    if (detection.executablePath) {
        detection.version = versionReader_(*detection.executablePath);
        if (detection.version) {
            version = parseVersion(*detection.version);
        }
    }
    // Without a program, an existing configuration file still hints at an agent installed where
    // the resolver does not look, so the answer is Unknown instead of NotInstalled.
    if (!detection.executablePath) {
        detection.compatibility =
            detection.configurationPresent ? Compatibility::Unknown : Compatibility::NotInstalled;
    } else if (!version) {
        // Reached when the program gave no version text and also when its text holds no readable
        // number; detection.version still keeps the text in the second case.
        detection.compatibility = Compatibility::Unknown;
    } else if (*version < minimumVersion(provider)) {
        // Tested before the configuration, so an old version wins over a broken file: Claude Code
        // 2.1.77 with an invalid file is NeedsUpgrade, while 2.1.78 with the same file is Unknown.
        detection.compatibility = Compatibility::NeedsUpgrade;
    } else {
        detection.compatibility = detection.configurationStatus == ConfigurationStatus::Invalid
                                      ? Compatibility::Unknown
                                      : Compatibility::Supported;
    }
    return detection;
}

QList<AgentProviderDetector::Detection> AgentProviderDetector::detectAll() const
{
    QList<Detection> detections;
    for (const Provider provider : AgentHookInstaller::kAllProviders) {
        detections.append(detect(provider));
    }
    return detections;
}

std::optional<AgentProviderDetector::SemanticVersion> AgentProviderDetector::parseVersion(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("(?<![0-9])([0-9]+)\\.([0-9]+)(?:\\.([0-9]+))?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool majorOk = false;
    bool minorOk = false;
    SemanticVersion version;
    // The conversion fails for digits that exceed 64 bits; for major or minor that rejects the
    // whole version, without searching the text further.
    version.major = match.captured(1).toLongLong(&majorOk);
    version.minor = match.captured(2).toLongLong(&minorOk);
    if (!majorOk || !minorOk) {
        return std::nullopt;
    }
    bool patchOk = false;
    // With no third number the capture is empty and the conversion fails, so "2.3" reads as 2.3.0.
    const qint64 patch = match.captured(3).toLongLong(&patchOk);
    version.patch = patchOk ? patch : 0;
    return version;
}

// Versions compare major first, then minor, then patch, so 2.2.0 satisfies 2.1.78.
AgentProviderDetector::SemanticVersion AgentProviderDetector::minimumVersion(Provider provider)
{
    switch (provider) {
    case Provider::ClaudeCode:
        return {2, 1, 78};
    case Provider::Codex:
        return {0, 116, 0};
    case Provider::Cursor:
        return {2, 3, 0};
    }
    return {};
}

AgentProviderDetector::ConfigurationStatus
AgentProviderDetector::inspectConfiguration(const HookConfigurationFile& file)
{
    switch (file.state) {
    case HookConfigurationFile::State::Missing:
        return ConfigurationStatus::Missing;
    case HookConfigurationFile::State::Read:
        break;
    default:
        return ConfigurationStatus::Invalid;
    }
    // Read as the installer reads it; a key named twice in one object makes the file
    // ambiguous to the agent as well, and the installer leaves it alone.
    if (file.document->hasDuplicateKeys()) {
        return ConfigurationStatus::Invalid;
    }
    const QJsonObject& root = file.document->root();
    const QString hooks = QStringLiteral("hooks");
    // The contains() test is needed because value() of an absent key is not an object either: a
    // root without "hooks" is Valid, one with "hooks" set to null or an array is Invalid.
    return !root.contains(hooks) || root.value(hooks).isObject() ? ConfigurationStatus::Valid
                                                                 : ConfigurationStatus::Invalid;
}

AgentProviderDetector::ProgramCandidates AgentProviderDetector::linuxCandidates(Provider provider)
{
    switch (provider) {
    case Provider::ClaudeCode:
        // The installer's "local" installation keeps its own launcher below ~/.claude.
        return {{QStringLiteral("~/.claude/local/claude")}, {QStringLiteral("claude")}, {}, {}};
    case Provider::Codex:
        return {{}, {QStringLiteral("codex")}, {}, {}};
    case Provider::Cursor:
        return {{QStringLiteral("/usr/share/cursor/cursor"), QStringLiteral("/opt/Cursor/cursor"),
                 QStringLiteral("/opt/cursor/cursor")},
                {QStringLiteral("cursor"), QStringLiteral("cursor-agent"), QStringLiteral("agent")},
                {QStringLiteral("~/Applications"), QStringLiteral("~/.local/bin"), QStringLiteral("/opt")},
                QStringLiteral("cursor")};
    }
    return {};
}

AgentProviderDetector::ExecutableResolver
AgentProviderDetector::defaultExecutableResolver(QString homeDirectory,
                                                 std::shared_ptr<const FileManager> fileManager,
                                                 QStringList searchFolders, CandidateTable candidates)
{
    return [homeDirectory = std::move(homeDirectory), files = std::move(fileManager),
            searchFolders = std::move(searchFolders),
            candidates = std::move(candidates)](Provider provider) -> std::optional<QString> {
        const ProgramCandidates table = candidates(provider);
        QStringList paths;
        for (const QString& path : table.applicationPaths) {
            paths.append(underHome(path, homeDirectory));
        }
        for (const QString& folder : table.appImageFolders) {
            const QString directory = underHome(folder, homeDirectory);
            QStringList names = files->entryNames(directory);
            // Relies on entryNames() being sorted. Reversed, the last name is tried first, and
            // earlier ones remain as fallbacks if it is not executable.
            std::reverse(names.begin(), names.end());
            for (const QString& name : names) {
                if (name.startsWith(table.appImagePrefix, Qt::CaseInsensitive) &&
                    name.endsWith(QStringLiteral(".AppImage"), Qt::CaseInsensitive)) {
                    paths.append(directory + u'/' + name);
                }
            }
        }
        // Folder order outranks name order: "cursor-agent" in the first folder is chosen over
        // "cursor" in the second.
        for (const QString& folder : searchFolders) {
            for (const QString& name : table.executableNames) {
                paths.append(folder + u'/' + name);
            }
        }
        for (const QString& path : paths) {
            if (files->isExecutableFile(path)) {
                return path;
            }
        }
        return std::nullopt;
    };
}

std::optional<QString> AgentProviderDetector::readVersion(const QString& executablePath,
                                                          ProcessProbe::Limits limits)
{
    const ProcessProbe::Result result =
        ProcessProbe::run(executablePath, {QStringLiteral("--version")}, limits);
    // The exit status counts only after a normal exit, so the outcome is tested first.
    if (result.outcome != ProcessProbe::Result::Outcome::Exited || result.exitStatus != 0) {
        return std::nullopt;
    }
    // Stateless makes a UTF-8 sequence cut off at the end of the output an error instead of being
    // held for a later call. Decoding happens on conversion to QString, so hasError() must be
    // asked after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = QString(decoder.decode(result.output)).trimmed();
    if (decoder.hasError() || text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace vellomark
