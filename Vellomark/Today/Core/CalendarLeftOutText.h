#pragma once

#include "Core/AppCopy.h"
#include "Platform/CalendarStore.h"

#include <QString>

#include <vector>

namespace vellomark::CalendarLeftOutText {

// How many calendars the line names, and how long each name may be, in characters as the user
// sees them; the others are counted.
inline constexpr qsizetype kNamesShown = 3;
inline constexpr qsizetype kNameLength = 40;

// A file's name as the line shows it: each line break (LF, CR, VT, FF, NEL, the line and
// paragraph separators) as ↵ and every other control character as U+FFFD (the replacement
// character), so that the line stays one line of visible characters; a name longer than
// kNameLength keeps its beginning and end around "…". Isolated, so that a right-to-left name
// cannot reorder the sentence around it.
QString shownName(const QString& name);

// What the Local Calendar toolbar says of the calendars a fetch left out, in the language of
// `copy`: "Not imported: " and the first kNamesShown of them with their reasons, then "and N
// more"; empty when none was left out.
QString line(const std::vector<CalendarSkippedSource>& skipped, const AppCopy& copy);

} // namespace vellomark::CalendarLeftOutText
