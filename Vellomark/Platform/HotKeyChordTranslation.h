#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace vellomark {

// Stored hot keys keep the numbers of the original desktop platform: a virtual key code
// of the US keyboard's key positions (49 is Space) and a modifier mask with command
// 0x100, shift 0x200, option 0x800 and control 0x1000. These pure functions translate
// them to and from X11 key symbols and modifier masks.
namespace HotKeyChord {

inline constexpr quint32 kCommandMask = 0x100;
inline constexpr quint32 kShiftMask = 0x200;
inline constexpr quint32 kOptionMask = 0x800;
inline constexpr quint32 kControlMask = 0x1000;

// X11 core modifier bits (the "state" field of key events).
inline constexpr quint16 kX11Shift = 1 << 0;
inline constexpr quint16 kX11Lock = 1 << 1;
inline constexpr quint16 kX11Control = 1 << 2;
inline constexpr quint16 kX11Mod1 = 1 << 3;
inline constexpr quint16 kX11Mod2 = 1 << 4;
inline constexpr quint16 kX11Mod4 = 1 << 6;

// Which of Mod1..Mod5 carry Alt, Super and NumLock on the running X server (read from
// its modifier mapping). The defaults are the common layout.
struct X11ModifierLayout {
    quint16 alt = kX11Mod1;
    quint16 super = kX11Mod4;
    quint16 numLock = kX11Mod2;

    bool operator==(const X11ModifierLayout&) const = default;
};

// The X11 key symbol of a stored key code, or nothing for a code without a key here.
std::optional<quint32> keysymForKeyCode(quint32 keyCode);
// The stored key code of an X11 key symbol (letters in either case), or nothing.
std::optional<quint32> keyCodeForKeysym(quint32 keysym);

// The stored key code of a key press as Qt reports it: from the X11 key symbol when the
// press came from the X server (`nativeVirtualKey`), else from the Qt key. The modifier
// keys themselves map to the codes of the left and right Super, Shift, Alt and Ctrl keys.
std::optional<quint32> keyCodeForKeyPress(int qtKey, quint32 nativeVirtualKey);

// Command maps to Super, option to Alt; bits outside the four known ones are dropped.
quint16 x11ModifiersForMask(quint32 mask, const X11ModifierLayout& layout);
// The reverse: the stored mask of an X11 modifier state (lock keys ignored).
quint32 maskForX11Modifiers(quint16 state, const X11ModifierLayout& layout);

// The modifier state of a key event with Caps Lock, Num Lock and everything above the
// eight core modifiers (mouse buttons, keyboard group) masked out.
quint16 significantModifiers(quint16 state, const X11ModifierLayout& layout);

// The masks to grab so the chord works whatever the state of Caps Lock and Num Lock:
// plain, with Caps Lock, with Num Lock, with both (without repeats).
std::vector<quint16> lockVariants(quint16 modifiers, const X11ModifierLayout& layout);

} // namespace HotKeyChord

} // namespace vellomark
