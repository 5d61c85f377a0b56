#pragma once

#include "Core/AppCopy.h"

#include <QString>

#include <exception>
#include <optional>

namespace vellomark {

// Why an exchange with the backend failed, as far as a person can act on it. The network
// layer's own descriptions ("Connection refused") and the clients' internal texts are never
// shown; these are.
enum class BackendFailure {
    // No connection: nothing listens at the address, no route, no such host, TLS refused.
    Unreachable,
    // The backend stood still, or took longer than the exchange may take.
    TimedOut,
    // The backend refused the session (HTTP 401 or 403).
    SessionRefused,
    // An answer that is not HTTP, too large, or not the expected JSON.
    UnreadableAnswer,
    // Any other status outside 200...299.
    Unavailable,
    // No backend session is stored: nothing was sent.
    NoSession,
};

namespace BackendFailureText {

// The failure behind `error`; nothing for a cancellation and for errors that carry a
// finished text of their own (the backend's user message, a refused address).
std::optional<BackendFailure> classify(const std::exception_ptr& error);

// A short sentence in the interface language.
QString message(BackendFailure failure, const AppCopy& copy);

// The code a failure travels as between a store and its view ("backend_unreachable"), and
// back.
QString code(BackendFailure failure);
std::optional<BackendFailure> fromCode(const QString& code);

} // namespace BackendFailureText

} // namespace vellomark
