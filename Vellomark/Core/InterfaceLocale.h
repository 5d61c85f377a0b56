#pragma once

#include "Core/AppLanguage.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace vellomark {

// The locale of the interface language: Simplified Chinese (China) or English (United
// States), whatever the desktop's own locale is.
QLocale interfaceLocale(AppLanguage language);

// A time of day as every task list shows it: "HH:mm" (24-hour) in the local time zone.
QString timeOfDayText(const QDateTime& date, AppLanguage language);

// The display format of a date and time field: the language's short date, then hour and
// minute as in timeOfDayText() ("2026/12/15 08:39", "12/15/26 08:39").
QString dateAndTimeFieldFormat(AppLanguage language);

} // namespace vellomark
