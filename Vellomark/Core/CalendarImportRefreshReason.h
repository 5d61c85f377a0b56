#pragma once

#include <QString>

namespace vellomark {

// Why a calendar refresh runs: the Today list started it by itself, or the user asked.
enum class CalendarImportRefreshReason { Automatic, Manual };

// "automatic" or "manual".
inline QString toLogWord(CalendarImportRefreshReason reason)
{
    return reason == CalendarImportRefreshReason::Automatic ? QStringLiteral("automatic")
                                                            : QStringLiteral("manual");
}

} // namespace vellomark
