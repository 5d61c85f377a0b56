#pragma once

#include "Core/VellomarkError.h"

#include <optional>

namespace vellomark {

// An answer of the backend that is not a success: a status outside 200...299, or no HTTP
// status at all (nothing). It is a VellomarkError carrying the client's finished message;
// the status tells why, for those who turn it into a text of their own.
class BackendExchangeError : public VellomarkError {
public:
    BackendExchangeError(std::optional<int> status, QString message)
        : VellomarkError(Kind::InvalidAIResponse, std::move(message)), status_(status)
    {
    }
    const std::optional<int>& status() const { return status_; }

private:
    std::optional<int> status_;
};

} // namespace vellomark
