#include "Core/ShortcutKeyToken.h"

#include <QHash>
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

// A token as said in a Chinese interface: modifiers by the names printed on their keys, the
// keys that have a common Chinese name by that name.
QString chineseSpokenToken(const ShortcutKeyToken& token)
{
    static const QHash<QString, QString> kNames{
        {QStringLiteral("super"), QStringLiteral("Super")},
        {QStringLiteral("control"), QStringLiteral("Control")},
        {QStringLiteral("alt"), QStringLiteral("Alt")},
        {QStringLiteral("shift"), QStringLiteral("Shift")},
        {QStringLiteral("space"), QStringLiteral("空格")},
        {QStringLiteral("return"), QStringLiteral("回车")},
        {QStringLiteral("enter"), QStringLiteral("回车")},
        {QStringLiteral("tab"), QStringLiteral("制表")},
        {QStringLiteral("delete"), QStringLiteral("删除")},
        {QStringLiteral("backspace"), QStringLiteral("退格")},
        {QStringLiteral("escape"), QStringLiteral("Esc")},
        {QStringLiteral("page up"), QStringLiteral("上翻页")},
        {QStringLiteral("page down"), QStringLiteral("下翻页")},
        {QStringLiteral("left"), QStringLiteral("左方向键")},
        {QStringLiteral("right"), QStringLiteral("右方向键")},
        {QStringLiteral("up"), QStringLiteral("上方向键")},
        {QStringLiteral("down"), QStringLiteral("下方向键")},
        {QStringLiteral("key"), QStringLiteral("按键")},
    };
    return kNames.value(token.accessibilityLabel.toLower(), token.accessibilityLabel);
}

} // namespace

QString spokenShortcut(const QList<ShortcutKeyToken>& tokens, AppLanguage language)
{
    QStringList parts;
    for (const ShortcutKeyToken& token : tokens) {
        parts << (language == AppLanguage::Chinese ? chineseSpokenToken(token) : token.accessibilityLabel);
    }
    return parts.join(language == AppLanguage::Chinese ? QStringLiteral(" 加 ") : QStringLiteral(" plus "));
}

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
