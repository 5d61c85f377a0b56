#include "Core/OutsideText.h"
#include "Core/TextMetrics.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

const QString kFSI = QStringLiteral("\u2068");
const QString kPDI = QStringLiteral("\u2069");

TEST(OutsideTextTest, BoundedTextKeepsWholeClustersAndMarksACut)
{
    struct Case {
        QString text;
        qsizetype max;
        QString expected;
    };
    const QString family = QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467");
    const std::vector<Case> cases{
        {QStringLiteral("Tea"), 3, QStringLiteral("Tea")},
        {QStringLiteral("Tea time"), 4, QStringLiteral("Tea\u2026")},
        {QString(), 4, QString()},
        {QStringLiteral("e\u0301e\u0301e\u0301"), 3, QStringLiteral("e\u0301e\u0301e\u0301")},
        {QStringLiteral("e\u0301e\u0301e\u0301e\u0301"), 3, QStringLiteral("e\u0301e\u0301\u2026")},
        {family + family + family, 2, family + QStringLiteral("\u2026")},
        {QStringLiteral("好友提醒"), 2, QStringLiteral("好\u2026")},
        {QStringLiteral("abc"), 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(boundedText(c.text, c.max), c.expected);
    }
    const QString million(1'000'000, QChar(0x05D0)); // Hebrew alef
    const QString bounded = boundedText(million, 160);
    EXPECT_EQ(graphemeCount(bounded), 160);
    EXPECT_TRUE(bounded.endsWith(QChar(0x2026)));
}

TEST(OutsideTextTest, IsolatedTextCannotReachOutsideItsIsolate)
{
    struct Case {
        const char* name;
        QString text;
        QString inside; // what stands between the isolate's FSI and its closing PDI
    };
    const std::vector<Case> cases{
        {"right-to-left letters", QStringLiteral("Bob \u05D0"), QStringLiteral("Bob \u05D0")},
        {"Arabic numbers", QStringLiteral("\u0661\u0662"), QStringLiteral("\u0661\u0662")},
        {"a right-to-left letter beyond the first plane", QStringLiteral("ab\U00010900"),
         QStringLiteral("ab\U00010900")},
        {"right-to-left override", QStringLiteral("Bob\u202Egnp.exe"), QStringLiteral("Bobgnp.exe")},
        {"every embedding and override", QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee"),
         QStringLiteral("abcde")},
        {"a stray PDI would end the isolate early", QStringLiteral("x\u2069\u202Ey"), QStringLiteral("xy")},
        {"an isolate left open is closed", QStringLiteral("\u2067abc"), QStringLiteral("\u2067abc\u2069")},
        {"balanced isolates stay", QStringLiteral("a\u2066b\u2069c"), QStringLiteral("a\u2066b\u2069c")},
        {"marks stay", QStringLiteral("\u200Fשלום\u200E"), QStringLiteral("\u200Fשלום\u200E")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isolatedText(c.text), kFSI + c.inside + kPDI);
    }
    // Left-to-right and neutral text cannot reorder the text around it: no marks, which no
    // interface font could draw.
    for (const QString& text : {QString(), QStringLiteral("Bob"), QStringLiteral("Pay rent 12:30 (today)!"),
                                QStringLiteral("买牛奶"), QStringLiteral("😀 ‎")}) {
        EXPECT_EQ(isolatedText(text), text);
    }
}

} // namespace
} // namespace vellomark
