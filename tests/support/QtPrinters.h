#pragma once

// GoogleTest printers for Qt values, so failed expectations show readable text.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <ostream>

inline void PrintTo(const QString& value, std::ostream* out)
{
    *out << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QStringList& value, std::ostream* out)
{
    *out << '[' << value.join(QStringLiteral(", ")).toStdString() << ']';
}

inline void PrintTo(const QDateTime& value, std::ostream* out)
{
    *out << value.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

inline void PrintTo(const QUuid& value, std::ostream* out)
{
    *out << value.toString(QUuid::WithoutBraces).toStdString();
}
