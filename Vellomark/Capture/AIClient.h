#pragma once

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

    // Whether the text stays on this computer (no backend is asked).
    virtual bool extractsOnThisComputer() const { return false; }
};

} // namespace vellomark
