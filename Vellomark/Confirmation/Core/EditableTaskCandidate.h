#pragma once

#include "Core/Clock.h"
#include "Core/TaskCandidate.h"
#include "Core/TodoTask.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace vellomark {

// The editable draft the confirmation sheet makes of one candidate. The identifier is the
// draft's identity for everything the sheet does (inclusion, focus, restore, removal); it
// is made once, with the draft, and survives edits and merges. Compared field by field,
// the identifier included, so two drafts made from one candidate are unequal.
struct EditableTaskCandidate {
    QUuid id;
    QString title;
    std::optional<QString> detail;
    TodoTaskPriority priority = TodoTaskPriority::Medium;
    // Whether the draft has a due date; `dueAt` always holds a date for the picker to show
    // and means nothing while this is false.
    bool hasDueAt = false;
    QDateTime dueAt;
    std::optional<qint64> estimatedMinutes;
    std::optional<QString> sourceQuote;
    double confidence = 0.0;
    bool needsReview = false;
    // The tags as one free text; the comma is the only separator.
    QString tagsText;

    bool operator==(const EditableTaskCandidate&) const = default;

    // A new draft (new identifier) of `candidate`: tags joined by ", ", and a due date of
    // the clock's present moment (with `hasDueAt` false) when the candidate has none.
    static EditableTaskCandidate fromCandidate(const TaskCandidate& candidate, const Clock& clock);

    // The draft as a candidate again, not yet normalised: the due date only while
    // `hasDueAt`, the tag text split at every comma with each piece trimmed and empty
    // pieces dropped (order, letter case and repeats kept), every other field as it is.
    TaskCandidate taskCandidate() const;
};

// The tag text split at every comma, each piece trimmed of white space and line breaks,
// empty pieces dropped, the order kept.
QStringList splitTagsText(const QString& tagsText);

} // namespace vellomark
