/*
 * Checks the colours of the root theme and the layout of the page title. The palette tests read
 * colours through accessor functions and compare both values and addresses, so they cover what a
 * colour is and whether two palettes share one object. The title tests size a real widget, show it
 * and let events run before they read any geometry, since label positions depend on layout. The
 * last test switches the shared language source and sets it to English again at its end.
 */
#include "UI/VellomarkTheme.h"
#include "MainWindow/PageTitle.h"
#include "UI/RootTheme.h"
#include "UI/TextLabel.h"
#include "support/ColorAssertions.h"
#include "support/RenderOutput.h"

#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <functional>

using namespace vellomark;

TEST(RootThemeTest, EveryEntryHasItsValue)
{
    struct Entry {
        const char* name;
        // Holds the accessor and not a colour, so the loop can call it twice and compare the
        // addresses it returns.
        std::function<const QColor&()> read;
        double red, green, blue, alpha;
    };
    const Entry entries[] = {
        {"appBackground", RootTheme::appBackground, 0.97, 0.98, 0.98, 1},
        {"sidebarBackground", RootTheme::sidebarBackground, 0.965, 0.975, 0.975, 1},
        {"hoverFill", RootTheme::hoverFill, 0, 0, 0, 0.045},
        {"divider", RootTheme::divider, 0, 0, 0, 0.08},
        {"panel", RootTheme::panel, 1, 1, 1, 0.92},
        {"panelStroke", RootTheme::panelStroke, 0, 0, 0, 0.11},
        {"softStroke", RootTheme::softStroke, 0, 0, 0, 0.065},
        {"primaryText", RootTheme::primaryText, 0.13, 0.14, 0.16, 1},
        {"secondaryText", RootTheme::secondaryText, 0.48, 0.51, 0.56, 1},
        {"accent", RootTheme::accent, 0.18, 0.42, 1.0, 1},
        {"warning", RootTheme::warning, 0.84, 0.35, 0.04, 1},
        {"success", RootTheme::success, 0.12, 0.62, 0.34, 1},
        {"destructive", RootTheme::destructive, 0.95, 0.2, 0.2, 1},
    };
    for (const Entry& e : entries) {
        EXPECT_TRUE(test::colorIs(e.read(), e.red, e.green, e.blue, e.alpha)) << e.name;
        // Both calls must yield one address: the accessor hands out a lasting object, not a new
        // colour per call.
        EXPECT_EQ(&e.read(), &e.read());
    }
}

TEST(RootThemeTest, SharedEntriesMatchTheGeneralPaletteButStaySeparate)
{
    // The pairs hold references on purpose. Pairs of values would copy the colours, and the
    // address check below would then pass whatever the accessors return.
    const std::pair<const QColor&, const QColor&> shared[] = {
        {RootTheme::appBackground(), VellomarkTheme::appBackground()},
        {RootTheme::primaryText(), VellomarkTheme::primaryText()},
        {RootTheme::secondaryText(), VellomarkTheme::secondaryText()},
        {RootTheme::accent(), VellomarkTheme::accent()},
        {RootTheme::warning(), VellomarkTheme::warning()},
    };
    for (const auto& [root, general] : shared) {
        EXPECT_EQ(root, general);
        EXPECT_NE(&root, &general);
    }
}

TEST(PageTitleTest, TitleAndNoteShareABaselineAndTheSubtitleFollowsSixPointsBelow)
{
    PageTitle title(QStringLiteral("History"), QStringLiteral("Last 100"),
                    QStringLiteral("Completed and deleted tasks, newest first."));
    // The height is asked for the same width that is set. With a hint of 300 the title becomes 340
    // wide and as tall as heightForWidth(340).
    title.resize(title.sizeHint().width() + 40, title.heightForWidth(title.sizeHint().width() + 40));
    title.show();
    QApplication::processEvents();
    ui::TextLabel* big = title.titleView();
    ui::TextLabel* note = title.noteView();
    ui::TextLabel* subtitle = title.subtitleView();

    EXPECT_EQ(big->font().pixelSize(), 30);
    EXPECT_EQ(big->font().weight(), QFont::Bold);
    EXPECT_EQ(note->font().pixelSize(), 13);
    EXPECT_EQ(note->font().weight(), QFont::Medium);
    EXPECT_EQ(subtitle->font().pixelSize(), 15);
    EXPECT_EQ(subtitle->font().weight(), QFont::Medium);
    EXPECT_EQ(big->color(), RootTheme::primaryText());
    EXPECT_EQ(note->color(), RootTheme::secondaryText());
    EXPECT_EQ(subtitle->color(), RootTheme::secondaryText());

    EXPECT_EQ(big->x(), 0);
    // QRect::right() is the last pixel inside, so 1 is added before the gap of 6. A title 100 wide
    // at x 0 has right 99, and the note starts at 106.
    EXPECT_EQ(note->x(), big->geometry().right() + 1 + 6);
    // The fonts differ in size (30 and 13), so the tops need not line up. Adding each label's y to
    // its own first baseline puts both on one scale, with a pixel left for rounding.
    EXPECT_NEAR(big->y() + big->firstBaseline(), note->y() + note->firstBaseline(), 1.0);
    // The lower of the two labels sets the row. Bottoms of 35 and 30 give a row bottom of 36 and a
    // subtitle at y 42.
    const int rowBottom = std::max(big->geometry().bottom(), note->geometry().bottom()) + 1;
    EXPECT_EQ(subtitle->y(), rowBottom + 6);
    EXPECT_EQ(subtitle->x(), 0);

    const QImage image = test::renderWidget(title, 2.0);
    test::writeRenderIfRequested(image, QStringLiteral("page-title"));
}

TEST(PageTitleTest, LocalizedTextsFollowTheLanguage)
{
    ui::LanguageSource& source = ui::LanguageSource::shared();
    source.setLanguage(AppLanguage::English);
    // The texts are functions of the copy, so the title can pick them again when the language
    // changes; the test hands over no new text.
    PageTitle title([](const AppCopy& c) { return c.pick("History", "历史"); },
                    [](const AppCopy& c) { return c.pick("Last 100", "最近 100 条"); },
                    [](const AppCopy& c) { return c.pick("Newest first.", "最新的在前。"); });
    title.resize(500, title.heightForWidth(500));
    title.show();
    QApplication::processEvents();
    source.setLanguage(AppLanguage::Chinese);
    QApplication::processEvents();
    // The new texts may need another height at the same width, so it is asked for again.
    title.resize(500, title.heightForWidth(500));
    QApplication::processEvents();
    EXPECT_EQ(title.titleView()->text(), QStringLiteral("历史"));
    EXPECT_NEAR(title.titleView()->y() + title.titleView()->firstBaseline(),
                title.noteView()->y() + title.noteView()->firstBaseline(), 1.0);
    EXPECT_EQ(title.noteView()->text(), QStringLiteral("最近 100 条"));
    // A width kept from the English note would fail here.
    EXPECT_EQ(title.noteView()->width(), title.noteView()->sizeHint().width());
    const QImage image = test::renderWidget(title, 2.0);
    test::writeRenderIfRequested(image, QStringLiteral("page-title-chinese"));
    // EXPECT failures do not end a test, so this line still runs after one and later tests start
    // in English.
    source.setLanguage(AppLanguage::English);
}
