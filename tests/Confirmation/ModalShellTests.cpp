/*
 * Builds real modal shells and measures them: geometry against the layout metrics, text handling,
 * scrolling, and painted pixels. baseFields supplies plain fields that a test alters in a few
 * places, and ShellFixture turns them into a shown shell whose child widgets and rectangles can be
 * compared. The order matters: fields are set before the fixture is built, or passed to setFields
 * with a turn of the event loop after it, because positions settle only when pending layout work
 * has run. The render tests at the end paint a shell into an image and read single pixels from it.
 */
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalShell.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkSourceExcerpt.h"
#include "UI/VellomarkTheme.h"
#include "UI/VellomarkUi.h"
#include "support/RenderOutput.h"
#include "support/TextChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vellomark;

namespace {

// A modal with shadows inside a 24-point margin.
VellomarkModalShellLayout floatingLayout()
{
    // The values are positional, so two swapped numbers still compile. The second 24 in the lower
    // row is outerRenderInset, the margin around the card in which the shadow is drawn.
    return {20, 18, 30, 14, 5,  23,   14,    38, 32, 14,    0.035, 30,
            22, 20, 18, 24, 24, 0.22, 0.018, 5,  1,  0.036, 18,    7};
}

// A sheet-filling modal without a margin.
VellomarkModalShellLayout flushLayout()
{
    // The lone zero is outerRenderInset, in the place of the second 24 above, so here the card and
    // the shell have the same size.
    return {20, 18, 32, 14, 4, 22,   13,   36, 32, 14,   0.045, 32,
            22, 18, 18, 22, 0, 0.24, 0.02, 5,  1,  0.04, 20,    8};
}

// Returns the fields by value, so a test can alter its copy freely. The defaults leave out the
// symbol, badge and excerpt, set no height and keep scrolling off, so the card takes its height
// from its content until a test asks otherwise.
VellomarkModalShellFields baseFields(VellomarkModalShellLayout layout = floatingLayout())
{
    return {QStringLiteral("Quiet hours"),
            QStringLiteral("Friends' reminders wait until the quiet hours end."),
            std::nullopt,
            std::nullopt,
            VellomarkModalHeaderBadgeStyle::accent,
            std::nullopt,
            std::nullopt,
            520,
            std::nullopt,
            {true},
            true,
            false,
            layout};
}

// A plain block of a fixed height standing in for a caller's content.
QWidget* block(int height)
{
    auto* widget = new QWidget();
    // A fixed height keeps a layout from squeezing the block: one of 900 stays 900 inside a card
    // of 360, which the clipping test depends on.
    widget->setFixedHeight(height);
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return widget;
}

// The row has no margins of its own, so the distance measured from the footer band to this widget
// is the shell's padding alone. The stretch comes first and pushes both buttons to the right.
QWidget* footerWithButtons()
{
    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    row->addWidget(new VellomarkModalButton(VellomarkModalButtonKind::ghost, QStringLiteral("Cancel")));
    row->addWidget(new VellomarkModalButton(VellomarkModalButtonKind::primary, QStringLiteral("Save")));
    return footer;
}

// Holds a shell and counts the runs of its close action. The action captures the fixture's
// address, so the fixture must stay where it was built. closeCount is declared before shell and is
// therefore destroyed after it, which keeps the counter valid for as long as the shell can call
// the action.
struct ShellFixture {
    // Default arguments are evaluated anew at each call, so two fixtures built with the defaults
    // get separate content and footer widgets.
    explicit ShellFixture(VellomarkModalShellFields fields, QWidget* content = block(120),
                          QWidget* footer = footerWithButtons())
        : shell(
              std::move(fields), [this] { ++closeCount; }, content, footer)
    {
        // The tests read geometry right after construction. The size is set before showing, and
        // the turn of the event loop lets queued layout requests run; without it, child positions
        // could still be the ones from before the layout.
        shell.resize(shell.sizeHint());
        shell.show();
        QApplication::processEvents();
    }
    int closeCount = 0;
    VellomarkModalShell shell;
};

QColor pixel(const QImage& image, QPoint at)
{
    return image.pixelColor(at);
}

} // namespace

TEST(ModalShellLayoutTest, LayoutsDifferingInAnyOneMetricAreUnequal)
{
    const VellomarkModalShellLayout base = floatingLayout();
    // values() and fromValues() must undo each other exactly, otherwise the loop below would
    // compare layouts that differ in more than the chosen metric.
    EXPECT_EQ(base, VellomarkModalShellLayout::fromValues(base.values()));
    for (std::size_t i = 0; i < VellomarkModalShellLayout::kMetricCount; ++i) {
        // A fresh copy in each turn drops the previous change, so a single metric differs. Half a
        // point also catches a metric that is cut to a whole number on the way: 30.5 would become
        // 30 and compare as equal.
        auto values = base.values();
        values[i] += 0.5;
        EXPECT_NE(base, VellomarkModalShellLayout::fromValues(values)) << "metric " << i;
    }
}

TEST(ModalShellLayoutTest, ChromePoliciesAreEqualExactlyWhenTheirFlagsAre)
{
    EXPECT_EQ(VellomarkModalShellChromePolicy{true}, VellomarkModalShellChromePolicy{true});
    EXPECT_EQ(VellomarkModalShellChromePolicy{false}, VellomarkModalShellChromePolicy{false});
    EXPECT_NE(VellomarkModalShellChromePolicy{true}, VellomarkModalShellChromePolicy{false});
}

// Derives the frame from the card. With inset 24 and height 400 the shell is 520 + 48 = 568 wide
// and 448 high, and the card starts at (24, 24). With inset 0 the two rectangles coincide.
TEST(ModalShellTest, FrameIsTheCardPlusTheOuterInsetOnEverySide)
{
    struct Case {
        double inset;
        std::optional<double> height;
    };
    for (const Case c : {Case{24, 400.0}, Case{0, 400.0}, Case{24, std::nullopt}, Case{0, std::nullopt}}) {
        VellomarkModalShellLayout layout = floatingLayout();
        layout.outerRenderInset = c.inset;
        VellomarkModalShellFields fields = baseFields(layout);
        fields.height = c.height;
        ShellFixture f(fields);
        const int inset = static_cast<int>(c.inset);
        EXPECT_EQ(f.shell.width(), 520 + 2 * inset);
        EXPECT_EQ(f.shell.cardRect(), QRect(inset, inset, 520, f.shell.height() - 2 * inset));
        // Without a set height the total depends on fonts and content, so the relation between
        // card and shell above is all that can be checked.
        if (c.height) {
            EXPECT_EQ(f.shell.height(), 400 + 2 * inset);
        }
    }
}

TEST(ModalShellTest, HeaderRowUsesTheLayoutsPaddingsAndGaps)
{
    VellomarkModalShellFields fields = baseFields();
    // A symbol name turns the mark into the 30-point square expected below; without a name it
    // would be the narrow rail of 5 by 38.
    fields.headerSystemImage = QStringLiteral("moon.zzz");
    ShellFixture f(fields);
    const VellomarkModalShellLayout l = fields.layout;
    QWidget* mark = f.shell.headerMark();
    ui::TextLabel* title = f.shell.titleView();
    QAbstractButton* close = f.shell.closeButton();
    ASSERT_NE(close, nullptr);

    EXPECT_EQ(mark->size(), QSize(30, 30));
    EXPECT_EQ(mark->x(), l.headerHorizontalPadding);
    // QRect::right() is x + width - 1, so a 30-wide mark at x 30 has right() 59, and adding 1
    // gives 60, the first free column. The same correction appears with bottom() throughout.
    EXPECT_EQ(title->x(), mark->geometry().right() + 1 + l.headerSpacing);
    EXPECT_EQ(close->size(), QSize(32, 32));
    EXPECT_EQ(close->geometry().right() + 1, 520 - l.headerHorizontalPadding);
    // The subtitle sits under the title, headerTextSpacing apart, and the header ends
    // headerBottomPadding below its tallest item.
    ui::TextLabel* subtitle = f.shell.subtitleView();
    // The sums below use the subtitle's geometry, which means nothing while it is hidden, so the
    // test stops here in that case.
    ASSERT_TRUE(subtitle->isVisible());
    EXPECT_EQ(subtitle->y(), title->geometry().bottom() + 1 + l.headerTextSpacing);
    // Title and subtitle count as one column, and the mark is compared with its middle. That check
    // allows one pixel because QRect::center() rounds down: 30 rows starting at 0 give 14, not 15.
    const int columnTop = title->y();
    const int columnBottom = subtitle->geometry().bottom() + 1;
    EXPECT_EQ(columnTop, l.headerTopPadding);
    EXPECT_EQ(f.shell.header()->height(), columnBottom + l.headerBottomPadding);
    // Title and mark share the row's vertical centre.
    EXPECT_NEAR(mark->geometry().center().y(), (columnTop + columnBottom) / 2.0, 1.0);
    EXPECT_EQ(title->font().pixelSize(), 23);
    EXPECT_EQ(title->font().weight(), QFont::ExtraBold);
    EXPECT_EQ(subtitle->font().pixelSize(), 14);
    EXPECT_EQ(subtitle->font().weight(), QFont::DemiBold);
    EXPECT_EQ(title->color(), VellomarkTheme::primaryText());
    EXPECT_EQ(subtitle->color(), VellomarkTheme::secondaryText());
}

TEST(ModalShellTest, DividersFramesTheContentAreaAndTheFooterIsPaddedThirtyPoints)
{
    ShellFixture f(baseFields());
    const QRect card = f.shell.cardRect();
    // mapTo brings the header, content area and footer band into the shell's own coordinates, the
    // same ones that cardRect() and the dividers are compared in. The checks then walk down the
    // card, each part starting on the row after the one above, so a gap or overlap of a single
    // pixel fails.
    const auto dividers = f.shell.dividerRects();
    const QRect header(f.shell.header()->mapTo(&f.shell, QPoint()), f.shell.header()->size());
    const QRect content(f.shell.contentArea()->mapTo(&f.shell, QPoint()), f.shell.contentArea()->size());
    const QRect footerBand(f.shell.footerBand()->mapTo(&f.shell, QPoint()), f.shell.footerBand()->size());
    for (const QRect& divider : dividers) {
        EXPECT_EQ(divider.height(), 1);
        EXPECT_EQ(divider.width(), card.width());
    }
    EXPECT_EQ(header.top(), card.top());
    EXPECT_EQ(dividers[0].top(), header.bottom() + 1);
    EXPECT_EQ(content.top(), dividers[0].bottom() + 1);
    EXPECT_EQ(dividers[1].top(), content.bottom() + 1);
    EXPECT_EQ(footerBand.top(), dividers[1].bottom() + 1);
    EXPECT_EQ(footerBand.bottom(), card.bottom());

    QWidget* footer = f.shell.footer();
    // Measured inside the band this time, so left and top are the paddings themselves. On the far
    // side the footer of a 520-wide band must end at 490 for 30 to remain.
    const QRect footerRect(footer->mapTo(f.shell.footerBand(), QPoint()), footer->size());
    EXPECT_EQ(footerRect.left(), 30);
    EXPECT_EQ(f.shell.footerBand()->width() - footerRect.right() - 1, 30);
    EXPECT_EQ(footerRect.top(), 18);
    EXPECT_EQ(f.shell.footerBand()->height() - footerRect.bottom() - 1, 18);

    // The content stack is padded by the content paddings.
    QWidget* body = f.shell.content();
    const QPoint bodyOrigin = body->mapTo(f.shell.contentArea(), QPoint());
    EXPECT_EQ(bodyOrigin, QPoint(30, 22));
    EXPECT_EQ(body->width(), 520 - 60);
}

TEST(ModalShellTest, BlankOptionalTextsAreHiddenAndOthersAreTrimmed)
{
    struct Case {
        std::optional<QString> value;
        bool shown;
        QString shownText;
    };
    // No value, an empty string, ASCII white space and U+3000, the wide space of East Asian text,
    // all count as blank. The last case loses its outer spaces and line break but keeps the inner
    // space.
    const Case cases[] = {
        {std::nullopt, false, {}},
        {QString(), false, {}},
        {QStringLiteral("  \n\t "), false, {}},
        {QStringLiteral("\u3000"), false, {}},
        {QStringLiteral("  two words \n"), true, QStringLiteral("two words")},
    };
    for (const Case& c : cases) {
        VellomarkModalShellFields fields = baseFields();
        fields.subtitle = c.value;
        fields.headerBadge = c.value;
        fields.sourceText = c.value;
        // The label is set in every case, so a missing excerpt can be put down to its text alone.
        fields.sourceLabel = QStringLiteral("Source");
        ShellFixture f(fields);
        // isVisible() is true only when the ancestors are shown as well, so this relies on the
        // fixture having shown the shell.
        EXPECT_EQ(f.shell.subtitleView()->isVisible(), c.shown);
        EXPECT_EQ(f.shell.badgeView()->isVisible(), c.shown);
        // A blank excerpt has no widget at all, while the subtitle and badge remain as hidden
        // ones. Code that uses sourceExcerpt() has to test it for null first.
        EXPECT_EQ(f.shell.sourceExcerpt() != nullptr, c.shown);
        if (c.shown) {
            EXPECT_EQ(f.shell.subtitleView()->text(), c.shownText);
            EXPECT_EQ(f.shell.sourceExcerpt()->text(), c.shownText);
            EXPECT_EQ(f.shell.badgeView()->accessibleName(), c.shownText);
        }
    }
}

TEST(ModalShellTest, TitleIsShownUnchangedEvenWhenBlank)
{
    for (const QString& title :
         {QString(), QStringLiteral("  padded  "), QStringLiteral("<b>not bold</b>")}) {
        VellomarkModalShellFields fields = baseFields();
        fields.title = title;
        ShellFixture f(fields);
        // Unlike the subtitle, the title keeps its outer spaces, and markup stays in the text as
        // ordinary characters.
        EXPECT_EQ(f.shell.titleView()->text(), title);
    }
}

TEST(ModalShellTest, SourceExcerptNeedsTextButNotALabel)
{
    VellomarkModalShellFields onlyText = baseFields();
    onlyText.sourceText = QStringLiteral("Pay the invoice by Friday");
    ShellFixture withText(onlyText);
    ASSERT_NE(withText.shell.sourceExcerpt(), nullptr);
    EXPECT_FALSE(withText.shell.sourceExcerpt()->labelView()->isVisible());
    // The excerpt comes first, contentSpacing above the caller's content.
    const QWidget* excerpt = withText.shell.sourceExcerpt();
    // The 20 is the content spacing of floatingLayout. If the last row of the excerpt were 121,
    // the content would have to start at 121 + 1 + 20 = 142.
    EXPECT_EQ(withText.shell.content()->y(), excerpt->geometry().bottom() + 1 + 20);

    VellomarkModalShellFields onlyLabel = baseFields();
    onlyLabel.sourceLabel = QStringLiteral("Recognized text");
    ShellFixture withLabel(onlyLabel);
    EXPECT_EQ(withLabel.shell.sourceExcerpt(), nullptr);
}

TEST(ModalShellTest, EmptySymbolNameDrawsAnEmptyFrameAndOnlyAnAbsentNameDrawsTheRail)
{
    struct Case {
        std::optional<QString> symbol;
        QSize size;
    };
    // An absent name and an empty one differ: nullopt gives the rail, while an empty or unknown
    // name still counts as a name and keeps the 30-point frame. Turning empty names into nullopt
    // would change the header.
    for (const Case& c : {Case{std::nullopt, QSize(5, 38)}, Case{QString(), QSize(30, 30)},
                          Case{QStringLiteral("no.such.symbol"), QSize(30, 30)}}) {
        VellomarkModalShellFields fields = baseFields();
        fields.headerSystemImage = c.symbol;
        ShellFixture f(fields);
        EXPECT_EQ(f.shell.headerMark()->size(), c.size);
    }
}

TEST(ModalShellTest, CloseButtonRunsTheActionOncePerClickAndHidingItKeepsTheTitlePlace)
{
    ShellFixture f(baseFields());
    QAbstractButton* close = f.shell.closeButton();
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->toolTip().isEmpty());
    EXPECT_TRUE(close->shortcut().isEmpty());
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(1, 1)); // a corner of the square counts
    // Without a position mouseClick aims at the centre, so the two clicks cover the edge and the
    // middle of the button.
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(f.closeCount, 2);
    const QRect titleWithClose = f.shell.titleView()->geometry();

    VellomarkModalShellFields noClose = baseFields();
    // Changes the flag on a live shell. closeButton() returns null afterwards, so the pointer
    // fetched earlier must not be used again.
    noClose.chromePolicy.showsHeaderCloseButton = false;
    f.shell.setFields(noClose);
    QApplication::processEvents();
    EXPECT_EQ(f.shell.closeButton(), nullptr);
    // Compares the corner alone, which leaves the title free to take over the width of the removed
    // button.
    EXPECT_EQ(f.shell.titleView()->geometry().topLeft(), titleWithClose.topLeft());
    EXPECT_EQ(f.closeCount, 2);
}

TEST(ModalShellTest, CardWithoutHeightGrowsWithItsContent)
{
    ShellFixture small(baseFields(), block(100));
    ShellFixture tall(baseFields(), block(300));
    // Header, footer and paddings are the same in both shells and cancel out, so the difference is
    // 300 - 100 = 200 whatever the fonts.
    EXPECT_EQ(tall.shell.sizeHint().height() - small.shell.sizeHint().height(), 200);
}

TEST(ModalShellTest, FixedHeightClipsTallContentWithoutScrollingAndScrollsWithIt)
{
    // One set of fields passes through the three blocks below and its changes add up, so their
    // order matters. The inner scopes destroy each shell before the next is built.
    VellomarkModalShellFields fields = baseFields();
    fields.height = 360;
    {
        ShellFixture f(fields, block(900));
        EXPECT_EQ(f.shell.scrollArea(), nullptr);
        QWidget* area = f.shell.contentArea();
        // The content keeps its height at the top of the area; the area cuts it off.
        EXPECT_EQ(f.shell.content()->height(), 900);
        EXPECT_LT(area->height(), 900);
        EXPECT_EQ(f.shell.content()->mapTo(area, QPoint()).y(), 22);
    }
    fields.allowsContentScrolling = true;
    {
        ShellFixture f(fields, block(900));
        QScrollArea* scroll = f.shell.scrollArea();
        ASSERT_NE(scroll, nullptr);
        // A maximum above zero means that the content is taller than the viewport and can be
        // moved.
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    // Scrolling is still allowed from the step above. Hiding the indicators changes the bar's
    // policy but not its range, so the content remains scrollable without a visible bar.
    fields.showsContentScrollIndicators = false;
    {
        ShellFixture f(fields, block(900));
        EXPECT_EQ(f.shell.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_GT(f.shell.scrollArea()->verticalScrollBar()->maximum(), 0);
    }
}

// QScrollArea owns the widget placed in it and deletes it along with itself, so the shell has to
// take the content out before it gives up the area. Qt also hides a widget when its parent
// changes. The pointer and visibility checks at the end cover both.
TEST(ModalShellTest, SwitchingScrollingKeepsTheCallersContent)
{
    ShellFixture f(baseFields(), block(200));
    QWidget* content = f.shell.content();
    VellomarkModalShellFields fields = baseFields();
    fields.allowsContentScrolling = true;
    f.shell.setFields(fields);
    fields.allowsContentScrolling = false;
    f.shell.setFields(fields);
    QApplication::processEvents();
    EXPECT_EQ(f.shell.content(), content);
    EXPECT_TRUE(content->isVisible());
}

TEST(ModalShellRenderTest, DrawsTheCardSurfaceBandsAndShadowsInFixedColours)
{
    // A dark desktop palette must change nothing.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);

    VellomarkModalShellFields fields = baseFields();
    fields.headerSystemImage = QStringLiteral("moon.zzz");
    fields.headerBadge = QStringLiteral("Beta");
    fields.sourceLabel = QStringLiteral("Recognized text");
    fields.sourceText = QStringLiteral("Call the bank about the card limit before the trip on Thursday.");
    ShellFixture f(fields, block(80));
    const QImage image = test::renderWidget(f.shell);
    test::writeRenderIfRequested(image, QStringLiteral("modal-shell-floating"));
    test::writeRenderIfRequested(test::renderWidget(f.shell, 2.0), QStringLiteral("modal-shell-floating@2x"));
    // The palette belongs to the whole application and would leak into later tests. It can be
    // restored here because the checks below read an image that is already painted.
    QApplication::setPalette(saved);

    const QRect card = f.shell.cardRect();
    const QRect header(f.shell.header()->mapTo(&f.shell, QPoint()), f.shell.header()->size());
    const QRect content(f.shell.contentArea()->mapTo(&f.shell, QPoint()), f.shell.contentArea()->size());
    const QRect footer(f.shell.footerBand()->mapTo(&f.shell, QPoint()), f.shell.footerBand()->size());
    // Inside the bands, away from any text.
    EXPECT_EQ(pixel(image, QPoint(card.right() - 5, header.center().y() + 30 - 30)).rgb(),
              VellomarkModalTheme::surface().rgb());
    // Eight pixels from the card's edge lies within the 30-point side padding, so neither the
    // content nor a footer button can cover these samples. rgb() leaves alpha out, so the
    // comparison is about colour alone.
    EXPECT_EQ(pixel(image, QPoint(card.left() + 8, content.bottom() - 4)).rgb(),
              VellomarkModalTheme::contentBackground().rgb());
    EXPECT_EQ(pixel(image, QPoint(card.left() + 8, footer.center().y())).rgb(),
              VellomarkModalTheme::footerBackground().rgb());
    // The outer margin is transparent far from the card and shaded just below it.
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    // Six rows below the card is still inside the 24-point margin, where a shadow must leave some
    // alpha.
    EXPECT_GT(qAlpha(image.pixel(card.center().x(), card.bottom() + 6)), 0);
    // The corner of the card lies outside the rounded shape.
    EXPECT_LT(qAlpha(image.pixel(card.left(), card.top())), 128);
}

TEST(ModalShellRenderTest, FlushModalFillsItsFrameExactly)
{
    VellomarkModalShellFields fields = baseFields(flushLayout());
    fields.title = QStringLiteral("Review recognized tasks");
    fields.subtitle = QStringLiteral("3 candidates · choose what goes to Today");
    fields.headerBadge = QStringLiteral("AI");
    fields.headerBadgeStyle = VellomarkModalHeaderBadgeStyle::neutral;
    fields.width = 640;
    fields.height = 420;
    // The content is 600 high and cannot fit a card of 420, so this also puts the scroll area into
    // the picture.
    fields.allowsContentScrolling = true;
    ShellFixture f(fields, block(600));
    EXPECT_EQ(f.shell.size(), QSize(640, 420));
    const QImage image = test::renderWidget(f.shell);
    test::writeRenderIfRequested(image, QStringLiteral("modal-shell-flush"));
    EXPECT_EQ(test::cutTexts(&f.shell), QStringList{});
    // Half of 640, so the sample sits on the top edge away from the rounded corners. With no
    // margin the card must already be opaque here, whereas the floating shell is transparent at
    // (1, 1).
    EXPECT_EQ(qAlpha(image.pixel(320, 1)), 255);
}
