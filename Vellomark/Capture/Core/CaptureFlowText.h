#pragma once

#include "Core/AppCopy.h"
#include "Core/OCRResult.h"

#include <QString>

#include <exception>
#include <optional>

namespace vellomark {

// Texts, limits and small judgements shared by the two capture roads (the floating panels
// and the capture page) and the review sheet.
namespace CaptureFlowText {

// Both roads give recognition this long, in seconds; the service limits itself sooner.
inline constexpr double kRecognitionTimeLimitSeconds = 10;
// Extraction refuses texts longer than this many characters.
inline constexpr int kExtractionCharacterLimit = 12000;
// A recognised line below this confidence is low.
inline constexpr double kLowConfidenceThreshold = 0.55;

QString noTextMessage(const AppCopy& copy);
QString unreadableRegionMessage(const AppCopy& copy);
// What a cancelled selection fails with.
QString selectionCancelledMessage(const AppCopy& copy);
QString localReviewSummary(const AppCopy& copy);

// What a failure says to the user in the interface's language, and the name of its type for
// the log. Messages that arrive finished (the backend's own, the capture's) are kept; the core's
// few English-only answer checks are given in Chinese when the interface is.
struct FailureDescription {
    QString message;
    QString typeName;
};
FailureDescription describe(const std::exception_ptr& failure, const AppCopy& copy);

// What a failed extraction exchange says in the interface language: the extraction's own
// sentences for an answer that is not HTTP and for a status it does not accept, the backend's
// readable sentences for the rest. Nothing for a cancellation and for finished texts.
std::optional<QString> extractionFailureMessage(const std::exception_ptr& failure, const AppCopy& copy);

// What a failed capture means for what the road offers next, taken from the failure's cause
// where it was raised.
enum class FailureKind {
    Other,
    // The user cancelled: nothing is shown.
    Cancelled,
    // Screens may not be read: the error offers the screen access settings.
    NeedsScreenAccess,
    // Nothing was read (an empty, failed or too slow recognition, or no recognition on this
    // computer): the error offers Paste Text.
    OfferPasteText,
};
FailureKind kindOf(const std::exception_ptr& failure);
// At least one line was read with a confidence below the threshold.
bool hasLowConfidence(const OCRResult& result);

} // namespace CaptureFlowText

} // namespace vellomark
