#pragma once

#include "Core/AppSettings.h"

#include <QSet>
#include <QString>

#include <optional>

namespace vellomark {

// One key press while the shortcut recorder listens, already in the numbering stored hot
// keys use: the key's code (none for a key without a stored code), the modifier mask in
// HotKeyModifier bits and the key's text without modifiers.
struct RecordedKeyPress {
    std::optional<quint32> keyCode;
    quint32 modifiers = 0;
    QString characters;

    bool operator==(const RecordedKeyPress&) const = default;
};

// How the shortcut recorder turns key presses into capture hot keys.
namespace ShortcutRecorderKeys {

inline constexpr quint32 kEscapeKeyCode = 53;

// The codes of the modifier keys themselves (both Super, Shift, Alt and Ctrl keys, Fn);
// Caps Lock is not one of them.
const QSet<quint32>& modifierOnlyKeyCodes();

// The chord of a press, normalised to its preset; none without Super, Alt or Ctrl (Shift
// alone is not enough), for a modifier key alone, or for a key without a label.
std::optional<CaptureHotKey> makeCaptureHotKey(const RecordedKeyPress& press);

// The label of a key: the named keys ("space", "return", "page up", ...), the function keys
// ("F1" to "F20"), else the key's characters trimmed and upper-cased (empty without any).
QString keyLabel(quint32 keyCode, const QString& characters);
std::optional<QString> functionKeyLabel(quint32 keyCode);

} // namespace ShortcutRecorderKeys

} // namespace vellomark
