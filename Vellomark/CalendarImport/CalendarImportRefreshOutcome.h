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

// How one calendar refresh ended.
struct CalendarImportRefreshOutcome {
    enum class Kind {
        Success,          // at least one source allowed, and the fetch completed
        NeedsUserAction,  // no source allowed, one still undecided
        PermissionDenied, // no source allowed, none undecided
        Failed,           // the fetch failed
    };
    Kind kind = Kind::Success;
    // Success only: keys pending after the refresh that were not pending before it.
    int newPendingCount = 0;
    // Success only: events and reminders are not both allowed.
    bool notAllSourcesGranted = false;

    bool operator==(const CalendarImportRefreshOutcome&) const = default;

    static CalendarImportRefreshOutcome success(int newPendingCount, bool notAllSourcesGranted)
    {
        return {Kind::Success, newPendingCount, notAllSourcesGranted};
    }
    static CalendarImportRefreshOutcome needsUserAction() { return {Kind::NeedsUserAction}; }
    static CalendarImportRefreshOutcome permissionDenied() { return {Kind::PermissionDenied}; }
    static CalendarImportRefreshOutcome failed() { return {Kind::Failed}; }
};

} // namespace vellomark
