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
    struct Modifier {
        quint32 mask;
        const char16_t* symbol;
        const char* name;
    };
    static constexpr Modifier kModifiers[] = {
        {HotKeyModifier::kCommand, u"⌘", "command"},
        {HotKeyModifier::kControl, u"⌃", "control"},
        {HotKeyModifier::kOption, u"⌥", "option"},
        {HotKeyModifier::kShift, u"⇧", "shift"},
    };
    QList<ShortcutKeyToken> tokens;
    for (const Modifier& modifier : kModifiers) {
        if (hotKey.carbonModifiers & modifier.mask) {
            const QString name = QString::fromLatin1(modifier.name);
            tokens.append({QString::fromUtf16(modifier.symbol), name, name});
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
