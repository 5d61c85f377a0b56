#include "Core/LocalizedDateFormat.h"

#include <QHash>
#include <QMutex>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace vellomark {

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Formatters are costly to make and not safe to share between threads, so each one is made
// once per locale and skeleton and used under a lock.
class FormatterCache {
public:
    QString format(const QString& localeName, const QString& skeleton, UDate wallClock)
    {
        QMutexLocker lock(&mutex_);
        const QString key = localeName + QLatin1Char('|') + skeleton;
        auto found = formatters_.find(key);
        if (found == formatters_.end()) {
            found = formatters_.emplace(key, make(localeName, skeleton));
        }
        const std::shared_ptr<icu::SimpleDateFormat>& formatter = found.value();
        if (!formatter) {
            return {};
        }
        icu::UnicodeString text;
        formatter->format(wallClock, text);
        return fromIcu(text);
    }

private:
    static std::shared_ptr<icu::SimpleDateFormat> make(const QString& localeName, const QString& skeleton)
    {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(localeName.toUtf8().constData());
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status) || !generator) {
            return nullptr;
        }
        const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        auto formatter = std::make_shared<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        // The caller passes the local wall-clock time as if it were UTC.
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
        return formatter;
    }

    QMutex mutex_;
    QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formatters_;
};

} // namespace

QString formatLocalizedDate(const QDateTime& date, const QString& skeleton, const QLocale& locale)
{
    if (!date.isValid()) {
        return {};
    }
    static FormatterCache cache;
    const QString localeName =
        locale.language() == QLocale::C ? QStringLiteral("en_US_POSIX") : locale.name();
    // Qt's idea of local time decides the day and hour, as it does for every other date shown.
    const QDateTime local = date.toLocalTime();
    const QDateTime wallClock(local.date(), local.time(), Qt::UTC);
    return cache.format(localeName, skeleton, static_cast<UDate>(wallClock.toMSecsSinceEpoch()));
}

} // namespace vellomark
