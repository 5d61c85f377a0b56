#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vellomark {

// The interface language, stored as its raw value ("en", "zh-Hans").
enum class AppLanguage { English, Chinese };

inline constexpr std::array<AppLanguage, 2> kAllAppLanguages{AppLanguage::English, AppLanguage::Chinese};

QString toRaw(AppLanguage language);
// Exact match of a raw value; anything else gives nothing.
std::optional<AppLanguage> appLanguageFromRaw(const QString& raw);

} // namespace vellomark
