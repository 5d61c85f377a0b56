/*
 * Formats the application version for display, and builds the map it is read from, with one key
 * shared by both sides.
 */
#include "Settings/Core/AppVersionPresentation.h"

#include "BundleInfo.h"

namespace vellomark {

namespace {

const QString kVersionKey = QStringLiteral("CFBundleShortVersionString");

} // namespace

QString AppVersionPresentation::displayVersion(const QVariantMap& infoDictionary)
{
    const QString missing = QStringLiteral("\u2014");
    const auto found = infoDictionary.constFind(kVersionKey);
    // The type must be QString itself: a number is not converted but reads as missing. " 1.4 "
    // becomes "v1.4".
    if (found == infoDictionary.constEnd() || found->typeId() != QMetaType::QString) {
        return missing;
    }
    const QString trimmed = found->toString().trimmed();
    return trimmed.isEmpty() ? missing : QStringLiteral("v") + trimmed;
}

QVariantMap AppVersionPresentation::applicationInfoDictionary()
{
    return {{kVersionKey, QString::fromUtf8(bundle::kVersion)}};
}

} // namespace vellomark
