/*
 * Shows modal sheets and anchored popovers over a live window and checks where they land, where
 * the keyboard focus goes and which input closes them. Each test builds its own HostWindow,
 * presents a card or content over it, sends synthetic keys or clicks, then reads geometry, signal
 * counts or a rendered image. Closing and destruction are separate steps: a closed sheet can still
 * be queried, and it goes away once the posted DeferredDelete events are sent. The tests that need
 * the finished backdrop at once set the fade time to zero.
 */
#include "UI/FocusRing.h"
#include "UI/PopoverPresenter.h"
#include "UI/RootTheme.h"
#include "UI/SheetPresenter.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalShell.h"
#include "support/DecorationChecks.h"
#include "support/QtPrinters.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"
#include "support/TextChecks.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vellomark;
using namespace vellomark::ui;

namespace {

// A window with a button that counts its clicks, standing in for the page under a sheet.
struct HostWindow {
    HostWindow()
    {
        // Expected positions below are worked out from this 800 by 600 size and from the button's
        // rectangle, so a change to either means recalculating them.
        window.resize(800, 600);
        window.setAutoFillBackground(true);
        // Filling the page with the theme's own background gives the render test a known undimmed
        // colour to compare against.
        QPalette palette;
        palette.setColor(QPalette::Window, RootTheme::appBackground());
        window.setPalette(palette);
        pageButton = new QPushButton(QStringLiteral("Page"), &window);
        pageButton->setGeometry(20, 20, 120, 32);
        // The lambda keeps a pointer to this struct. That holds because the button is a child of
        // the window member and dies with it, and because a QWidget member makes the struct
        // impossible to copy.
        QObject::connect(pageButton, &QPushButton::clicked, [this] { ++pageClicks; });
        window.show();
        QApplication::processEvents();
    }
    QWidget window;
    QPushButton* pageButton = nullptr;
    int pageClicks = 0;
};

// The card is returned without a parent, for the caller to hand over. Its two line edits give the
// focus tests something to land on and let Tab move between stops inside the card.
QWidget* fixedCard(QSize size)
{
    auto* card = new QWidget();
    card->setFixedSize(size);
    auto* layout = new QVBoxLayout(card);
    layout->addWidget(new QLineEdit(card));
    layout->addWidget(new QLineEdit(card));
    return card;
}

// Sends the key to the widget that has the focus, as a real key press would go, and uses the host
// only when nothing is focused. Which layer reacts therefore depends on where the presenters have
// put the focus.
void pressEscape(QWidget* host)
{
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : host;
    QTest::keyClick(target, Qt::Key_Escape);
}

VellomarkModalShell* sampleShell()
{
    // The fields are filled in by position, so their order has to match the struct. The 460 is the
    // width that the fitted-shell test builds its expected card width on.
    VellomarkModalShellFields fields{QStringLiteral("Discard the tasks?"),
                                     QStringLiteral("The candidates are not saved."),
                                     QStringLiteral("exclamationmark.triangle.fill"),
                                     std::nullopt,
                                     VellomarkModalHeaderBadgeStyle::accent,
                                     std::nullopt,
                                     std::nullopt,
                                     460,
                                     std::nullopt,
                                     {true},
                                     true,
                                     false,
                                     {20, 18, 30, 14, 5,  22,   14,   36, 32, 14,   0.04, 30,
                                      22, 18, 18, 24, 24, 0.22, 0.05, 12, 6,  0.08, 18,   7}};
    // A line limit of 0 means no limit, so the body text wraps instead of ending in an ellipsis.
    auto* body = new TextLabel(systemFont(14, FontWeight::medium), QColor(90, 96, 110), 0);
    body->setText(QStringLiteral("Nothing is added to Today until you confirm."));
    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch is added before the buttons, so it takes up the spare width and pushes both to
    // the end of the row.
    row->addStretch(1);
    row->addWidget(new VellomarkModalButton(VellomarkModalButtonKind::quiet, QStringLiteral("Keep")));
    row->addWidget(new VellomarkModalButton(VellomarkModalButtonKind::primary, QStringLiteral("Discard")));
    return new VellomarkModalShell(
        fields, [] {}, body, footer);
}

} // namespace

TEST(SheetPresenterTest, CentresTheCardOverADimmedHost)
{
    HostWindow host;
    SheetOptions options;
    // Without a fade the backdrop has its final opacity as soon as present() returns, so it can be
    // compared right away.
    options.fadeInMs = 0;
    SheetPresenter* sheet = SheetPresenter::present(&host.window, fixedCard({300, 200}), options);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->geometry(), host.window.rect());
    // Centred in 800 by 600: (800 - 300) / 2 = 250 and (600 - 200) / 2 = 200.
    EXPECT_EQ(sheet->card()->geometry(), QRect(250, 200, 300, 200));
    EXPECT_DOUBLE_EQ(sheet->currentBackdropOpacity(), 0.18);
    host.window.resize(1000, 700);
    QApplication::processEvents();
    // The sheet follows its host's size: (1000 - 300) / 2 = 350 and (700 - 200) / 2 = 250.
    EXPECT_EQ(sheet->card()->geometry(), QRect(350, 250, 300, 200));
    // Focus moves into the card.
    EXPECT_TRUE(sheet->card()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(SheetPresenter::sheetsOn(&host.window), QList<SheetPresenter*>{sheet});
}

TEST(SheetPresenterTest, BackdropFadesInFromClear)
{
    HostWindow host;
    SheetPresenter* sheet = SheetPresenter::present(&host.window, fixedCard({100, 100}));
    // Read before the event loop runs again, while the fade still has to be below its end value.
    EXPECT_LT(sheet->currentBackdropOpacity(), 0.18);
    EXPECT_EQ(sheet->options().fadeInMs, 180);
    // The comparison is exact, so the fade has to finish on 0.18 itself and not merely close to
    // it.
    EXPECT_TRUE(test::waitUntil([&] { return sheet->currentBackdropOpacity() == 0.18; }));
}

TEST(SheetPresenterTest, EscapeDismissesUnlessRefusedAndOwnerDismissalAlwaysWorks)
{
    struct Case {
        bool refuse;
        bool closedByEscape;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        HostWindow host;
        // The sheet destroys itself after closing, so a QPointer is needed to see it turn null at
        // the end of the round.
        QPointer<SheetPresenter> sheet = SheetPresenter::present(&host.window, fixedCard({300, 200}));
        // With refusal on, Escape emits dismissRefused and leaves the sheet open, while a call to
        // dismiss() still closes it.
        sheet->setInteractiveDismissDisabled(c.refuse);
        QSignalSpy dismissed(sheet.data(), &SheetPresenter::dismissed);
        QSignalSpy refused(sheet.data(), &SheetPresenter::dismissRefused);
        pressEscape(&host.window);
        EXPECT_EQ(dismissed.count(), c.closedByEscape ? 1 : 0);
        EXPECT_EQ(refused.count(), c.refuse ? 1 : 0);
        if (c.closedByEscape) {
            // The signal's argument tells who closed the sheet: true for the user's Escape, false
            // for the owner's dismiss().
            EXPECT_TRUE(dismissed.first().first().toBool());
            EXPECT_FALSE(sheet->isOpen());
        } else {
            EXPECT_TRUE(sheet->isOpen());
            sheet->dismiss();
            ASSERT_EQ(dismissed.count(), 1);
            EXPECT_FALSE(dismissed.first().first().toBool());
        }
        // Deferred deletions wait for an event loop to return to, which does not happen inside a
        // test body, so they are delivered by hand. The isOpen() checks above have to come before
        // this, while the object still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sheet.isNull());
        EXPECT_TRUE(SheetPresenter::sheetsOn(&host.window).isEmpty());
    }
}

TEST(SheetPresenterTest, BackdropSwallowsClicksWithoutClosing)
{
    HostWindow host;
    SheetPresenter* sheet = SheetPresenter::present(&host.window, fixedCard({300, 200}));
    QSignalSpy dismissed(sheet, &SheetPresenter::dismissed);
    // The sheet covers the whole window, so its coordinates match the window's. The point (40, 30)
    // lies inside the button's 20 to 140 by 20 to 52 area and outside the card, which starts at
    // (250, 200).
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(40, 30)); // over the page's button
    EXPECT_EQ(host.pageClicks, 0);
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_TRUE(sheet->isOpen());
}

TEST(SheetPresenterTest, StackedSheetsCloseFromTheTopAndTabStaysInTheCard)
{
    HostWindow host;
    QPointer<SheetPresenter> lower = SheetPresenter::present(&host.window, fixedCard({400, 300}));
    QPointer<SheetPresenter> upper = SheetPresenter::present(&host.window, fixedCard({200, 150}));
    // The list runs from the bottom sheet to the top one.
    EXPECT_EQ(SheetPresenter::sheetsOn(&host.window), (QList<SheetPresenter*>{lower, upper}));
    // Five presses are more than the card's two fields, so the focus has to wrap around instead of
    // leaving for the lower sheet or the page.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(upper->card()->isAncestorOf(QApplication::focusWidget()));
    }
    pressEscape(&host.window);
    // No deferred deletions have been sent yet, so the closed upper sheet can still be asked for
    // its state.
    EXPECT_FALSE(upper->isOpen());
    EXPECT_TRUE(lower->isOpen());
}

TEST(SheetPresenterTest, ShellTallerThanTheHostIsFittedInside)
{
    HostWindow host;
    host.window.resize(700, 300);
    SheetOptions options;
    options.fadeInMs = 0;
    SheetPresenter* sheet = SheetPresenter::present(&host.window, sampleShell(), options);
    QApplication::processEvents();
    // Only the height gives way: the card keeps a margin above and below within the 300 pixels,
    // while its full width of 508 still fits in 700.
    EXPECT_LE(sheet->card()->height(), 300 - 2 * options.margin);
    EXPECT_EQ(sheet->card()->width(), 460 + 48);
}

TEST(SheetPresenterRenderTest, ModalShellOverAPage)
{
    HostWindow host;
    SheetOptions options;
    options.fadeInMs = 0;
    SheetPresenter::present(&host.window, sampleShell(), options);
    // Rendered at twice the size, so a position in the window has to be doubled to find its pixel
    // in the image.
    const QImage image = test::renderWidget(host.window, 2.0);
    test::writeRenderIfRequested(image, QStringLiteral("sheet-over-page"));
    EXPECT_EQ(test::modalButtonsWithoutDecorations(&host.window), QStringList{});
    EXPECT_EQ(test::cutTexts(&host.window), QStringList{});
    // The page behind is dimmed: its background is darker than undimmed.
    const QColor dimmed = image.pixelColor(790 * 2, 590 * 2);
    // The sampled point is 10 pixels in from the bottom right corner, well clear of the centred
    // card, so it shows nothing but page and backdrop.
    EXPECT_LT(dimmed.lightness(), RootTheme::appBackground().lightness() - 20);
}

TEST(PopoverPresenterTest, OpensUnderItsControlAndAboveWhenThereIsNoRoom)
{
    HostWindow host;
    auto* low = new QPushButton(QStringLiteral("Low"), &host.window);
    // This button ends at 570, leaving 30 pixels below it in the 600 high window. That is too
    // little for content 120 high, so the popover has to open upwards.
    low->setGeometry(300, 540, 100, 30);
    low->show();
    struct Case {
        QPushButton* anchor;
        bool above;
    };
    for (const Case c : {Case{host.pageButton, false}, Case{low, true}}) {
        auto* content = new QWidget();
        content->setFixedSize(180, 120);
        PopoverOptions options;
        PopoverPresenter* popover = PopoverPresenter::show(c.anchor, content, options);
        ASSERT_NE(popover, nullptr);
        // Both anchors are direct children of the window, so their geometry can be compared with
        // the bubble's without mapping coordinates.
        const QRect anchor = c.anchor->geometry();
        const QRect bubble = popover->bubbleGeometry();
        EXPECT_EQ(popover->opensAbove(), c.above);
        if (!c.above) {
            // QRect::bottom() is one less than the true edge, hence the + 1. For the page button
            // it gives 51, so the arrow tip sits at 52 plus the gap, and the bubble starts an
            // arrow height further down.
            EXPECT_NEAR(popover->arrowTip().y(), anchor.bottom() + 1 + options.gap, 0.5);
            EXPECT_NEAR(bubble.top(), anchor.bottom() + 1 + options.gap + options.arrowHeight, 1);
        } else {
            EXPECT_NEAR(popover->arrowTip().y(), anchor.top() - options.gap, 0.5);
            EXPECT_NEAR(bubble.bottom() + 1, anchor.top() - options.gap - options.arrowHeight, 1);
        }
        // Within the window's margin, with the arrow as near the control's middle as the corners allow.
        EXPECT_GE(bubble.left(), options.windowMargin);
        EXPECT_EQ(content->size(), QSize(180, 120));
        // The bubble adds the padding on both sides of the content, and the content keeps its
        // fixed size.
        EXPECT_EQ(bubble.size(), QSize(180 + 2 * options.padding, 120 + 2 * options.padding));
        EXPECT_EQ(content->geometry().topLeft(), bubble.topLeft() + QPoint(options.padding, options.padding));
        if (!c.above) {
            const QImage image = test::renderWidget(host.window, 2.0);
            test::writeRenderIfRequested(image, QStringLiteral("popover-under-control"));
        }
        popover->close();
        // Clears the closed popover away before the next round opens another over the same window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(PopoverPresenterTest, OutsideClickOrEscapeClosesAndInsideClickDoesNot)
{
    HostWindow host;
    auto* content = new QWidget();
    content->setFixedSize(160, 80);
    QPointer<PopoverPresenter> popover = PopoverPresenter::show(host.pageButton, content);
    QSignalSpy closed(popover.data(), &PopoverPresenter::closed);
    QTest::mouseClick(popover, Qt::LeftButton, {}, popover->bubbleGeometry().center());
    EXPECT_EQ(closed.count(), 0);
    // Far from the bubble, which hangs under the button in the top left corner.
    QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(700, 500));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(host.pageClicks, 0);

    auto* again = new QWidget();
    again->setFixedSize(160, 80);
    PopoverPresenter* second = PopoverPresenter::show(host.pageButton, again);
    QSignalSpy secondClosed(second, &PopoverPresenter::closed);
    // This content has no field to take the focus, so the key is sent to the popover directly.
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_EQ(secondClosed.count(), 1);
}

// A popover opened from a sheet: the keyboard goes into its first field and Tab stays inside;
// a screen reader finds it, named, in front of the sheet; Escape closes the popover alone and
// gives the focus back to its button, with the ring.
TEST(PopoverPresenterTest, OverASheetItTakesTheKeyboardAndEscapeClosesItAlone)
{
    HostWindow host;
    // QApplication::focusWidget() reports a widget only within the active window, so the window is
    // activated here without relying on a window manager.
    QApplication::setActiveWindow(&host.window);
    auto* card = fixedCard({300, 200});
    auto* opener = new QPushButton(QStringLiteral("Open"), card);
    card->layout()->addWidget(opener);
    QPointer<SheetPresenter> sheet = SheetPresenter::present(&host.window, card);
    opener->setFocus(Qt::TabFocusReason);
    // Marks the focus as gained by keyboard, which is what lets the ring be expected again once
    // the popover hands the focus back.
    markKeyboardFocusChange(opener);

    auto* content = fixedCard({200, 120});
    content->setAccessibleName(QStringLiteral("Pick a day"));
    QPointer<PopoverPresenter> popover = PopoverPresenter::show(opener, content);
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(content->isAncestorOf(QApplication::focusWidget()));
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(content->isAncestorOf(QApplication::focusWidget()));
    }

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&host.window);
    ASSERT_NE(window, nullptr);
    // A single child means that the page and the sheet are both left out for a screen reader while
    // the popover is in front.
    ASSERT_EQ(window->childCount(), 1);
    EXPECT_EQ(window->child(0)->role(), QAccessible::Dialog);
    EXPECT_EQ(window->child(0)->text(QAccessible::Name), QStringLiteral("Pick a day"));

    pressEscape(&host.window);
    EXPECT_FALSE(popover->isOpen());
    ASSERT_TRUE(sheet != nullptr && sheet->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), opener);
    EXPECT_TRUE(showsFocusRing(opener));
    // Checked before the deferred deletion, so the popover has to leave the accessible tree on
    // closing and not only on destruction. The sheet then takes its place as the child.
    EXPECT_EQ(window->child(0)->role(), QAccessible::Dialog);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet.data()), window->child(0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
