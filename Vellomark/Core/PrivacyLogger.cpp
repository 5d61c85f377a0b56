#include "Core/PrivacyLogger.h"

#include "BundleInfo.h"
#include "Platform/LogSink.h"

#include <QStringList>

namespace vellomark {

PrivacyLogger::PrivacyLogger()
    : PrivacyLogger(QString::fromLatin1(bundle::kIdentifier), QStringLiteral("privacy"))
{
}

PrivacyLogger::PrivacyLogger(QString subsystem, QString category)
    : subsystem_(std::move(subsystem)), category_(std::move(category))
{
}

QString PrivacyLogger::formatLine(const QString& event, const PrivacyLogMetadata& metadata)
{
    QStringList keys;
    for (const auto& entry : metadata) {
        keys << entry.first; // std::map keeps the keys sorted
    }
    return QStringLiteral("event=%1 metadata_keys=%2").arg(event, keys.join(QLatin1Char(',')));
}

void PrivacyLogger::info(const QString& event, const PrivacyLogMetadata& metadata) const
{
    LogSink::current().write(LogLevel::Info, subsystem_, category_, formatLine(event, metadata));
}

void PrivacyLogger::error(const QString& event, const PrivacyLogMetadata& metadata) const
{
    LogSink::current().write(LogLevel::Error, subsystem_, category_, formatLine(event, metadata));
}

} // namespace vellomark
