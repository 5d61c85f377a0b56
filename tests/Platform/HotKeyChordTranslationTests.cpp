/*
 * Checks the translation of hot key chords, a key code with a modifier mask, to X11 keysyms and
 * modifier bits and back. The tables cover both directions, and a loop over the low key codes ties
 * them together. Which modifier bit stands for alt, super or num lock comes from an
 * `X11ModifierLayout`, so the modifier tests pass one in.
 */
#include "Platform/HotKeyChordTranslation.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using namespace HotKeyChord;

TEST(HotKeyChordTranslation, KeyCodesMapToTheKeysOfTheSamePosition)
{
    // Key code 0 is a real key, so only nullopt can mean "no key". The codes have gaps (52, 127),
    // and 4000000 must give nullopt as well, however far it lies beyond the others.
    const struct {
        quint32 keyCode;
        std::optional<quint32> keysym;
    } cases[] = {
        {49, XK_space},     {0, XK_a},           {40, XK_k},
        {18, XK_1},         {29, XK_0},          {36, XK_Return},
        {53, XK_Escape},    {122, XK_F1},        {111, XK_F12},
        {64, XK_F17},       {90, XK_F20},        {116, XK_Prior},
        {126, XK_Up},       {76, XK_KP_Enter},   {50, XK_grave},
        {52, std::nullopt}, {127, std::nullopt}, {4000000, std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(keysymForKeyCode(entry.keyCode), entry.keysym) << entry.keyCode;
    }
}

TEST(HotKeyChordTranslation, KeysymsMapBackToKeyCodes)
{
    // XK_a and XK_A give the same code, since shift is kept in the mask and not in the key.
    const struct {
        quint32 keysym;
        std::optional<quint32> keyCode;
    } cases[] = {
        {XK_space, 49},
        {XK_a, 0},
        {XK_A, 0},
        {XK_K, 40},
        {XK_F5, 96},
        {XK_Next, 121},
        {XK_Hangul, std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(keyCodeForKeysym(entry.keysym), entry.keyCode) << entry.keysym;
    }
    // Also proves that no two of these codes share a keysym: one of them would come back as the
    // other.
    for (quint32 keyCode = 0; keyCode < 128; ++keyCode) {
        if (const auto keysym = keysymForKeyCode(keyCode)) {
            EXPECT_EQ(keyCodeForKeysym(*keysym), keyCode) << "round trip of " << keyCode;
        }
    }
}

TEST(HotKeyChordTranslation, MasksTranslateThroughTheModifierLayout)
{
    const X11ModifierLayout common;
    // Alt on bit 5 and super on bit 7, so option with command becomes 32 + 128 = 160. A numLock of
    // 0 means that no modifier bit carries it.
    const X11ModifierLayout unusual{.alt = 1 << 5, .super = 1 << 7, .numLock = 0};
    const struct {
        quint32 mask;
        X11ModifierLayout layout;
        quint16 x11;
    } cases[] = {
        {kOptionMask, common, kX11Mod1},
        {kOptionMask | kControlMask, common, kX11Mod1 | kX11Control},
        {kCommandMask | kShiftMask, common, kX11Mod4 | kX11Shift},
        {kCommandMask | kControlMask | kOptionMask | kShiftMask, common,
         kX11Mod4 | kX11Control | kX11Mod1 | kX11Shift},
        {0, common, 0},
        {kOptionMask | 0x80000 | 0x1, common, kX11Mod1},
        {kOptionMask | kCommandMask, unusual, (1 << 5) | (1 << 7)},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(x11ModifiersForMask(entry.mask, entry.layout), entry.x11) << entry.mask;
        // The way back can only give the four known modifiers: the row with 0x80000 and 0x1 added
        // returns as kOptionMask alone.
        EXPECT_EQ(maskForX11Modifiers(entry.x11, entry.layout),
                  entry.mask & (kCommandMask | kControlMask | kOptionMask | kShiftMask))
            << entry.mask;
    }
}

TEST(HotKeyChordTranslation, LockKeysAndHighBitsAreNotSignificant)
{
    const X11ModifierLayout layout;
    // 0x100 and 0x2000 lie above the eight modifier bits of an X11 state, where the pointer
    // buttons are reported, and have to be dropped.
    const struct {
        quint16 state;
        quint16 significant;
    } cases[] = {
        {kX11Mod1, kX11Mod1},
        {kX11Mod1 | kX11Lock, kX11Mod1},
        {kX11Mod1 | kX11Mod2, kX11Mod1},
        {kX11Mod1 | kX11Lock | kX11Mod2 | 0x100 | 0x2000, kX11Mod1},
        {kX11Control | kX11Shift, kX11Control | kX11Shift},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(significantModifiers(entry.state, layout), entry.significant) << entry.state;
    }
    EXPECT_EQ(maskForX11Modifiers(kX11Mod1 | kX11Lock | kX11Mod2, layout), kOptionMask);
}

TEST(HotKeyChordTranslation, EveryChordIsGrabbedWithEachLockCombination)
{
    const X11ModifierLayout layout;
    // A grab in X11 matches the exact modifier state, so a chord grabbed once would fail while
    // caps lock or num lock is on. Two locks give 2 x 2 = 4 variants, compared here in their
    // order.
    EXPECT_EQ(lockVariants(kX11Mod1, layout),
              (std::vector<quint16>{kX11Mod1, kX11Mod1 | kX11Lock, kX11Mod1 | kX11Mod2,
                                    kX11Mod1 | kX11Lock | kX11Mod2}));
    // With a num lock bit of 0, adding it changes nothing: the list must shrink to two and not
    // repeat them.
    const X11ModifierLayout withoutNumLock{.numLock = 0};
    EXPECT_EQ(lockVariants(kX11Mod1, withoutNumLock), (std::vector<quint16>{kX11Mod1, kX11Mod1 | kX11Lock}));
}

} // namespace
} // namespace vellomark
