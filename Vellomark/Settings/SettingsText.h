#pragma once

#include "UI/LanguageSource.h"

namespace vellomark {

// A settings text in the current language, picked each time it is drawn.
inline ui::TextProvider settingsText(const char* english, const char* chinese)
{
    return [english, chinese](const AppCopy& copy) { return copy.pick(english, chinese); };
}

} // namespace vellomark
