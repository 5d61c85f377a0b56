#pragma once

#include "Core/ExtractionPlace.h"
#include "Core/OCRResult.h"
#include "Core/TaskCandidate.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace vellomark {

// One batch of candidates made from one reviewed text, as the capture pipeline hands it to
// the confirmation sheet, together with where the text came from. The sheet reads
// `extractionResult.tasks` and `extractionPlace`; the other fields travel with it for
// the pipeline's own use.
// Compared field by field.
struct TaskConfirmationSession {
    // New for every session; the capture page presents one sheet per identifier.
    QUuid id;
    // The recognised text and its blocks; absent for typed or pasted text.
    std::optional<OCRResult> ocrResult;
    TaskExtractionResult extractionResult;
    // True when the user typed or pasted the text instead of capturing it.
    bool createdFromManualText = false;
    // The reviewed text the candidates were made from.
    std::optional<QString> sourceText;
    // Where the candidates were extracted; the sheet says when it was on this computer, and
    // why.
    ExtractionPlace extractionPlace = ExtractionPlace::Backend;

    bool operator==(const TaskConfirmationSession&) const = default;
};

} // namespace vellomark
