/*
 * Stores the error with a UTF-8 copy of its message, which what() points into.
 */
#include "Core/VellomarkError.h"

namespace vellomark {

VellomarkError::VellomarkError(Kind kind, QString message, Cause cause)
    : kind_(kind), cause_(cause), message_(std::move(message)), utf8_(message_.toStdString())
{
}

} // namespace vellomark
