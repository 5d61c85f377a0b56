#include "Core/ShortcutKeyToken.h"

#include <QStringList>

namespace vellomark {

namespace {

// The first letter of each word upper-case, the other letters lower-case.
QString capitalised(const QString& text)
{
    QString result = text.toLower();
    bool atWordStart = true;
    for (QChar& character : result) {
        if (character.isSpace()) {
            atWordStart = true;
        } else if (atWordStart) {
            character = character.toUpper();
            atWordStart = false;
        }
    }
    return result;
}

} // namespace

QList<ShortcutKeyToken> shortcutTokens(const CaptureHotKey& hotKey)
{
    // Named as a Linux keyboard labels them; the bits keep their stored meaning (command
    // is the Super key, option is Alt).
    struct Modifier {
        quint32 mask;
        const char* label;
        const char* spoken;
    };
    static constexpr Modifier kModifiers[] = {
        {HotKeyModifier::kCommand, "Super", "super"},
        {HotKeyModifier::kControl, "Ctrl", "control"},
        {HotKeyModifier::kOption, "Alt", "alt"},
        {HotKeyModifier::kShift, "Shift", "shift"},
    };
    QList<ShortcutKeyToken> tokens;
    for (const Modifier& modifier : kModifiers) {
        if (hotKey.carbonModifiers & modifier.mask) {
            tokens.append(
                {std::nullopt, QString::fromLatin1(modifier.label), QString::fromLatin1(modifier.spoken)});
        }
    }
    const QString label = hotKey.keyLabel.isEmpty() ? QStringLiteral("key") : hotKey.keyLabel;
    tokens.append({std::nullopt, label, label});
    return tokens;
}

QString readableShortcutTitle(const CaptureHotKey& hotKey)
{
    QStringList parts;
    for (const ShortcutKeyToken& token : shortcutTokens(hotKey)) {
        const QString label = capitalised(token.label);
        parts << (token.symbol ? *token.symbol + QLatin1Char(' ') + label : label);
    }
    return parts.join(QStringLiteral(" + "));
}

} // namespace vellomark
