#pragma once

#include <QString>
#include <QVariantMap>

namespace vellomark {

// The version shown in the general settings pane.
struct AppVersionPresentation {
    // "v" and the trimmed "CFBundleShortVersionString" of the bundle information; "—" when it
    // is missing, not text, or blank. The build number is never shown.
    static QString displayVersion(const QVariantMap& infoDictionary);
    // The running build's bundle information ("CFBundleShortVersionString" is its version).
    static QVariantMap applicationInfoDictionary();
};

} // namespace vellomark
