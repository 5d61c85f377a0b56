#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace vellomark {

// One case of an enumeration stored as text, with the text it is stored as.
template <typename E> struct RawName {
    E value;
    const char* raw;
};

// The stored text of `value` in `table` (empty when the table lacks it).
template <typename E, std::size_t N> QString rawNameOf(const std::array<RawName<E>, N>& table, E value)
{
    for (const auto& entry : table) {
        if (entry.value == value) {
            return QString::fromLatin1(entry.raw);
        }
    }
    return {};
}

// Exact, case-sensitive match of a stored text; any other text gives nothing.
template <typename E, std::size_t N>
std::optional<E> valueOfRawName(const std::array<RawName<E>, N>& table, QStringView raw)
{
    for (const auto& entry : table) {
        if (raw == QLatin1String(entry.raw)) {
            return entry.value;
        }
    }
    return std::nullopt;
}

} // namespace vellomark
