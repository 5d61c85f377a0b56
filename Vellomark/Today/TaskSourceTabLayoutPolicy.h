#pragma once

#include <QFont>
#include <QString>

namespace vellomark {

// The width of each source tab: its title measured in the 14 pt bold tab font, rounded up to
// a whole point, plus 16, and at least 70. The bold face is measured for every tab, so an
// unselected (semibold) title fits too.
namespace TaskSourceTabLayoutPolicy {

inline constexpr qreal kMinimumWidth = 70;
inline constexpr qreal kExtraWidth = 16;

const QFont& titleFont();
qreal width(const QString& title);
// The rule for a title that measures `measured` points.
qreal widthForMeasuredTitle(qreal measured);

} // namespace TaskSourceTabLayoutPolicy

} // namespace vellomark
