#include "Platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vellomark::AppPaths {

namespace {

const QString kHookHelperName = QStringLiteral("VellomarkAgentHook");

} // namespace

QString homeDirectory()
{
    return QDir::homePath();
}

QString applicationSupportDirectory()
{
    // GenericDataLocation honours $XDG_DATA_HOME and falls back to ~/.local/share.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vellomark");
}

QString executableDirectory()
{
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString bundledHookHelperPath()
{
    return bundledHookHelperPath(executableDirectory());
}

QString bundledHookHelperPath(const QString& directory)
{
    const QString beside = directory + QLatin1Char('/') + kHookHelperName;
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    const QString installed =
        QDir::cleanPath(directory + QStringLiteral("/../libexec/vellomark/") + kHookHelperName);
    if (QFileInfo::exists(installed)) {
        return installed;
    }
    return beside;
}

QString runtimeDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

} // namespace vellomark::AppPaths
