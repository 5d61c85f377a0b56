/*
 * Pins the look, size and input behaviour of the modal buttons, the source excerpt and the text
 * editor, as plain values, in live widgets and in rendered images. modalButtonLook maps a kind and
 * a state to a look without a widget; the table test checks it, and the widget tests then use it
 * as their expected value. A button's targetLook is where it is heading and shownLook is where it
 * stands now, so the two can differ while a transition runs. Tests seek or finish transitions by
 * hand instead of waiting, and send hover events directly.
 */
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalTextEditor.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkSourceExcerpt.h"
#include "UI/VellomarkTheme.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/TextLabel.h"
#include "support/ColorAssertions.h"
#include "support/RenderOutput.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace vellomark;
using test::sameColor;
using ui::blackAt;
using ui::whiteAt;
using ui::withOpacity;

namespace {

using Kind = VellomarkModalButtonKind;

QColor accentAt(double opacity)
{
    return withOpacity(VellomarkTheme::accent(), opacity);
}

// Delivers the event synchronously, so the caller can check the hover state on the next line
// without running the event loop. The global position also stands in for the scene position.
void hoverEnter(QWidget* widget)
{
    QEnterEvent enter(QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &enter);
}

void hoverLeave(QWidget* widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

} // namespace

TEST(ModalButtonStyleTest, LookFollowsTheStatePerStyle)
{
    struct Case {
        Kind kind;
        // The braces in the table fill this in the order enabled, pressed, hovering: {true, false,
        // true} is an enabled button under the pointer that is not held down.
        VellomarkModalButtonState state;
        QColor label;
        QColor fill;
        QColor outline;
        QColor shadow;
        qreal shadowRadius;
        qreal shadowY;
        qreal opacity;
        qreal scale;
    };
    const QColor secondary = VellomarkTheme::secondaryText();
    const QColor accent = VellomarkTheme::accent();
    const QColor clear = Qt::transparent;
    const QColor stroke = VellomarkModalTheme::controlStroke();
    // The rows fix which state wins. For primary, pressing overrides the hover scale (0.985, not
    // 1.015) and fill, but the shadow still follows hovering: 0.3/18/10 when pressed under the
    // pointer, 0.22/14/8 when pressed without it. For ghost, label and outline follow hovering
    // while a press decides fill and scale. Disabled rows are given hovering as true to show that
    // it then has no effect.
    const Case cases[] = {
        // primary
        {Kind::primary, {true, false, false}, Qt::white, accentAt(1), clear, accentAt(0.22), 14, 8, 1, 1},
        {Kind::primary,
         {true, false, true},
         Qt::white,
         accentAt(0.92),
         clear,
         accentAt(0.3),
         18,
         10,
         1,
         1.015},
        {Kind::primary,
         {true, true, true},
         Qt::white,
         accentAt(0.86),
         clear,
         accentAt(0.3),
         18,
         10,
         1,
         0.985},
        {Kind::primary,
         {true, true, false},
         Qt::white,
         accentAt(0.86),
         clear,
         accentAt(0.22),
         14,
         8,
         1,
         0.985},
        {Kind::primary, {false, false, true}, Qt::white, accentAt(0.42), clear, clear, 14, 8, 1, 1},
        // quiet
        {Kind::quiet, {true, false, false}, secondary, clear, clear, clear, 0, 0, 1, 1},
        {Kind::quiet, {true, false, true}, accent, accentAt(0.07), clear, clear, 0, 0, 1, 1},
        {Kind::quiet, {true, true, true}, accent, accentAt(0.07), clear, clear, 0, 0, 0.72, 1},
        {Kind::quiet, {false, false, true}, withOpacity(secondary, 0.45), clear, clear, clear, 0, 0, 1, 1},
        // ghost
        {Kind::ghost, {true, false, false}, secondary, whiteAt(0.95), stroke, clear, 0, 0, 1, 1},
        {Kind::ghost, {true, false, true}, accent, accentAt(0.08), accentAt(0.28), clear, 0, 0, 1, 1.01},
        {Kind::ghost, {true, true, true}, accent, whiteAt(0.7), accentAt(0.28), clear, 0, 0, 1, 0.985},
        {Kind::ghost, {true, true, false}, secondary, whiteAt(0.7), stroke, clear, 0, 0, 1, 0.985},
        {Kind::ghost,
         {false, false, true},
         withOpacity(secondary, 0.44),
         whiteAt(0.95),
         stroke,
         clear,
         0,
         0,
         1,
         1},
    };
    for (const Case& c : cases) {
        // The checks below share their source lines across the rows, so a failure needs the kind
        // and state to tell which row it came from.
        SCOPED_TRACE(::testing::Message()
                     << "kind " << static_cast<int>(c.kind) << " enabled " << c.state.enabled << " pressed "
                     << c.state.pressed << " hovering " << c.state.hovering);
        const VellomarkModalButtonLook look = modalButtonLook(c.kind, c.state);
        EXPECT_TRUE(sameColor(look.labelColor, c.label));
        EXPECT_TRUE(sameColor(look.fill, c.fill));
        EXPECT_TRUE(sameColor(look.outline, c.outline));
        EXPECT_TRUE(sameColor(look.shadowColor, c.shadow));
        // Radius and offset mean nothing under a fully transparent shadow, so they are compared
        // only for a visible one. The disabled primary row lists 14 and 8, but its clear shadow
        // means they go unchecked.
        if (c.shadow.alpha() > 0) {
            EXPECT_EQ(look.shadowRadius, c.shadowRadius);
            EXPECT_EQ(look.shadowY, c.shadowY);
        }
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
        EXPECT_DOUBLE_EQ(look.scale, c.scale);
    }
}

TEST(ModalButtonStyleTest, MetricsPerStyle)
{
    struct Case {
        Kind kind;
        qreal font;
        qreal padding;
        qreal minHeight;
        qreal radius;
        int pressMs;
        int hoverMs;
    };
    for (const Case& c :
         {Case{Kind::primary, 16, 28, 50, 18, 140, 160}, Case{Kind::quiet, 16, 8, 44, 10, 0, 140},
          Case{Kind::ghost, 14, 14, 36, 12, 140, 160}}) {
        const VellomarkModalButtonMetrics m = modalButtonMetrics(c.kind);
        EXPECT_EQ(m.fontSize, c.font);
        EXPECT_EQ(m.fontWeight, ui::FontWeight::bold);
        EXPECT_EQ(m.horizontalPadding, c.padding);
        EXPECT_EQ(m.minHeight, c.minHeight);
        EXPECT_EQ(m.cornerRadius, c.radius);
        EXPECT_EQ(m.pressAnimationMs, c.pressMs);
        EXPECT_EQ(m.hoverAnimationMs, c.hoverMs);

        VellomarkModalButton button(c.kind, QStringLiteral("Add to Today"));
        const QSize hint = button.sizeHint();
        // The hint is the label's width plus padding on both sides: a primary button adds 2 * 28 =
        // 56 pixels, quiet adds 16 and ghost adds 28. The tolerance of 1 below absorbs rounding of
        // the fractional text width.
        const int labelWidth = qCeil(QFontMetricsF(button.font()).horizontalAdvance(button.text()));
        EXPECT_EQ(hint.height(), c.minHeight);
        EXPECT_NEAR(hint.width(), labelWidth + 2 * c.padding, 1);
        EXPECT_EQ(button.font().pixelSize(), c.font);
        // Never stretched by a layout, but a caller may make it larger.
        EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        // The row is far larger than its two buttons need, so a button that accepted spare space
        // would grow past its hint. Adding the buttons to the layout also makes them children of
        // the row, which deletes them at the end of each round.
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* wide = new VellomarkModalButton(c.kind, QStringLiteral("Add"));
        // With a fixed horizontal policy the minimum width is the way to widen a button; the
        // layout must then give exactly 300 and no share of the surplus.
        wide->setMinimumWidth(300);
        layout->addWidget(new VellomarkModalButton(c.kind, QStringLiteral("Add")));
        layout->addWidget(wide);
        row.resize(900, 80);
        row.show();
        QApplication::processEvents();
        EXPECT_EQ(layout->itemAt(0)->widget()->size(), layout->itemAt(0)->widget()->sizeHint());
        EXPECT_EQ(wide->width(), 300);
    }
}

TEST(ModalButtonTest, HoverStartsOnlyWhenThePointerEntersAnEnabledButton)
{
    for (const Kind kind : {Kind::primary, Kind::quiet, Kind::ghost}) {
        QWidget window;
        auto* button = new VellomarkModalButton(kind, QStringLiteral("Done"), &window);
        window.show();
        button->setEnabled(false);
        hoverEnter(button);
        EXPECT_FALSE(button->isHovering());
        // A copy taken before enabling, so that the later comparison can show the button has
        // already left its disabled look.
        const VellomarkModalButtonLook disabled = button->shownLook();

        // Enabled while the pointer rests on it: still no hover look.
        button->setEnabled(true);
        EXPECT_FALSE(button->isHovering());
        EXPECT_EQ(button->targetLook(), modalButtonLook(kind, {true, false, false}));
        EXPECT_NE(button->shownLook(), disabled);

        // Hovering begins with an enter event, so the pointer has to leave and come back before
        // the now enabled button reacts.
        hoverLeave(button);
        hoverEnter(button);
        EXPECT_TRUE(button->isHovering());
        EXPECT_EQ(button->targetLook(), modalButtonLook(kind, {true, false, true}));
        EXPECT_EQ(button->transition().lastDurationMs(), modalButtonMetrics(kind).hoverAnimationMs);

        // Disabled under the pointer: the hover look goes at once.
        button->setEnabled(false);
        // Checked with no time passing and no call to finish: losing the enabled state must jump
        // to the final look, not fade to it.
        EXPECT_EQ(button->shownLook(), modalButtonLook(kind, {false, false, false}));
        EXPECT_FALSE(button->transition().isRunning());
    }
}

TEST(ModalButtonTest, DisabledContainerDisablesTheButtonLook)
{
    QWidget container;
    auto* button = new VellomarkModalButton(Kind::primary, QStringLiteral("Save"), &container);
    container.show();
    // Qt passes the disabled state down to children, so the button must follow its effective state
    // and not just calls to its own setEnabled. The shown fill and shadow are read straight away,
    // which also rules out a fade here.
    container.setEnabled(false);
    EXPECT_FALSE(button->state().enabled);
    EXPECT_TRUE(sameColor(button->shownLook().fill, accentAt(0.42)));
    EXPECT_EQ(button->shownLook().shadowColor.alpha(), 0);
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // A disabled widget discards mouse events, so this press and release must not reach the
    // clicked signal.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
}

TEST(ModalButtonTest, PressAnimatesPrimaryAndGhostButSwitchesQuietAtOnce)
{
    struct Case {
        Kind kind;
        int pressMs;
        qreal pressedOpacity;
        qreal pressedScale;
    };
    for (const Case& c : {Case{Kind::primary, 140, 1, 0.985}, Case{Kind::ghost, 140, 1, 0.985},
                          Case{Kind::quiet, 0, 0.72, 1}}) {
        QWidget window;
        auto* button = new VellomarkModalButton(c.kind, QStringLiteral("Go"), &window);
        window.show();
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_EQ(button->transition().lastDurationMs(), c.pressMs);
        EXPECT_EQ(button->transition().isRunning(), c.pressMs > 0);
        // Quiet has a press duration of 0, so there is no running transition to seek and its look
        // must already be final. The other kinds have only just started and still show scale 1.
        if (c.pressMs > 0) {
            EXPECT_DOUBLE_EQ(button->shownLook().scale, 1.0);
            // Halfway through, the ease-out curve is past the halfway value.
            button->transition().seek(c.pressMs / 2);
            // For a pressed scale of 0.985 the midpoint is 0.9925. After 70 of 140 ms the shown
            // scale must lie strictly between 0.985 and 0.9925, which a linear curve would fail.
            const qreal halfway = (1.0 + c.pressedScale) / 2;
            EXPECT_LT(button->shownLook().scale, halfway);
            EXPECT_GT(button->shownLook().scale, c.pressedScale);
            button->transition().finish();
        }
        EXPECT_DOUBLE_EQ(button->shownLook().scale, c.pressedScale);
        EXPECT_DOUBLE_EQ(button->shownLook().opacity, c.pressedOpacity);
        QTest::mouseRelease(button, Qt::LeftButton);
        // The release starts its own way back to the normal look, so it is finished by hand before
        // the resting values are checked.
        button->transition().finish();
        EXPECT_DOUBLE_EQ(button->shownLook().scale, 1.0);
        EXPECT_DOUBLE_EQ(button->shownLook().opacity, 1.0);
        EXPECT_EQ(clicks.count(), 1);
    }
}

TEST(ModalButtonTest, LocalizedLabelFollowsTheLanguage)
{
    // A private source keeps the language change away from other tests. It is declared before the
    // button and therefore outlives it.
    ui::LanguageSource source;
    VellomarkModalButton button(Kind::primary, QString());
    button.setLocalizedText([](const AppCopy& copy) { return copy.pick("Add to Today", "加入今日"); },
                            source);
    EXPECT_EQ(button.text(), QStringLiteral("Add to Today"));
    const int englishWidth = button.sizeHint().width();
    // The label function has to run again on a language change, and the size hint must be
    // recomputed with it; a width kept from the English label would fail the last check.
    source.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(button.text(), QStringLiteral("加入今日"));
    EXPECT_NE(button.sizeHint().width(), englishWidth);
}

TEST(ModalButtonRenderTest, StatesRender)
{
    QWidget canvas;
    // The canvas paints the footer colour itself, so the translucent button fills are blended over
    // a known background when pixels are compared below.
    canvas.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, VellomarkModalTheme::footerBackground());
    canvas.setPalette(palette);
    auto* grid = new QHBoxLayout(&canvas);
    grid->setContentsMargins(30, 24, 30, 30);
    grid->setSpacing(18);
    QList<VellomarkModalButton*> buttons;
    // Primary comes first and each kind adds normal, hovered and disabled in that order, which
    // makes layout item 2 the disabled primary button sampled later. Reordering either would
    // sample another button.
    for (const Kind kind : {Kind::primary, Kind::ghost, Kind::quiet}) {
        auto* normal = new VellomarkModalButton(kind, QStringLiteral("Normal"));
        auto* hovered = new VellomarkModalButton(kind, QStringLiteral("Hovered"));
        auto* disabled = new VellomarkModalButton(kind, QStringLiteral("Disabled"));
        disabled->setEnabled(false);
        normal->setSymbol(QStringLiteral("checkmark"));
        grid->addWidget(normal);
        grid->addWidget(hovered);
        grid->addWidget(disabled);
        buttons << hovered;
    }
    canvas.show();
    QApplication::processEvents();
    for (VellomarkModalButton* button : buttons) {
        hoverEnter(button);
        // Without this the image would catch the hover transition at its start instead of the full
        // hover look.
        button->transition().finish();
    }
    const QImage image = test::renderWidget(canvas, 2.0);
    test::writeRenderIfRequested(image, QStringLiteral("modal-buttons"));
    // The disabled primary button: accent at 0.42 over the band, white label.
    auto* disabledPrimary = static_cast<QWidget*>(grid->itemAt(2)->widget());
    // Six pixels from the left edge lies inside the 28 pixel padding, clear of the label. Halfway
    // down, the rounded corners no longer cut into the edge, so the sample is plain fill.
    const QPoint inside = disabledPrimary->geometry().topLeft() + QPoint(6, disabledPrimary->height() / 2);
    // The image is rendered at scale 2, so widget coordinates are doubled to find the pixel.
    const QColor drawn = image.pixelColor(inside * 2);
    const QColor band = VellomarkModalTheme::footerBackground();
    const QColor accent = VellomarkTheme::accent();
    // Source-over blending: 0.42 of the accent plus the remaining 0.58 of the band. The tolerance
    // of 0.02 is about 5 steps of a 0 to 255 channel.
    EXPECT_NEAR(drawn.redF(), accent.redF() * 0.42 + band.redF() * 0.58, 0.02);
    EXPECT_NEAR(drawn.blueF(), accent.blueF() * 0.42 + band.blueF() * 0.58, 0.02);
}

TEST(SourceExcerptTest, CaptionLineOnlyWhenTheLabelIsNotEmpty)
{
    VellomarkSourceExcerpt noLabel(QString(), QStringLiteral("Send the deck"));
    // A single space is not empty, so the caption line must stay and take the same height as a
    // real caption. Trimming the label before the test for emptiness would break this.
    VellomarkSourceExcerpt spaceLabel(QStringLiteral(" "), QStringLiteral("Send the deck"));
    VellomarkSourceExcerpt label(QStringLiteral("Recognized text"), QStringLiteral("Send the deck"));
    for (VellomarkSourceExcerpt* excerpt : {&noLabel, &spaceLabel, &label}) {
        // The excerpts stand alone with no layout to apply height-for-width, so each gets the
        // height it asks for at 420 before positions are read.
        excerpt->resize(420, excerpt->heightForWidth(420));
        excerpt->show();
    }
    QApplication::processEvents();
    EXPECT_FALSE(noLabel.labelView()->isVisible());
    EXPECT_TRUE(spaceLabel.labelView()->isVisible());
    EXPECT_EQ(spaceLabel.heightForWidth(420), label.heightForWidth(420));
    EXPECT_LT(noLabel.heightForWidth(420), label.heightForWidth(420));
    // Padding 18 / 16, icon 30 wide, 12 to the column.
    EXPECT_EQ(noLabel.iconView()->geometry(), QRect(18, 16, 30, 31));
    EXPECT_EQ(noLabel.textView()->x(), 18 + 30 + 12);
    EXPECT_EQ(noLabel.textView()->y(), 16);
    // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below the
    // caption and 5 is the gap to the text.
    EXPECT_EQ(label.textView()->y(), label.labelView()->geometry().bottom() + 1 + 5);
}

TEST(SourceExcerptTest, LongTextShowsThreeLinesAndTheWholeTextAsPlainToolTip)
{
    // The leading tag shows that the text is treated as plain text: it must appear literally on
    // the first line and survive in the tool tip.
    const QString text = QStringLiteral(
        "<b>Quarterly</b> review: collect the numbers from every team, merge them into the shared sheet, "
        "check the totals twice, write the summary for the board and send it before the meeting on Monday "
        "morning, then book the room for the follow-up and tell everyone about the new date.");
    VellomarkSourceExcerpt excerpt(QStringLiteral("Source"), text);
    // At this width the text needs more than three lines, which is what forces the truncation and
    // the ellipsis (0x2026) checked below.
    excerpt.resize(360, excerpt.heightForWidth(360));
    excerpt.show();
    QApplication::processEvents();
    ui::TextLabel* view = excerpt.textView();
    EXPECT_EQ(view->visibleLineCount(), 3);
    EXPECT_TRUE(view->isTruncated());
    EXPECT_TRUE(view->displayedLines().last().endsWith(QChar(0x2026)));
    EXPECT_TRUE(view->displayedLines().first().startsWith(QStringLiteral("<b>Quarterly</b>")));
    QTextDocument tip;
    // Qt tool tips may be read as rich text. Parsing the tip as HTML and turning it back must give
    // the original, so the tags have to be escaped; an unescaped <b> would vanish and the
    // comparison fail.
    tip.setHtml(view->toolTip());
    EXPECT_EQ(tip.toPlainText(), text);
    const QImage image = test::renderWidget(excerpt, 2.0);
    test::writeRenderIfRequested(image, QStringLiteral("source-excerpt"));
}

TEST(ModalTextEditorTest, PlaceholderShowsOnlyWhileTheTextIsEmpty)
{
    VellomarkModalTextEditor editor(QStringLiteral("Paste or type text"), 180, true);
    editor.resize(420, 200);
    editor.show();
    QApplication::processEvents();
    // Each keystroke must report once, and the signal carries the whole text, so the third one
    // delivers "abc" and not "c".
    QSignalSpy changes(&editor, &VellomarkModalTextEditor::textChanged);
    EXPECT_TRUE(editor.isPlaceholderVisible());
    editor.textArea()->setFocus();
    QTest::keyClicks(editor.textArea(), QStringLiteral("abc"));
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.last().first().toString(), QStringLiteral("abc"));
    EXPECT_FALSE(editor.isPlaceholderVisible());
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(editor.textArea(), Qt::Key_Backspace);
    }
    EXPECT_TRUE(editor.text().isEmpty());
    EXPECT_TRUE(editor.isPlaceholderVisible());
    // White space counts as text: the placeholder depends on the text being empty, not on it
    // looking blank.
    QTest::keyClick(editor.textArea(), Qt::Key_Space);
    EXPECT_FALSE(editor.isPlaceholderVisible());
    // Clearing from code must bring the placeholder back just as deleting by key does.
    editor.setText(QString());
    EXPECT_TRUE(editor.isPlaceholderVisible());
}

TEST(ModalTextEditorTest, GeometryFontsAndShadow)
{
    QWidget window;
    auto* withShadow = new VellomarkModalTextEditor(QStringLiteral("Type"), 160, true, &window);
    auto* withoutShadow = new VellomarkModalTextEditor(QStringLiteral("Type"), 160, false, &window);
    withShadow->setGeometry(40, 40, 400, 200);
    withoutShadow->setGeometry(40, 300, 400, 100);
    window.resize(500, 460);
    window.show();
    QApplication::processEvents();
    // The text area is inset by 16 on each side, leaving 368 x 168 of the 400 x 200 editor. The
    // placeholder at (20, 22) sits another 4 and 6 pixels inside that corner.
    EXPECT_EQ(withShadow->textArea()->geometry(), QRect(16, 16, 400 - 32, 200 - 32));
    EXPECT_EQ(withShadow->placeholderView()->pos(), QPoint(20, 22));
    EXPECT_EQ(withShadow->minimumHeight(), 160);
    EXPECT_EQ(withShadow->textArea()->font().pixelSize(), 15);
    EXPECT_EQ(withShadow->textArea()->font().weight(), QFont::Medium);
    EXPECT_EQ(withShadow->textArea()->palette().color(QPalette::Text), VellomarkTheme::primaryText());
    EXPECT_TRUE(sameColor(withShadow->placeholderView()->color(),
                          withOpacity(VellomarkTheme::secondaryText(), 0.62)));
    auto underlays = window.findChildren<ui::DecorationUnderlay*>();
    // Only the editor built with a shadow may add an underlay. This is an ASSERT because first()
    // on an empty list would be undefined.
    ASSERT_EQ(underlays.size(), 1);
    EXPECT_EQ(underlays.first()->target(), withShadow);
    const QImage image = test::renderWidget(window);
    test::writeRenderIfRequested(image, QStringLiteral("modal-text-editor"));
    // Shadow below the first editor, none below the second.
    const QColor below = image.pixelColor(240, 40 + 200 + 6);
    const QColor belowPlain = image.pixelColor(240, 300 + 100 + 6);
    EXPECT_LT(below.lightness(), belowPlain.lightness());
}
