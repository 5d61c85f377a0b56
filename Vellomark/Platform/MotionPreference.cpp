#include "Platform/MotionPreference.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace vellomark {

bool desktopPrefersReducedMotion()
{
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(QStringLiteral("gtk-3.0/settings.ini"));
    if (!QFile::exists(path)) {
        return false;
    }
    const QSettings settings(path, QSettings::IniFormat);
    const QString value =
        settings.value(QStringLiteral("Settings/gtk-enable-animations")).toString().trimmed().toLower();
    return value == QLatin1String("false") || value == QLatin1String("0") || value == QLatin1String("no");
}

} // namespace vellomark
