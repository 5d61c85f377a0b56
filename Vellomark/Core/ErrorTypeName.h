#pragma once

#include "Core/PrivacyLogger.h"

#include <QString>

#include <exception>

namespace vellomark {

// The kind of a failure, for the log: the unqualified name of the exception's type
// ("VellomarkError", "BackendTransportError"), followed for a VellomarkError by its kind and
// cause numbers ("VellomarkError/3/0"); "unknown" for what is no std::exception. Never the
// failure's text.
QString errorKindName(const std::exception_ptr& failure);
QString errorTypeName(const std::exception& error);
// The failure's kind as log metadata. The logger writes names, not values, so the kind (which
// holds no user text) is part of the name: "metadata_keys=error_type=BackendTransportError".
PrivacyLogMetadata errorKindMetadata(const std::exception_ptr& failure);

} // namespace vellomark
