#pragma once

#include "Core/OCRResult.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace vellomark {

// The text a capture road hands to the review sheet. Compared field by field.
struct OCRReviewSession {
    // New for each review.
    QUuid id;
    QString text;
    // The recognition the text came from; absent for pasted text.
    std::optional<OCRResult> ocrResult;
    // True when the user pasted the text instead of capturing it.
    bool createdFromManualText = false;

    bool operator==(const OCRReviewSession&) const = default;
};

} // namespace vellomark
