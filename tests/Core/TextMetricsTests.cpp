#include "Core/TextMetrics.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vellomark;

TEST(TextMetricsTests, CountsCharactersAsTheUserSeesThem)
{
    const struct {
        const char* name;
        QString text;
        qsizetype graphemes;
    } cases[] = {
        {"empty", QString(), 0},
        {"ascii", QStringLiteral("abc"), 3},
        {"chinese", QStringLiteral(u"买牛奶"), 3},
        {"combining accent", QStringLiteral(u"e\u0301te\u0301"), 3},
        {"emoji outside the BMP", QStringLiteral(u"\U0001F600x"), 2},
        {"flag", QStringLiteral(u"\U0001F1E8\U0001F1F3"), 1},
        {"skin tone", QStringLiteral(u"\U0001F44D\U0001F3FD"), 1},
        {"family joined by ZWJ", QStringLiteral(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1},
        {"CR LF", QStringLiteral("a\r\nb"), 3},
        // Scripts where Qt's own boundary finder splits more than ICU: the count must be
        // ICU's, the one the hook helper cuts titles with.
        {"Myanmar sentence", QStringLiteral(u"မြန်မာနိုင်ငံသည် အရှေ့တောင်အာရှတွင် တည်ရှိသော နိုင်ငံတစ်ခု ဖြစ်ပါသည်။"), 41},
        {"Myanmar word", QStringLiteral(u"ကျွန်တော်"), 4},
        {"Thai sara am before an emoji", QStringLiteral(u"น้ำ\U0001F600"), 2},
        {"Thai with an emoji", QStringLiteral(u"อัปเดตสถานะ\U0001F389"), 11},
        {"Devanagari candra e on a vowel", QStringLiteral(u"आॅफिस"), 3},
        {"Malayalam chillu with virama", QStringLiteral(u"എൻ്റെ പേര്"), 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(graphemeCount(c.text), c.graphemes) << c.name;
    }
}

TEST(TextMetricsTests, PrefixNeverCutsACharacterInHalf)
{
    const QString flags = QStringLiteral(u"\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5\U0001F1FA\U0001F1F8");
    EXPECT_EQ(graphemePrefix(flags, 2), QStringLiteral(u"\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5"));
    EXPECT_EQ(graphemePrefix(QStringLiteral(u"e\u0301x"), 1), QStringLiteral(u"e\u0301"));
    EXPECT_EQ(graphemePrefix(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(graphemePrefix(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    EXPECT_EQ(graphemePrefix(QStringLiteral("abc"), 0), QString());
    EXPECT_EQ(graphemePrefix(QString(), 3), QString());
    EXPECT_EQ(graphemePrefix(QStringLiteral(u"น้ำ\U0001F600x"), 2), QStringLiteral(u"น้ำ\U0001F600"));
    EXPECT_EQ(graphemePrefix(QStringLiteral(u"ကျွန်တော်"), 1), QStringLiteral(u"ကျွ"));
}

// The break iterator is kept per thread; threads counting at once agree with each other.
TEST(TextMetricsTests, CountsAlikeOnEveryThread)
{
    const QString text = QStringLiteral(u"ကျွန်တော် น้ำ\U0001F600 എൻ്റെ ");
    const qsizetype expected = graphemeCount(text);
    const QString expectedPrefix = graphemePrefix(text, 3);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                if (graphemeCount(text) != expected || graphemePrefix(text, 3) != expectedPrefix) {
                    ++mismatches;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(TextMetricsTests, TrimmedNonEmptyDropsWhiteSpaceAndLineBreaksAtBothEnds)
{
    const struct {
        QString text;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("\n a\t"), QStringLiteral("a")},
        {QStringLiteral("  two words  "), QStringLiteral("two words")},
        {QString(), std::nullopt},
        {QStringLiteral(" \t\r\n"), std::nullopt},
        {QStringLiteral(u"\u00A0\u3000\u2028\u2029\u0085\u000B\u000C"), std::nullopt},
        {QStringLiteral(u"\u3000任务\u3000"), QStringLiteral(u"任务")},
        {QStringLiteral(u"\u200Bx"), QStringLiteral(u"\u200Bx")}, // a zero-width space is not white space
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmedNonEmpty(c.text), c.expected) << c.text.toStdString();
    }
}
