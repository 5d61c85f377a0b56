#include "Core/ShortcutKeyToken.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

TEST(ShortcutKeyToken, ReadableTitles)
{
    const struct {
        CaptureHotKey hotKey;
        QString title;
    } cases[] = {
        {CaptureHotKey{}, QStringLiteral("Ctrl + Alt + Space")},
        {CaptureHotKey::fromPreset(CaptureHotKeyPreset::OptionSpace), QStringLiteral("Alt + Space")},
        {CaptureHotKey{40, 0x100 | 0x200, QStringLiteral("K"), std::nullopt},
         QStringLiteral("Super + Shift + K")},
        {CaptureHotKey{116, 0x1000 | 0x800, QStringLiteral("page up"), std::nullopt},
         QStringLiteral("Ctrl + Alt + Page Up")},
        {CaptureHotKey{0, 0x200 | 0x800 | 0x1000 | 0x100, QStringLiteral("a"), std::nullopt},
         QStringLiteral("Super + Ctrl + Alt + Shift + A")},
        {CaptureHotKey{122, 0, QString(), std::nullopt}, QStringLiteral("Key")},
        {CaptureHotKey{122, 0, QStringLiteral("F1"), std::nullopt}, QStringLiteral("F1")},
        {CaptureHotKey{47, 0x100, QStringLiteral("PAGE   down"), std::nullopt},
         QStringLiteral("Super + Page   Down")},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(readableShortcutTitle(entry.hotKey), entry.title) << entry.title.toStdString();
    }
}

TEST(ShortcutKeyToken, TokensListModifiersInFixedOrderThenTheKey)
{
    const QList<ShortcutKeyToken> tokens = shortcutTokens(
        CaptureHotKey{49, 0x1000 | 0x800 | 0x200 | 0x100, QStringLiteral("space"), std::nullopt});
    ASSERT_EQ(tokens.size(), 5);
    EXPECT_EQ(tokens[0], (ShortcutKeyToken{std::nullopt, QStringLiteral("Super"), QStringLiteral("super")}));
    EXPECT_EQ(tokens[1].label, QStringLiteral("Ctrl"));
    EXPECT_EQ(tokens[2].label, QStringLiteral("Alt"));
    EXPECT_EQ(tokens[3].label, QStringLiteral("Shift"));
    EXPECT_EQ(tokens[4], (ShortcutKeyToken{std::nullopt, QStringLiteral("space"), QStringLiteral("space")}));
}

} // namespace
} // namespace vellomark
