/*
 * Checks the text that names calendars left out of an import, in two layers.
 * CalendarLeftOutText::shownName turns one raw name into a bounded, printable one, and
 * CalendarLeftOutText::line joins up to three such names with their reasons and a count. Both
 * tests walk tables of input and expected text, then check limits that hold whatever the wording.
 * Lengths are counted in graphemes, not UTF-16 units, so an accented letter or a joined emoji
 * counts as one.
 */
#include "Today/Core/CalendarLeftOutText.h"

#include "Core/TextMetrics.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

const AppCopy kEnglish{AppLanguage::English};
const AppCopy kChinese{AppLanguage::Chinese};

using Reason = CalendarSkippedSource::Reason;

// The folder goes only into the first field. No expected line contains it, so a path that leaked
// into the text would fail the comparison.
CalendarSkippedSource source(const QString& name, Reason reason)
{
    return {QStringLiteral("/home/someone/") + name, name, reason};
}

// A name is one line of visible characters, of at most kNameLength of them: line breaks and
// control characters are shown as pictures, a long name keeps its beginning and its end.
TEST(CalendarLeftOutTextTest, NamesAreOneBoundedLineOfVisibleCharacters)
{
    // 20 + 10 + 11 characters, in three distinct runs so that the place of the cut can be read
    // off. Shortened, it keeps the first 20 and the last 19 around the ellipsis, 40 in all: "0"
    // and "1" are what disappears.
    const QString fortyOne = QStringLiteral("abcdefghijklmnopqrst") + QStringLiteral("0123456789") +
                             QStringLiteral("ABCDEFGHIJK"); // 41
    // Carriage return, line feed, U+0085 and U+2028 each become one return arrow; other controls
    // become U+FFFD. The escape case splits its literal after \x1b because the following "c" would
    // otherwise be read as another hex digit. In the cluster case 49 graphemes shrink to 20, the
    // ellipsis and 19, with the accented letter and the family emoji intact on either side of the
    // cut.
    const struct {
        const char* name;
        QString given;
        QString shown;
    } cases[] = {
        {"plain", QStringLiteral("Team meetings (2026).ics"), QStringLiteral("Team meetings (2026).ics")},
        {"a line break", QStringLiteral("work\nhome.ics"), QStringLiteral(u"work↵home.ics")},
        {"a carriage return and a line separator", QStringLiteral(u"a\r\u2028b.ics"),
         QStringLiteral(u"a↵↵b.ics")},
        {"a tab, an escape and a delete",
         QStringLiteral("a\tb\x1b"
                        "c\x7f.ics"),
         QStringLiteral(u"a\uFFFDb\uFFFDc\uFFFD.ics")},
        {"a control of the second block", QStringLiteral(u"a\u0085b\u009bc.ics"),
         QStringLiteral(u"a↵b\uFFFDc.ics")},
        {"forty characters", fortyOne.left(40), fortyOne.left(40)},
        {"forty-one characters", fortyOne, QStringLiteral(u"abcdefghijklmnopqrst…23456789ABCDEFGHIJK")},
        {"240 characters", QString(236, QLatin1Char('x')) + QStringLiteral(".ics"),
         QString(20, QLatin1Char('x')) + QStringLiteral(u"…") + QString(15, QLatin1Char('x')) +
             QStringLiteral(".ics")},
        {"clusters kept whole at the cuts",
         QString(19, QLatin1Char('a')) + QStringLiteral(u"e\u0301") + QString(10, QLatin1Char('c')) +
             QStringLiteral(u"👩‍👩‍👧") + QString(18, QLatin1Char('b')),
         QString(19, QLatin1Char('a')) + QStringLiteral(u"e\u0301…👩‍👩‍👧") +
             QString(18, QLatin1Char('b'))},
        {"a short name of clusters", QStringLiteral(u"e\u0301🇨🇳.ics"), QStringLiteral(u"e\u0301🇨🇳.ics")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = CalendarLeftOutText::shownName(c.given);
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(graphemeCount(shown), CalendarLeftOutText::kNameLength);
        // This walks UTF-16 units and looks for the control category only. U+2028 is a separator,
        // not a control, so the exact comparison above is what covers it.
        for (const QChar character : shown) {
            EXPECT_NE(character.category(), QChar::Other_Control) << static_cast<int>(character.unicode());
        }
    }
    // A right-to-left name stands apart from the sentence around it.
    const QString hebrew = CalendarLeftOutText::shownName(QStringLiteral(u"יומן.ics"));
    // U+2068 and U+2069 open and close a directional isolate. The Latin names in the table expect
    // no such marks, so they are added only when the name calls for them.
    EXPECT_TRUE(hebrew.startsWith(QChar(0x2068)) && hebrew.endsWith(QChar(0x2069)));
}

// The line names a few calendars with their reasons and counts the others, in both languages.
TEST(CalendarLeftOutTextTest, TheLineNamesAFewCalendarsAndCountsTheOthers)
{
    std::vector<CalendarSkippedSource> fifteen;
    for (int i = 0; i < 15; ++i) {
        fifteen.push_back(source(QStringLiteral("calendar-%1.ics").arg(i), Reason::TooLarge));
    }
    // Identical entries are not merged: x.ics is named three times and every copy counts.
    std::vector<CalendarSkippedSource> thousand(1203, source(QStringLiteral("x.ics"), Reason::NotFound));
    // Up to three calendars are all named and no count follows. Beyond that the languages count
    // differently: English gives the remainder, 1203 - 3 = "1,200 more" with a thousands comma,
    // while Chinese gives the total, 1203, ungrouped. An empty list gives an empty line.
    const struct {
        const char* name;
        std::vector<CalendarSkippedSource> skipped;
        const char* english;
        const char* chinese;
    } cases[] = {
        {"none", {}, "", ""},
        {"every reason",
         {source(QStringLiteral("gone.ics"), Reason::NotFound),
          source(QStringLiteral("locked.ics"), Reason::Unreadable),
          source(QStringLiteral("pipe.ics"), Reason::NotPlainFile)},
         "Not imported: gone.ics (not found); locked.ics (cannot be read); pipe.ics (not a plain file).",
         "未导入：gone.ics（未找到）；locked.ics（无法读取）；pipe.ics（不是普通文件）。"},
        {"the other reasons",
         {source(QStringLiteral("a.ics"), Reason::TooManyItems),
          source(QStringLiteral("b.ics"), Reason::TooDeep),
          source(QStringLiteral("c.ics"), Reason::TooComplex)},
         "Not imported: a.ics (more than 1,000 items today); b.ics (nested too deeply); c.ics (too many "
         "parts, "
         "lines too long or too slow to read).",
         "未导入：a.ics（今日条目超过 1000 条）；b.ics（嵌套过深）；c.ics（组件过多、行过长或读取过慢）。"},
        {"four",
         {fifteen.begin(), fifteen.begin() + 4},
         "Not imported: calendar-0.ics (larger than 16 MB); calendar-1.ics (larger than 16 MB); "
         "calendar-2.ics "
         "(larger than 16 MB); and 1 more.",
         "未导入：calendar-0.ics（大于 16 MB）；calendar-1.ics（大于 16 MB）；calendar-2.ics（大于 16 MB）等 "
         "4 个。"},
        {"fifteen", fifteen,
         "Not imported: calendar-0.ics (larger than 16 MB); calendar-1.ics (larger than 16 MB); "
         "calendar-2.ics "
         "(larger than 16 MB); and 12 more.",
         "未导入：calendar-0.ics（大于 16 MB）；calendar-1.ics（大于 16 MB）；calendar-2.ics（大于 16 MB）等 "
         "15 个。"},
        {"over a thousand", thousand,
         "Not imported: x.ics (not found); x.ics (not found); x.ics (not found); and 1,200 more.",
         "未导入：x.ics（未找到）；x.ics（未找到）；x.ics（未找到）等 1203 个。"},
        {"a name with a line break",
         {source(QStringLiteral("work\nhome.ics"), Reason::NotICalendar)},
         "Not imported: work\u21B5home.ics (not an iCalendar file).",
         "未导入：work\u21B5home.ics（不是 iCalendar 文件）。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalendarLeftOutText::line(c.skipped, kEnglish), QString::fromUtf8(c.english));
        EXPECT_EQ(CalendarLeftOutText::line(c.skipped, kChinese), QString::fromUtf8(c.chinese));
    }
    // Fifteen names of 240 characters make a line of three shortened names.
    std::vector<CalendarSkippedSource> long240;
    for (int i = 0; i < 15; ++i) {
        long240.push_back(
            source(QString(236, QLatin1Char('a' + i)) + QStringLiteral(".ics"), Reason::TooLarge));
    }
    for (const AppCopy& copy : {kEnglish, kChinese}) {
        // In English the line comes to 212: 14 for the opening, three times 40 + 20 for name and
        // reason, 4 for two separators and 14 for "; and 12 more.". Three unshortened names alone
        // would take 720.
        EXPECT_LT(graphemeCount(CalendarLeftOutText::line(long240, copy)), 220);
    }
}

} // namespace
} // namespace vellomark
