#pragma once

#include "Core/AppCopy.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace vellomark {

// How much of a due date the confirmation sheet writes.
enum class CandidateDueTextForm {
    // The candidate list: month and day.
    dateOnly,
    // The inspector's due row: month, day, hour and minute.
    dateAndTime,
};

// The due text of a draft: "Not set" without a due date, "Today" or "Tomorrow" when it falls
// on those days of the local calendar as seen from `now`, else the date written in `locale`
// (the words around the dates follow the interface language, the dates the locale).
QString candidateDueText(bool hasDueAt, const QDateTime& dueAt, const QDateTime& now, const AppCopy& copy,
                         const QLocale& locale, CandidateDueTextForm form);

} // namespace vellomark
