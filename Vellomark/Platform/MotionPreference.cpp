/*
 * Reads animation switches from desktop configuration files and turns a set of such answers into
 * one decision about motion. Both readers check a file's kind before QSettings opens it, then
 * parse the stored text into true, false or no answer. reducedMotionFrom calls neither reader
 * itself, so the caller gathers the answers and passes them in.
 */
#include "Platform/MotionPreference.h"

#include "Platform/PlainFile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace vellomark {
namespace {

// QSettings opens the file and waits on a FIFO found there: only a plain file is read.
bool isPlainFile(const QString& path)
{
    return PlainFile::kindOf(path) == PlainFile::Kind::Plain;
}

std::optional<bool> booleanText(const QString& text)
{
    // Spaces and case are ignored, so " No " gives false. A missing key arrives as empty text,
    // matches neither list and so gives no answer.
    const QString value = text.trimmed().toLower();
    if (value == QLatin1String("false") || value == QLatin1String("0") || value == QLatin1String("no")) {
        return false;
    }
    if (value == QLatin1String("true") || value == QLatin1String("1") || value == QLatin1String("yes")) {
        return true;
    }
    return std::nullopt;
}

// The first of `relativePath`'s files under the configuration folders (the user's first)
// that holds `key`.
std::optional<QString> configurationValue(const QString& relativePath, const QString& key)
{
    for (const QString& path :
         QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, relativePath)) {
        if (!isPlainFile(path)) {
            continue;
        }
        const QSettings settings(path, QSettings::IniFormat);
        // A file that lacks the key or cannot be parsed does not end the search; the next folder's
        // file is tried.
        if (settings.status() == QSettings::NoError && settings.contains(key)) {
            return settings.value(key).toString();
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<bool> gtkSettingsEnableAnimations()
{
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(QStringLiteral("gtk-3.0/settings.ini"));
    if (!isPlainFile(path)) {
        return std::nullopt;
    }
    const QSettings settings(path, QSettings::IniFormat);
    return booleanText(settings.value(QStringLiteral("Settings/gtk-enable-animations")).toString());
}

std::optional<bool> kdeEnablesAnimations()
{
    const std::optional<QString> factor =
        configurationValue(QStringLiteral("kdeglobals"), QStringLiteral("KDE/AnimationDurationFactor"));
    if (!factor) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = factor->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value > 0;
}

bool reducedMotionFrom(std::initializer_list<std::optional<bool>> animationSwitches)
{
    for (const std::optional<bool>& enabled : animationSwitches) {
        // An empty optional is not equal to false, so silence never reduces motion: {nothing,
        // true} gives false, {true, false} gives true.
        if (enabled == false) {
            return true;
        }
    }
    return false;
}

} // namespace vellomark
