/*
 * Builds an ordered, duplicate-free list of folders from the environment, the home folder and
 * fixed system paths. npmPrefix supplies one of them, trying the environment before it reads
 * .npmrc through the given FileManager. Order matters, since a folder named twice keeps its
 * earlier place.
 */
#include "Platform/ExecutableSearchFolders.h"

#include <QDir>

namespace vellomark::ExecutableSearchFolders {

namespace {

constexpr qint64 kMaximumNpmrcBytes = 1024 * 1024;

// An absolute folder, or "~/..." below the home folder; anything else gives nothing.
QString absoluteFolder(QString folder, const QString& homeDirectory)
{
    folder = folder.trimmed();
    // With home "/home/me", "~/tools" becomes "/home/me/tools": mid(1) drops only the tilde. A
    // bare "~" or "~other/bin" is left as it is, is not absolute and so gives an empty string.
    if (folder.startsWith(QStringLiteral("~/"))) {
        folder = homeDirectory + folder.mid(1);
    }
    return QDir::isAbsolutePath(folder) ? QDir::cleanPath(folder) : QString();
}

QString npmPrefix(const ProcessEnvironment& environment, const QString& homeDirectory,
                  const FileManager& files)
{
    // The upper-case name is tried first. A value that is set but relative or empty does not end
    // the search; the next name and then .npmrc still get their turn.
    for (const char* name : {"NPM_CONFIG_PREFIX", "npm_config_prefix"}) {
        if (const auto value = environment.value(QString::fromLatin1(name))) {
            const QString folder = absoluteFolder(*value, homeDirectory);
            if (!folder.isEmpty()) {
                return folder;
            }
        }
    }
    const auto npmrc = files.readFile(homeDirectory + QStringLiteral("/.npmrc"), kMaximumNpmrcBytes);
    if (!npmrc) {
        return {};
    }
    for (const QString& line : QString::fromUtf8(*npmrc).split(QLatin1Char('\n'))) {
        // Splitting at the first "=" lets the value hold further ones, and a line that begins with
        // "=" has no key. The first "prefix" line decides, even when its folder is unusable.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == QStringLiteral("prefix")) {
            return absoluteFolder(line.mid(equals + 1), homeDirectory);
        }
    }
    return {};
}

} // namespace

QStringList forUser(const ProcessEnvironment& environment, const QString& homeDirectory,
                    const FileManager& files)
{
    QStringList folders;
    const auto add = [&folders](const QString& folder) {
        // Folders are compared as text, so entries are cleaned before they get here: "/usr/bin/"
        // from PATH then matches the "/usr/bin" added last.
        if (!folder.isEmpty() && !folders.contains(folder)) {
            folders.append(folder);
        }
    };
    for (const QString& entry :
         environment.value(QStringLiteral("PATH")).value_or(QString()).split(QLatin1Char(':'))) {
        if (QDir::isAbsolutePath(entry)) {
            add(QDir::cleanPath(entry));
        }
    }
    add(homeDirectory + QStringLiteral("/.local/bin"));
    const QString prefix = npmPrefix(environment, homeDirectory, files);
    if (!prefix.isEmpty()) {
        add(prefix + QStringLiteral("/bin"));
    }
    add(homeDirectory + QStringLiteral("/.npm-global/bin"));
    add(QStringLiteral("/usr/local/bin"));
    add(QStringLiteral("/usr/bin"));
    return folders;
}

} // namespace vellomark::ExecutableSearchFolders
