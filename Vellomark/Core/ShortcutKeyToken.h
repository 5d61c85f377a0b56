#pragma once

#include "Core/AppLanguage.h"
#include "Core/AppSettings.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellomark {

// One keycap of a key chord: its symbol (modifiers only), its label and the label read
// by assistive technology.
struct ShortcutKeyToken {
    std::optional<QString> symbol;
    QString label;
    QString accessibilityLabel;

    bool operator==(const ShortcutKeyToken&) const = default;
};

// The hot key as keycaps: one per set modifier, always in the order Super, Ctrl, Alt,
// Shift (the stored command, control, option and shift bits), then the key itself (its
// label, or "key" when the label is empty). Modifiers carry no symbol.
QList<ShortcutKeyToken> shortcutTokens(const CaptureHotKey& hotKey);

// The text form of a hot key: each token's capitalised label (after its symbol, when it
// has one), the tokens joined by " + " ("Ctrl + Alt + Space").
QString readableShortcutTitle(const CaptureHotKey& hotKey);

// The chord as a screen reader says it in the interface language: the tokens' accessibility
// labels joined by " plus " ("control plus alt plus space"), or in Chinese the modifiers'
// key names joined by " 加 " ("Control 加 Alt 加 空格").
QString spokenShortcut(const QList<ShortcutKeyToken>& tokens, AppLanguage language);

} // namespace vellomark
