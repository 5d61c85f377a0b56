#include "Core/VellomarkError.h"

namespace vellomark {

VellomarkError::VellomarkError(Kind kind, QString message)
    : kind_(kind), message_(std::move(message)), utf8_(message_.toStdString())
{
}

} // namespace vellomark
