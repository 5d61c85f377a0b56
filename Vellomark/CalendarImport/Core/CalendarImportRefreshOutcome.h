#pragma once

#include "Core/CalendarImportRefreshReason.h"

#include <QString>

namespace vellomark {

// How one calendar refresh ended.
struct CalendarImportRefreshOutcome {
    enum class Kind {
        Success,          // at least one source allowed, and the fetch completed
        NeedsUserAction,  // no source allowed, one still undecided
        PermissionDenied, // no source allowed, none undecided
        Failed,           // the fetch failed
        Stopped,          // the application quit before the refresh ended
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
    static CalendarImportRefreshOutcome stopped() { return {Kind::Stopped}; }
};

} // namespace vellomark
