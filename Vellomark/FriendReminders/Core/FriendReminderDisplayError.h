#pragma once

#include "Core/AppCopy.h"

#include <QString>

namespace vellomark {

// The text shown for the friend-reminder store's error message: a known failure code (the
// friend service's own and the backend exchange's) becomes a sentence in the interface
// language; anything else is the backend's own text for people and is shown as it stands.
QString friendReminderDisplayError(const QString& message, const AppCopy& copy);

} // namespace vellomark
