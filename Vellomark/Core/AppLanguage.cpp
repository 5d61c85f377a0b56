/*
 * Converts the interface language to and from its stored text; both functions spell out the same
 * two literals, which must be changed together.
 */
#include "Core/AppLanguage.h"

namespace vellomark {

QString toRaw(AppLanguage language)
{
    return language == AppLanguage::Chinese ? QStringLiteral("zh-Hans") : QStringLiteral("en");
}

std::optional<AppLanguage> appLanguageFromRaw(const QString& raw)
{
    if (raw == QLatin1String("en")) {
        return AppLanguage::English;
    }
    if (raw == QLatin1String("zh-Hans")) {
        return AppLanguage::Chinese;
    }
    return std::nullopt;
}

} // namespace vellomark
