/*
 * Derives an avatar's letter and fill index from the name alone, with no stored state.
 */
#include "FriendReminders/Core/FriendAvatarRules.h"

#include "Core/TextMetrics.h"

namespace vellomark {

QString FriendAvatarRules::letter(const QString& name)
{
    const QString trimmed = trimmedText(name);
    if (trimmed.isEmpty()) {
        return QStringLiteral("V");
    }
    return graphemePrefix(trimmed, 1).toUpper();
}

int FriendAvatarRules::fillIndex(const QString& name)
{
    // "Al" sums to 65 + 108 = 173, and 173 % 4 is 1; an empty name gives 0.
    quint64 sum = 0;
    for (const char32_t scalar : name.toUcs4()) {
        sum += scalar;
    }
    return static_cast<int>(sum % kFills.size());
}

} // namespace vellomark
