#pragma once

#include <QString>

#include <array>

namespace vellomark {

// The letter and fill of a friend's avatar. The same name always gets the same fill.
struct FriendAvatarRules {
    struct Fill {
        double red;
        double green;
        double blue;
        bool operator==(const Fill&) const = default;
    };
    // Blue, violet, green, brown-orange.
    static constexpr std::array<Fill, 4> kFills{
        {{0.18, 0.48, 0.72}, {0.47, 0.35, 0.78}, {0.16, 0.58, 0.40}, {0.72, 0.39, 0.25}}};

    // The first character of the trimmed name, upper-cased; "V" for a blank name.
    static QString letter(const QString& name);
    // The sum of the name's Unicode scalar values modulo 4 (the untrimmed name).
    static int fillIndex(const QString& name);
    static Fill fill(const QString& name) { return kFills.at(static_cast<std::size_t>(fillIndex(name))); }
};

} // namespace vellomark
