/*
 * Checks how text is chosen, measured and shown: the fonts picked, markup kept literal, line
 * limits, digit widths and the interface language. Translated text comes from callbacks that take
 * an AppCopy; a LanguageSource has them run again when its language changes, so the tests switch
 * the source and read the result back from the label, list or picker. The font checks look at the
 * faces Qt really resolves, so the named fonts have to be available where the tests run.
 */
#include "Core/InterfaceLocale.h"
#include "UI/DueTimePickerPopover.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/PlainText.h"
#include "UI/TabularDigits.h"
#include "UI/TextLabel.h"
#include "support/RenderOutput.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace vellomark;
using namespace vellomark::ui;

namespace {

// Runs the text through Qt's own HTML parser and returns what a reader would see. Markup that was
// not escaped disappears from the result, so comparing it with the input shows whether the
// escaping held.
QString plainOf(const QString& richText)
{
    QTextDocument document;
    document.setHtml(richText);
    return document.toPlainText();
}

} // namespace

TEST(FontsTest, InterForLatinThenNotoSansCjkForChinese)
{
    const QStringList families = fontFamilies();
    // An ASSERT, because the lines below index the first two entries.
    ASSERT_GE(families.size(), 2);
    EXPECT_EQ(families.at(0), QStringLiteral("Inter"));
    EXPECT_EQ(families.at(1), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(fontFamilies(FontDesign::monospaced).first(), QStringLiteral("DejaVu Sans Mono"));

    const QFont font = systemFont(15, FontWeight::semibold);
    // QFontInfo reports the font that was really matched, not the one requested, so a missing
    // Inter shows up here.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Inter"));
    // Chinese characters come from the CJK face.
    QTextLayout layout(QStringLiteral("加入今日"), font);
    // The glyph runs exist only after a line has been laid out between beginLayout() and
    // endLayout(). They name the font that supplied the glyphs after any fallback.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs.first().rawFont().familyName(), QStringLiteral("Noto Sans CJK SC"));
}

TEST(FontsTest, SizesAreLogicalPixelsAndWeightsMapInOrder)
{
    struct Case {
        FontWeight weight;
        QFont::Weight qt;
    };
    for (const Case c : {Case{FontWeight::ultraLight, QFont::ExtraLight}, Case{FontWeight::thin, QFont::Thin},
                         Case{FontWeight::light, QFont::Light}, Case{FontWeight::regular, QFont::Normal},
                         Case{FontWeight::medium, QFont::Medium}, Case{FontWeight::semibold, QFont::DemiBold},
                         Case{FontWeight::bold, QFont::Bold}, Case{FontWeight::heavy, QFont::ExtraBold},
                         Case{FontWeight::black, QFont::Black}}) {
        EXPECT_EQ(systemFont(13, c.weight).weight(), c.qt);
    }
    EXPECT_EQ(systemFont(22).pixelSize(), 22);
    // QFont::pixelSize() is an integer and cannot carry 12.5, so a fractional size is read back
    // through the helper, with a small tolerance.
    EXPECT_NEAR(fontSizeInPoints(systemFont(12.5)), 12.5, 0.01);
    // Nonsense sizes fall back to a readable default instead of failing.
    EXPECT_EQ(systemFont(-4).pixelSize(), 13);
    // NaN compares false with every number, so a plain test for sizes of zero or below would let
    // it through.
    EXPECT_EQ(systemFont(std::numeric_limits<double>::quiet_NaN()).pixelSize(), 13);
}

TEST(PlainTextTest, ToolTipsShowTheirTextLiterally)
{
    const QString cases[] = {
        QStringLiteral("<b>bold?</b> & <a href=\"x\">link</a>"),
        QStringLiteral("first line\nsecond line"),
        QStringLiteral("<img src=\"file:///etc/passwd\">"),
        QStringLiteral("plain"),
    };
    for (const QString& text : cases) {
        const QString tip = plainToolTip(text);
        // Qt decides from the text itself whether a tooltip is rich. Even plain input has to come
        // out recognisably rich, or the escaped characters would be shown as entities.
        EXPECT_TRUE(Qt::mightBeRichText(tip)) << text.toStdString();
        // The line break has to survive as well, although HTML on its own folds a newline into a
        // space.
        EXPECT_EQ(plainOf(tip), text) << text.toStdString();
        EXPECT_FALSE(tip.contains(QStringLiteral("<b>"))) << text.toStdString();
    }
    // Empty text stays empty, because Qt shows no tooltip for an empty string.
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
    QWidget widget;
    setPlainToolTip(&widget, QStringLiteral("<i>x</i>"));
    EXPECT_EQ(plainOf(widget.toolTip()), QStringLiteral("<i>x</i>"));
}

TEST(PlainTextTest, LabelsNeverInterpretMarkup)
{
    // The label is made without a parent, so the test has to own it.
    std::unique_ptr<QLabel> label(plainLabel(QStringLiteral("<b>not bold</b>")));
    // QLabel's default format guesses from the content and would render this text in bold.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_FALSE(label->openExternalLinks());
    EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
}

TEST(TextLabelTest, ShowsMarkupLiterallyAndLimitsLinesWithAnEllipsis)
{
    struct Case {
        QString text;
        int maxLines;
        int width;
        int expectedLines;
        bool truncated;
    };
    const QString longText = QStringLiteral(
        "Prepare the slides for the review, send them to the team and book a room for Thursday afternoon.");
    // A newline counts against the limit even when the width is ample, so "one\ntwo" with a limit
    // of 1 is truncated at width 400. The last row has no spaces, so it must be broken inside the
    // word to fill two lines.
    const Case cases[] = {
        {QStringLiteral("<b>Short</b>"), 1, 400, 1, false},
        {longText, 1, 200, 1, true},
        {longText, 2, 200, 2, true},
        {longText, 0, 200, 5, false},
        {QStringLiteral("one\ntwo"), 1, 400, 1, true},
        {QStringLiteral("one\ntwo"), 2, 400, 2, false},
        {QStringLiteral("Averyveryveryveryverylongwordwithoutanybreaks"), 2, 120, 2, true},
    };
    for (const Case& c : cases) {
        TextLabel label(systemFont(15, FontWeight::semibold), Qt::black, c.maxLines);
        label.setText(c.text);
        // The label gets the height it asks for at this width, or 20 if it asks for none, so that
        // a lack of height does not decide the line count.
        label.resize(c.width, label.heightForWidth(c.width) > 0 ? label.heightForWidth(c.width) : 20);
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(label.text(), c.text);
        // Without a limit the number of lines depends on the font's metrics, so only a lower bound
        // is checked.
        if (c.maxLines == 0) {
            EXPECT_GE(label.visibleLineCount(), 3);
        } else {
            EXPECT_EQ(label.visibleLineCount(), c.expectedLines);
        }
        EXPECT_EQ(label.isTruncated(), c.truncated);
        const QStringList lines = label.displayedLines();
        // U+2026 is the ellipsis. It has to end the last line exactly when text was cut, and be
        // missing otherwise.
        EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.truncated);
        const QFontMetricsF metrics(label.font());
        for (const QString& line : lines) {
            // One pixel of slack allows for fractional advances.
            EXPECT_LE(metrics.horizontalAdvance(line), c.width + 1);
        }
    }
}

TEST(TextLabelTest, HeightGrowsWithLinesAndEmptyTextTakesNoSpace)
{
    TextLabel label(systemFont(13), Qt::black, 0);
    EXPECT_EQ(label.sizeHint(), QSize(0, 0));
    label.setText(QStringLiteral("a b c d e f g h i j k l m n o p q r s t u v w x y z"));
    EXPECT_GT(label.heightForWidth(40), label.heightForWidth(400));
    // At 4000 pixels everything fits on one line, so the size hint has to be the height of the
    // unwrapped text.
    EXPECT_EQ(label.heightForWidth(4000), label.sizeHint().height());
}

TEST(TextLabelTest, LocalizedTextIsPickedWhenDrawnAndRedrawsOnLanguageChange)
{
    LanguageSource source;
    TextLabel label(systemFont(15), Qt::black, 1);
    label.setShowsFullTextToolTip(true);
    int picks = 0;
    label.setText(
        [&picks](const AppCopy& copy) {
            ++picks;
            return copy.pick("Today", "今日");
        },
        source);
    EXPECT_EQ(label.text(), QStringLiteral("Today"));
    const QSize english = label.sizeHint();
    source.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(label.text(), QStringLiteral("今日"));
    EXPECT_EQ(plainOf(label.toolTip()), QStringLiteral("今日"));
    // The hint has to be measured again for the new text, or a layout would keep the room meant
    // for the English word.
    EXPECT_NE(label.sizeHint(), english);
    // A literal text afterwards stops following the language.
    label.setText(QStringLiteral("fixed"));
    source.setLanguage(AppLanguage::English);
    EXPECT_EQ(label.text(), QStringLiteral("fixed"));
    // How often the callback runs is left open; it only has to have been used.
    EXPECT_GT(picks, 0);
}

TEST(LanguageSourceTest, ApplyRunsNowAndOnEveryRealChangeWhileTheContextLives)
{
    LanguageSource source;
    QSignalSpy changes(&source, &LanguageSource::languageChanged);
    QStringList seen;
    // Held by pointer so that the test can end the context's life before the source's.
    auto context = std::make_unique<QObject>();
    applyLanguage(
        context.get(), [&seen](const AppCopy& copy) { seen << copy.pick("Save", "保存"); }, source);
    EXPECT_EQ(seen, QStringList{QStringLiteral("Save")});
    // Setting the language already in use sends no signal, so the callback is not run a second
    // time.
    source.setLanguage(AppLanguage::English); // no change
    EXPECT_EQ(changes.count(), 0);
    source.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Save"), QStringLiteral("保存")}));
    context.reset();
    source.setLanguage(AppLanguage::English);
    // The source did signal the second change, as the count of 2 shows, but the callback ended
    // with its context and added nothing.
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(changes.count(), 2);
}

TEST(TabularDigitsTest, EveryDigitTakesTheSameWidthSoCountersDoNotJitter)
{
    const QFont font = systemFont(12, FontWeight::bold);
    // In many fonts a 1 is narrower than an 8, so a plain measurement could give these two strings
    // different widths.
    const qreal ones = tabularTextWidth(QStringLiteral("111 / 200"), font);
    EXPECT_DOUBLE_EQ(ones, tabularTextWidth(QStringLiteral("888 / 200"), font));
    EXPECT_DOUBLE_EQ(tabularTextWidth(QStringLiteral("10%"), font),
                     tabularTextWidth(QStringLiteral("99%"), font));
    // Text without digits measures as usual.
    EXPECT_DOUBLE_EQ(tabularTextWidth(QStringLiteral(u"已选 条"), font),
                     QFontMetricsF(font).horizontalAdvance(QStringLiteral(u"已选 条")));

    LanguageSource language;
    TabularLabel label(font, Qt::black);
    label.setText([](const AppCopy& copy) { return copy.pick("Selected 3", "已选 3 条"); }, language);
    EXPECT_EQ(label.text(), QStringLiteral("Selected 3"));
    language.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(label.text(), QStringLiteral(u"已选 3 条"));
    // Rounded up, because rounding down could cut off part of the last character.
    EXPECT_EQ(label.sizeHint().width(),
              static_cast<int>(std::ceil(tabularTextWidth(QStringLiteral(u"已选 3 条"), font))));
}

// The due time field speaks the interface language whatever the desktop's locale: a date of
// that language with hour and minute as the task lists show them, no month name of another
// language and no seconds.
TEST(DueTimePickerTest, ShowsDateHourAndMinuteInTheInterfaceLanguage)
{
    const QLocale desktop = QLocale();
    // British English puts the day before the month, so if the desktop locale leaked into the
    // field, 15 would come first and neither expected text would match.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The 25 seconds are there to show that they are left out, and day 15 cannot be mistaken for a
    // month.
    const QDateTime due(QDate(2026, 12, 15), QTime(8, 39, 25), Qt::LocalTime);
    for (const auto& [language, expected] : std::vector<std::pair<AppLanguage, QString>>{
             {AppLanguage::Chinese, QStringLiteral("2026/12/15 08:39")},
             {AppLanguage::English, QStringLiteral("12/15/26 08:39")}}) {
        LanguageSource source;
        source.setLanguage(language);
        QWidget anchor;
        anchor.resize(200, 40);
        anchor.show();
        const DueTimePickerPopover shown = DueTimePickerPopover::show(&anchor, 280, due, source, {});
        ASSERT_NE(shown.picker, nullptr);
        EXPECT_EQ(shown.picker->text(), expected);
        EXPECT_EQ(timeOfDayText(due, language), QStringLiteral("08:39"));
        if (shown.popover) {
            // Closed within the round, while the anchor it was opened on still exists.
            shown.popover->close();
        }
    }
    // The default locale is shared by the whole process, so it is put back for the tests that run
    // later.
    QLocale::setDefault(desktop);
}
