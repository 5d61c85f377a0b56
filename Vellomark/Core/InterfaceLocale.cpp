/*
 * Picks one of two fixed locales, with any language other than Chinese falling to English; both
 * date helpers build on that choice and use a 24-hour clock.
 */
#include "Core/InterfaceLocale.h"

namespace vellomark {

QLocale interfaceLocale(AppLanguage language)
{
    return language == AppLanguage::Chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                            : QLocale(QLocale::English, QLocale::UnitedStates);
}

QString timeOfDayText(const QDateTime& date, AppLanguage language)
{
    return interfaceLocale(language).toString(date.toLocalTime(), QStringLiteral("HH:mm"));
}

QString dateAndTimeFieldFormat(AppLanguage language)
{
    return interfaceLocale(language).dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm");
}

} // namespace vellomark
