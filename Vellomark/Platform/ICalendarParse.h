#pragma once

#include "Platform/ICalendarReader.h"

namespace vellomark {

// libical and the libraries it brings are a module of their own (vellomark-icalendar.so):
// loaded with the program, they cost every start-up time that the first frame waits for,
// and most starts read no calendar. ICalendarReader checks a text's shape and hands it here
// through the module's entry; the module is loaded with the first text and stays loaded.

// Reads a text whose shape `reader` has checked, for the window from `windowStart` to
// `windowEnd`, within `textDeadline` of `reader`'s clock (see ICalendarReader::read).
ICalendarReadResult parseICalendar(const ICalendarReader& reader, const QByteArray& data,
                                   std::chrono::steady_clock::time_point textDeadline,
                                   const QDateTime& windowStart, const QDateTime& windowEnd,
                                   const QString& calendarTitle, const std::atomic<bool>* stop);

// The module's file, looked for as every module is (see LoadableModule), and its entry,
// which calls parseICalendar and leaves the result in its last argument.
inline constexpr const char* kICalendarModuleFileName = "vellomark-icalendar.so";
inline constexpr const char* kICalendarParseEntry = "vellomark_parse_icalendar";
using ICalendarParseEntry = void (*)(const ICalendarReader&, const QByteArray&,
                                     std::chrono::steady_clock::time_point, const QDateTime&,
                                     const QDateTime&, const QString&, const std::atomic<bool>*,
                                     ICalendarReadResult*);

} // namespace vellomark
