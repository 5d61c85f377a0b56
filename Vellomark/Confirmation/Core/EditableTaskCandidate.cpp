/*
 * Converts a candidate into an editable draft and back. The optional due date becomes a flag with
 * a date, and the tag list becomes one comma-separated text that splitTagsText takes apart again.
 * The draft's id is new on each conversion and is not carried back.
 */
#include "Confirmation/Core/EditableTaskCandidate.h"

#include "Core/TextMetrics.h"

namespace vellomark {

namespace {

const QString kTagSeparator = QStringLiteral(", ");

} // namespace

// Empty pieces are dropped and duplicates kept: "a, ,b,a" gives a, b, a.
QStringList splitTagsText(const QString& tagsText)
{
    QStringList tags;
    for (const QString& piece : tagsText.split(QLatin1Char(','))) {
        QString tag = trimmedText(piece);
        if (!tag.isEmpty()) {
            tags.append(std::move(tag));
        }
    }
    return tags;
}

EditableTaskCandidate EditableTaskCandidate::fromCandidate(const TaskCandidate& candidate, const Clock& clock)
{
    EditableTaskCandidate draft;
    draft.id = QUuid::createUuid();
    draft.title = candidate.title;
    draft.detail = candidate.description;
    draft.priority = candidate.priority;
    draft.hasDueAt = candidate.dueAt.has_value();
    // The current time only fills the field when there is no due date; the false flag keeps it out
    // of taskCandidate.
    draft.dueAt = candidate.dueAt.value_or(clock.now());
    draft.estimatedMinutes = candidate.estimatedMinutes;
    draft.sourceQuote = candidate.sourceQuote;
    draft.confidence = candidate.confidence;
    draft.needsReview = candidate.needsReview;
    draft.tagsText = candidate.tags.join(kTagSeparator);
    return draft;
}

TaskCandidate EditableTaskCandidate::taskCandidate() const
{
    TaskCandidate candidate;
    candidate.title = title;
    candidate.description = detail;
    candidate.priority = priority;
    if (hasDueAt) {
        candidate.dueAt = dueAt;
    }
    candidate.estimatedMinutes = estimatedMinutes;
    candidate.sourceQuote = sourceQuote;
    candidate.confidence = confidence;
    candidate.needsReview = needsReview;
    candidate.tags = splitTagsText(tagsText);
    return candidate;
}

} // namespace vellomark
