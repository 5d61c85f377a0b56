#pragma once

#include "support/QtPrinters.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

namespace vellomark::test {

// `object` with `key` set to `value`, or with `key` removed when `value` is undefined.
inline QJsonObject withKey(QJsonObject object, const char* key, const QJsonValue& value)
{
    if (value.isUndefined()) {
        object.remove(QLatin1String(key));
    } else {
        object.insert(QLatin1String(key), value);
    }
    return object;
}

// Checks that every case of an enumeration is written as its raw value, in order, and
// read back from it. `toRaw` is found next to the enumeration.
template <typename E, std::size_t N, typename FromRaw>
void expectRawValues(const std::array<E, N>& cases, const QStringList& raws, FromRaw fromRaw)
{
    ASSERT_EQ(static_cast<qsizetype>(N), raws.size());
    for (std::size_t i = 0; i < N; ++i) {
        EXPECT_EQ(toRaw(cases[i]), raws[static_cast<qsizetype>(i)]);
        EXPECT_EQ(fromRaw(raws[static_cast<qsizetype>(i)]), cases[i])
            << raws[static_cast<qsizetype>(i)].toStdString();
    }
}

} // namespace vellomark::test
