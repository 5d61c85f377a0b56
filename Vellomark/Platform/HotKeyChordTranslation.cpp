/*
 * Translates hot key chords between stored numbers and X11 ones, with constant tables for the keys
 * and bit tests for the modifiers. A key press is first reduced to one key symbol, then looked up
 * among the modifier keys and after that in the shared key table, which serves both directions. On
 * the modifier side, lockVariants adds the lock bits that significantModifiers strips, so both
 * need the same layout for a grabbed chord and its event to agree. Nothing is kept between calls.
 */
#include "Platform/HotKeyChordTranslation.h"

#include <Qt>
#include <X11/keysym.h>

#include <algorithm>
#include <utility>

namespace vellomark::HotKeyChord {

namespace {

// Key codes of the key positions (US layout) paired with the X11 key symbol that the
// same key produces without modifiers.
constexpr std::pair<quint32, quint32> kKeyTable[] = {
    {0, XK_a},
    {1, XK_s},
    {2, XK_d},
    {3, XK_f},
    {4, XK_h},
    {5, XK_g},
    {6, XK_z},
    {7, XK_x},
    {8, XK_c},
    {9, XK_v},
    {11, XK_b},
    {12, XK_q},
    {13, XK_w},
    {14, XK_e},
    {15, XK_r},
    {16, XK_y},
    {17, XK_t},
    {18, XK_1},
    {19, XK_2},
    {20, XK_3},
    {21, XK_4},
    {22, XK_6},
    {23, XK_5},
    {24, XK_equal},
    {25, XK_9},
    {26, XK_7},
    {27, XK_minus},
    {28, XK_8},
    {29, XK_0},
    {30, XK_bracketright},
    {31, XK_o},
    {32, XK_u},
    {33, XK_bracketleft},
    {34, XK_i},
    {35, XK_p},
    {36, XK_Return},
    {37, XK_l},
    {38, XK_j},
    {39, XK_apostrophe},
    {40, XK_k},
    {41, XK_semicolon},
    {42, XK_backslash},
    {43, XK_comma},
    {44, XK_slash},
    {45, XK_n},
    {46, XK_m},
    {47, XK_period},
    {48, XK_Tab},
    {49, XK_space},
    {50, XK_grave},
    {51, XK_BackSpace},
    {53, XK_Escape},
    {65, XK_KP_Decimal},
    {67, XK_KP_Multiply},
    {69, XK_KP_Add},
    {75, XK_KP_Divide},
    {76, XK_KP_Enter},
    {78, XK_KP_Subtract},
    {81, XK_KP_Equal},
    {82, XK_KP_0},
    {83, XK_KP_1},
    {84, XK_KP_2},
    {85, XK_KP_3},
    {86, XK_KP_4},
    {87, XK_KP_5},
    {88, XK_KP_6},
    {89, XK_KP_7},
    {91, XK_KP_8},
    {92, XK_KP_9},
    {122, XK_F1},
    {120, XK_F2},
    {99, XK_F3},
    {118, XK_F4},
    {96, XK_F5},
    {97, XK_F6},
    {98, XK_F7},
    {100, XK_F8},
    {101, XK_F9},
    {109, XK_F10},
    {103, XK_F11},
    {111, XK_F12},
    {105, XK_F13},
    {107, XK_F14},
    {113, XK_F15},
    {106, XK_F16},
    {64, XK_F17},
    {79, XK_F18},
    {80, XK_F19},
    {90, XK_F20},
    {114, XK_Help},
    {115, XK_Home},
    {116, XK_Prior},
    {117, XK_Delete},
    {119, XK_End},
    {121, XK_Next},
    {123, XK_Left},
    {124, XK_Right},
    {125, XK_Down},
    {126, XK_Up},
    {10, XK_section},
    {71, XK_Clear},
};

} // namespace

// Code 0 is a real key (XK_a), so callers must test whether the optional holds a value, not
// whether the code is nonzero. Modifier codes such as 55 are not in the table and give nothing
// here, although keyCodeForKeyPress returns them.
std::optional<quint32> keysymForKeyCode(quint32 keyCode)
{
    for (const auto& [code, keysym] : kKeyTable) {
        if (code == keyCode) {
            return keysym;
        }
    }
    return std::nullopt;
}

std::optional<quint32> keyCodeForKeysym(quint32 keysym)
{
    // The table lists letters in lower case only, so capitals are shifted first: XK_Q (0x51)
    // becomes XK_q (0x71) and finds code 12.
    if (keysym >= XK_A && keysym <= XK_Z) {
        keysym += XK_a - XK_A;
    }
    for (const auto& [code, symbol] : kKeyTable) {
        if (symbol == keysym) {
            return code;
        }
    }
    return std::nullopt;
}

std::optional<quint32> keyCodeForKeyPress(int qtKey, quint32 nativeVirtualKey)
{
    // The modifier keys, which have no code of their own in the table above.
    static constexpr std::pair<quint32, quint32> kModifierKeys[] = {
        {XK_Super_L, 55},   {XK_Super_R, 54},   {XK_Meta_L, 55},  {XK_Meta_R, 54},
        {XK_Shift_L, 56},   {XK_Shift_R, 60},   {XK_Alt_L, 58},   {XK_Alt_R, 61},
        {XK_Control_L, 59}, {XK_Control_R, 62}, {XK_Hyper_L, 55}, {XK_Hyper_R, 54},
    };
    // Qt keys outside Latin-1 that have a stored code (Latin-1 Qt keys equal their symbols).
    static constexpr std::pair<int, quint32> kQtKeys[] = {
        {Qt::Key_Return, XK_Return},
        {Qt::Key_Enter, XK_KP_Enter},
        {Qt::Key_Tab, XK_Tab},
        {Qt::Key_Backtab, XK_Tab},
        {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Escape, XK_Escape},
        {Qt::Key_Delete, XK_Delete},
        {Qt::Key_Home, XK_Home},
        {Qt::Key_End, XK_End},
        {Qt::Key_PageUp, XK_Prior},
        {Qt::Key_PageDown, XK_Next},
        {Qt::Key_Left, XK_Left},
        {Qt::Key_Right, XK_Right},
        {Qt::Key_Up, XK_Up},
        {Qt::Key_Down, XK_Down},
        {Qt::Key_Help, XK_Help},
        {Qt::Key_Clear, XK_Clear},
        {Qt::Key_Shift, XK_Shift_L},
        {Qt::Key_Control, XK_Control_L},
        {Qt::Key_Alt, XK_Alt_L},
        {Qt::Key_AltGr, XK_Alt_R},
        {Qt::Key_Meta, XK_Super_L},
        {Qt::Key_Super_L, XK_Super_L},
        {Qt::Key_Super_R, XK_Super_R},
    };
    // The symbol from the X server wins, since it tells left from right and keypad from main keys;
    // the Qt key counts only when this is 0.
    quint32 keysym = nativeVirtualKey;
    if (keysym == 0) {
        // Both numberings of the function keys run without gaps, so the offset carries over:
        // Qt::Key_F5 is 4 past F1, giving XK_F5 and then code 96. F20 is the last one in the key
        // table.
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F20) {
            keysym = XK_F1 + static_cast<quint32>(qtKey - Qt::Key_F1);
        } else if (qtKey > 0 && qtKey <= 0xff) {
            keysym = static_cast<quint32>(qtKey);
        } else {
            // A Qt key found in no branch leaves the symbol at 0, which ends as no result.
            for (const auto& [key, symbol] : kQtKeys) {
                if (key == qtKey) {
                    keysym = symbol;
                }
            }
        }
    }
    // Qt's plain Key_Control names no side and was mapped to the left symbol above, so it gives 59
    // here.
    for (const auto& [symbol, code] : kModifierKeys) {
        if (symbol == keysym) {
            return code;
        }
    }
    return keysym == 0 ? std::nullopt : keyCodeForKeysym(keysym);
}

// With the default layout, 0x300 (command and shift) gives 0x40 | 0x01 = 0x41. A layout field of 0
// adds no bit for its modifier.
quint16 x11ModifiersForMask(quint32 mask, const X11ModifierLayout& layout)
{
    quint16 modifiers = 0;
    if (mask & kCommandMask) {
        modifiers |= layout.super;
    }
    if (mask & kShiftMask) {
        modifiers |= kX11Shift;
    }
    if (mask & kOptionMask) {
        modifiers |= layout.alt;
    }
    if (mask & kControlMask) {
        modifiers |= kX11Control;
    }
    return modifiers;
}

quint32 maskForX11Modifiers(quint16 state, const X11ModifierLayout& layout)
{
    // Lock bits go first: with the default layout, state 0x51 (Super, Num Lock, Shift) becomes
    // 0x41 and then mask 0x300.
    const quint16 significant = significantModifiers(state, layout);
    quint32 mask = 0;
    if (layout.super && (significant & layout.super)) {
        mask |= kCommandMask;
    }
    if (significant & kX11Shift) {
        mask |= kShiftMask;
    }
    if (layout.alt && (significant & layout.alt)) {
        mask |= kOptionMask;
    }
    if (significant & kX11Control) {
        mask |= kControlMask;
    }
    return mask;
}

quint16 significantModifiers(quint16 state, const X11ModifierLayout& layout)
{
    // With the default layout this keeps the bits 0xED. Mod3 and Mod5 stay in the result, whereas
    // maskForX11Modifiers drops them unless the layout assigns them to Alt or Super.
    return static_cast<quint16>(state & 0xFF & ~kX11Lock & ~layout.numLock);
}

std::vector<quint16> lockVariants(quint16 modifiers, const X11ModifierLayout& layout)
{
    std::vector<quint16> variants;
    for (const quint16 extra : {quint16(0), kX11Lock, layout.numLock, quint16(kX11Lock | layout.numLock)}) {
        const quint16 variant = modifiers | extra;
        // Repeats arise when numLock is 0 or a lock bit is already in the modifiers. With the
        // default layout 0x41 gives 0x41, 0x43, 0x51 and 0x53; with numLock 0 only the first two
        // remain.
        if (std::find(variants.begin(), variants.end(), variant) == variants.end()) {
            variants.push_back(variant);
        }
    }
    return variants;
}

} // namespace vellomark::HotKeyChord
