/*
 * Reads a JSON date string with the API's own parser and throws BackendDateError for a non-string
 * or unparsable value.
 */
#include "Capture/AIWebResult.h"

#include "Core/VellomarkAPIConfig.h"

namespace vellomark {

QDateTime decodeBackendDate(const QJsonValue& value)
{
    if (!value.isString()) {
        throw BackendDateError();
    }
    const auto date = VellomarkAPIConfig::parseDate(value.toString());
    if (!date) {
        throw BackendDateError();
    }
    return *date;
}

} // namespace vellomark
