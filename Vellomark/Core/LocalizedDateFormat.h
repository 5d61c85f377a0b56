#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace vellomark {

// Dates written the way a locale writes them, from a skeleton of the fields wanted (the
// Unicode date field symbols: "MMMd" for the abbreviated month and the day, "MMMdjmm" for
// those and the hour in the locale's own 12- or 24-hour form with the minute). The locale
// picks the order, the separators and the words. The date is shown in the local time zone.
// The C locale writes as American English does.
QString formatLocalizedDate(const QDateTime& date, const QString& skeleton, const QLocale& locale);

} // namespace vellomark
