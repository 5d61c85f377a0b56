#pragma once

#include "AgentMonitoring/Core/AgentHookEnvelopeV1.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

namespace vellomark {

// Why the bridge refused a message, in the order the checks run.
enum class AgentBridgeValidationError {
    Oversized,
    Malformed,
    UnsupportedVersion,
    InvalidIdentity,
    InvalidTitle,
    InvalidWorkspace,
    InvalidOrigin,
    InvalidErrorKind,
};

// Thrown by the validator; never leaves the bridge server.
class AgentBridgeValidationException : public std::exception {
public:
    explicit AgentBridgeValidationException(AgentBridgeValidationError error) : error_(error) {}
    AgentBridgeValidationError error() const { return error_; }
    const char* what() const noexcept override;

private:
    AgentBridgeValidationError error_;
};

// Decoding and acceptance rules of the envelopes that arrive on the agent socket.
// Pure functions over bytes and values, free of any GUI dependency (the fuzz target
// builds them with Qt Core alone).
//
// Decoding reads exactly one JSON object (white space around it allowed) and is strict
// about its form: a known key with a value of the wrong type, an integer written as a
// fraction or exponent, a key that appears twice in any object, text that is not UTF-8,
// or an "occurredAt" that is not an internet date-time all make the message malformed.
// Keys it does not know are ignored, whatever their value; an optional key holding null
// reads as absent. "originProcessStartTime" is read only as a whole number from 0 beside an
// "originProcessID"; in any other form, or alone, it is ignored (the run then has no
// liveness check). "occurredAt" is read in the form the helper writes
// ("2026-01-05T09:00:00Z") and also with fractional seconds (kept to the millisecond)
// and with a numeric zone offset ("+08:00"), which is converted to UTC.
class AgentBridgeEnvelopeValidator {
public:
    AgentBridgeEnvelopeValidator() = delete;

    // Largest message the bridge accepts, the trailing line feed included.
    static constexpr qsizetype kMaximumMessageBytes = 16384;
    static constexpr int kHashLength = 64;
    static constexpr int kMaximumTitleLength = 80;
    static constexpr int kMaximumWorkspaceNameLength = 100;
    static constexpr int kMaximumOriginBundleIDLength = 160;

    // "providerFailure", "aborted", "unknown".
    static const QSet<QString>& allowedErrorKinds();

    // Bytes in, a valid envelope out; throws AgentBridgeValidationException.
    static AgentHookEnvelopeV1 decode(QByteArrayView bytes);
    // The acceptance rules in their fixed order; the first that fails is thrown.
    static void validate(const AgentHookEnvelopeV1& envelope);
    // The error `validate` would throw, or nothing.
    static std::optional<AgentBridgeValidationError> validationError(const AgentHookEnvelopeV1& envelope);

    // Exactly 64 characters, each 0-9 or a-f.
    static bool isSHA256(const QString& text);
    // Whether `bundleID` passes the origin rule: 1 to 160 characters, and no control
    // character, white space or line break.
    static bool isAcceptableOriginBundleID(const QString& bundleID);
};

} // namespace vellomark
