/*
 * Turns a recorded key press into a capture hot key, or refuses it. makeCaptureHotKey filters the
 * press by modifiers and key code, then asks keyLabel for a name, which tries the named keys, then
 * the function keys, then the typed characters. The tables are constant, so no result depends on
 * an earlier call.
 */
#include "Settings/Core/ShortcutRecorderKeys.h"

#include <utility>

namespace vellomark::ShortcutRecorderKeys {

namespace {

constexpr std::pair<quint32, const char*> kNamedKeys[] = {
    {36, "return"},     {48, "tab"},      {49, "space"},           {51, "delete"},
    {115, "home"},      {116, "page up"}, {117, "forward delete"}, {119, "end"},
    {121, "page down"}, {123, "left"},    {124, "right"},          {125, "down"},
    {126, "up"},
};

constexpr std::pair<quint32, const char*> kFunctionKeys[] = {
    {122, "F1"},  {120, "F2"},  {99, "F3"},   {118, "F4"},  {96, "F5"},   {97, "F6"},   {98, "F7"},
    {100, "F8"},  {101, "F9"},  {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"}, {107, "F14"},
    {113, "F15"}, {106, "F16"}, {64, "F17"},  {79, "F18"},  {80, "F19"},  {90, "F20"},
};

} // namespace

const QSet<quint32>& modifierOnlyKeyCodes()
{
    static const QSet<quint32> codes{54, 55, 56, 58, 59, 60, 61, 62, 63};
    return codes;
}

std::optional<QString> functionKeyLabel(quint32 keyCode)
{
    for (const auto& [code, label] : kFunctionKeys) {
        if (code == keyCode) {
            return QString::fromLatin1(label);
        }
    }
    return std::nullopt;
}

QString keyLabel(quint32 keyCode, const QString& characters)
{
    for (const auto& [code, label] : kNamedKeys) {
        if (code == keyCode) {
            return QString::fromLatin1(label);
        }
    }
    // Both tables come before the characters, so key 49 is "space" even though its own text would
    // trim to nothing.
    if (const auto function = functionKeyLabel(keyCode)) {
        return *function;
    }
    return characters.trimmed().toUpper();
}

std::optional<CaptureHotKey> makeCaptureHotKey(const RecordedKeyPress& press)
{
    constexpr quint32 kRequired =
        HotKeyModifier::kCommand | HotKeyModifier::kOption | HotKeyModifier::kControl;
    // Ctrl+Shift+A passes while Shift+A gives nothing. The key code is checked for presence before
    // it is dereferenced.
    if (!(press.modifiers & kRequired) || !press.keyCode || modifierOnlyKeyCodes().contains(*press.keyCode)) {
        return std::nullopt;
    }
    // Shift is kept when present, though it cannot qualify a chord; bits outside these four are
    // dropped.
    const quint32 mask = press.modifiers & (kRequired | HotKeyModifier::kShift);
    const QString label = keyLabel(*press.keyCode, press.characters).trimmed();
    // Reached by a key outside both tables whose characters are empty or only white space.
    if (label.isEmpty()) {
        return std::nullopt;
    }
    return CaptureHotKey{*press.keyCode, mask, label, std::nullopt}.normalizedToPreset();
}

} // namespace vellomark::ShortcutRecorderKeys
