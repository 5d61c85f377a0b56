#pragma once

#include "Core/ExtractionPlace.h"
#include "Core/TaskCandidate.h"

#include <QCoroTask>
#include <QString>

#include <stop_token>

namespace vellomark {

// Turns reviewed text into candidate tasks. Every candidate of the result is normalised.
class AIClient {
public:
    virtual ~AIClient() = default;

    // Throws VellomarkError (with a finished English message), BackendTransportError or
    // JsonDecodingError; a stop request ends the call with a "cancelled" failure.
    virtual QCoro::Task<TaskExtractionResult> extractTasks(QString text, std::stop_token stop = {}) = 0;

    // Where the text goes: to the backend, or nowhere (and why not).
    virtual ExtractionPlace extractionPlace() const { return ExtractionPlace::Backend; }
};

} // namespace vellomark
