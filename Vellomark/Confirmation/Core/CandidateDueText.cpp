/*
 * Chooses the due text by testing the cases in order: unset or invalid, today, tomorrow, then a
 * formatted date.
 */
#include "Confirmation/Core/CandidateDueText.h"

#include "Core/LocalizedDateFormat.h"

namespace vellomark {

QString candidateDueText(bool hasDueAt, const QDateTime& dueAt, const QDateTime& now, const AppCopy& copy,
                         const QLocale& locale, CandidateDueTextForm form)
{
    if (!hasDueAt || !dueAt.isValid()) {
        return copy.pick("Not set", "未设置");
    }
    // Comparing local days ignores the hours between: at 23:50, a task due at 00:10 already reads
    // "Tomorrow".
    const QDate day = dueAt.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today) {
        return copy.pick("Today", "今日");
    }
    if (day == today.addDays(1)) {
        return copy.pick("Tomorrow", "明天");
    }
    return formatLocalizedDate(
        dueAt, form == CandidateDueTextForm::dateOnly ? QStringLiteral("MMMd") : QStringLiteral("MMMdjmm"),
        locale);
}

} // namespace vellomark
