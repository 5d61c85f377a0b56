#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace vellomark {

// The integer setting `name` of an XSETTINGS list, as a settings manager publishes it on
// X11 in the _XSETTINGS_SETTINGS property of its selection window (GNOME, XFCE, MATE,
// Cinnamon, LXQt's and others' daemons). Nothing when the list does not hold it, holds it
// with another type, or cannot be read; the list is another program's data and is read
// within its own length.
std::optional<qint32> xsettingsInteger(const QByteArray& settings, QByteArrayView name);

} // namespace vellomark
