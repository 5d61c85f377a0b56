#pragma once

#include "Core/TaskCandidate.h"

#include <QString>

namespace vellomark {

// The one normalisation step every candidate passes before it is shown or stored.
namespace TaskCandidateSchema {

// The longest title kept, in characters as the user sees them.
inline constexpr qsizetype kMaxTitleLength = 30;
// Candidates below this confidence are always marked for review.
inline constexpr double kReviewConfidenceThreshold = 0.65;

// The normalised copy of `candidate`: title trimmed and cut to 30 characters,
// description and quote trimmed (empty becomes absent), estimated minutes kept only when
// positive, confidence clamped to 0...1, review flag set below 0.65, tags trimmed,
// lower-cased, de-duplicated and sorted. Throws VellomarkError::invalidAIResponse
// ("Task title is required.") when the title is empty.
TaskCandidate normalized(const TaskCandidate& candidate);

} // namespace TaskCandidateSchema

// The local review path: one candidate built from reviewed text without any service.
namespace TaskExtractionFallback {

// Builds a result with exactly one normalised candidate from `text`: the first line as
// title, the whole text as description (when it differs from the title), the first 160
// characters as source quote, medium priority, confidence 0.6, marked for review and
// tagged with `tag`. Throws VellomarkError::invalidAIResponse ("Text is required.") for
// empty text.
TaskExtractionResult makeReviewResult(const QString& text, const QString& summary, const QString& tag);

} // namespace TaskExtractionFallback

} // namespace vellomark
