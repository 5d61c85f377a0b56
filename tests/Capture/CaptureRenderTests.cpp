/*
 * Draws the views of the capture flow in their main states, once per language, and writes the
 * pictures out when that is requested. Each test brings a view into a state through its
 * constructor, buttons or key events, then renders it under a name made of the state and a
 * language suffix. Besides the pictures, the tests assert that the state was really reached, so
 * that a picture cannot quietly show something else. The page tests run on the scripted fakes and
 * also check the page for cut texts.
 */
#include "Capture/CaptureOverlayView.h"
#include "Capture/CapturePipelineView.h"
#include "Capture/FloatingCaptureErrorView.h"
#include "Capture/FloatingCapturePanel.h"
#include "Capture/FloatingCaptureProgressView.h"
#include "Capture/ManualTextCaptureSheet.h"
#include "Capture/OCRReviewSheet.h"
#include "Capture/ScreenCaptureCoordinator.h"
#include "FakeCaptureServices.h"
#include "support/DecorationChecks.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"
#include "support/TextChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vellomark;
using namespace vellomark::test;

namespace {

// One picture per meaningful state of the capture road's views, in both languages.
class CaptureRenderTest : public ::testing::TestWithParam<AppLanguage> {
protected:
    CaptureRenderTest() { language.setLanguage(GetParam()); }
    bool zh() const { return GetParam() == AppLanguage::Chinese; }
    // The suffix keeps the two languages from writing to the same picture: "capture-progress"
    // becomes "capture-progress-en" or "capture-progress-zh".
    QString name(const QString& state) const
    {
        return state + (zh() ? QStringLiteral("-zh") : QStringLiteral("-en"));
    }
    // Draws `widget` and checks the picture is not blank.
    void render(QWidget& widget, const QString& state)
    {
        const QImage image = renderWidget(widget);
        ASSERT_FALSE(image.isNull());
        // Only the centre pixel is sampled. A value of 0 is fully transparent, while opaque black
        // still has its alpha bits set and passes. The assertion above ends only this helper, so a
        // test goes on to its next picture after a failure.
        EXPECT_NE(image.pixel(image.width() / 2, image.height() / 2), 0u);
        writeRenderIfRequested(image, name(state));
    }
    QString sample() const
    {
        // The last of the three lines contains bold tags as ordinary characters, so the pictures
        // show whether a view draws recognised text literally or interprets it as rich text.
        return zh() ? QStringLiteral(u"周五前把预算发给财务\n预订周四的会议室\n给 Bob 打电话 <b>确认</b>")
                    : QStringLiteral(
                          "Send the budget to finance by Friday\nBook the room for Thursday\nCall Bob "
                          "<b>about</b> the contract");
    }

    ui::LanguageSource language;
};

TEST_P(CaptureRenderTest, ReviewSheet)
{
    OCRReviewSheet recognised({QUuid::createUuid(), sample(), ocrResult(sample(), {0.91, 0.42}), false},
                              OCRReviewPresentationContext::sheet, {}, language);
    recognised.resize(recognised.sizeHint());
    render(recognised, QStringLiteral("capture-review-ocr"));

    OCRReviewSheetCallbacks failing;
    failing.onExtractWithAI = [](QString) -> QCoro::Task<void> {
        return []() -> QCoro::Task<void> {
            throw VellomarkError::invalidAIResponse(
                QStringLiteral("AI extraction failed. Review the text locally."));
            // Never reached, but it makes the inner lambda a coroutine. The exception is then kept
            // in the returned task and surfaces when that is awaited, instead of leaving the
            // callback at the call itself.
            co_return;
        }();
    };
    OCRReviewSheet pasted({QUuid::createUuid(), sample(), std::nullopt, true},
                          OCRReviewPresentationContext::sheet, std::move(failing), language);
    pasted.resize(pasted.sizeHint());
    pasted.extractButton()->click();
    // The failure arrives through the task, so the sheet has to show its error before the text is
    // changed for the picture.
    ASSERT_TRUE(waitUntil([&] { return pasted.aiError().has_value(); }));
    pasted.recordTextChange(QString(12001, QLatin1Char('a')));
    render(pasted, QStringLiteral("capture-review-pasted-too-long"));
}

TEST_P(CaptureRenderTest, FloatingPanels)
{
    FloatingCaptureProgressView progress(zh() ? QStringLiteral(u"识别中") : QStringLiteral("Reading"));
    progress.resize(320, 148);
    render(progress, QStringLiteral("capture-progress"));

    RecordingTelemetry telemetry;
    FloatingCaptureErrorView permission(ScreenCaptureCoordinator::permissionMessage(AppCopy{}), true, {},
                                        telemetry, language);
    permission.resize(460, 300);
    render(permission, QStringLiteral("capture-error-permission"));
    // Twelve lines of 40 letters, 492 characters with the line breaks, to show how the fixed 460
    // by 300 panel copes with a message of that length.
    FloatingCaptureErrorView longMessage(
        QString(40, QLatin1Char('x')).append(QStringLiteral("\n")).repeated(12), false, {}, telemetry,
        language);
    longMessage.resize(460, 300);
    render(longMessage, QStringLiteral("capture-error-long"));
}

// The selection overlay framed with the keyboard, and its buttons reached with Tab.
TEST_P(CaptureRenderTest, SelectionOverlayFromTheKeyboard)
{
    // A desktop to frame: a light window with lines of text.
    QImage desktop(1280, 800, QImage::Format_RGB32);
    desktop.fill(QColor(226, 232, 240));
    {
        QPainter painter(&desktop);
        painter.fillRect(QRect(120, 90, 760, 420), Qt::white);
        QFont font = QApplication::font();
        font.setPixelSize(28);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QStringList lines = sample().split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            // Baselines at 170, 230 and 290 put the three lines inside the white window, which
            // spans 90 to 510 from top to bottom.
            painter.drawText(QPoint(160, 170 + 60 * i), lines[i]);
        }
    }
    const auto press = [](QWidget* view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                          int times = 1) {
        for (int i = 0; i < times; ++i) {
            // sendEvent delivers the key directly and returns after the view has handled it, so
            // the state can be rendered at once and the event can live on the stack.
            QKeyEvent event(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(view, &event);
        }
    };
    const CaptureOverlayDisplay display{1, QRectF(0, 0, 1280, 800), 1, true};
    const AppCopy copy{GetParam()};
    {
        CaptureOverlayView view(display, nullptr, copy, desktop);
        view.resize(1280, 800);
        // Seven presses take the crosshair from y 400 to 120, which is 40 pixels a press with
        // Control held.
        press(&view, Qt::Key_Left, Qt::ControlModifier, 12); // crosshair (160, 400)
        press(&view, Qt::Key_Up, Qt::ControlModifier, 7);    // (160, 120)
        render(view, QStringLiteral("capture-overlay-keyboard-crosshair"));
        // Shift extends a selection from the crosshair. At 40 pixels a press, 18 to the right and
        // 5 down lead from (160, 120) to (880, 320), around the lines of text.
        press(&view, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, 18);
        press(&view, Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier, 5);
        render(view, QStringLiteral("capture-overlay-keyboard-selection"));
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(&view, &tab);
        ASSERT_EQ(view.keyboardFocus(), CaptureOverlayView::KeyboardFocus::cancel);
        render(view, QStringLiteral("capture-overlay-focus-cancel"));
        // The second Tab moves on from Cancel, and Return then acts on the focused button: it
        // opens the keyboard help instead of finishing the selection.
        QApplication::sendEvent(&view, &tab);
        press(&view, Qt::Key_Return);
        ASSERT_TRUE(view.showsKeyboardHelp());
        render(view, QStringLiteral("capture-overlay-focus-help"));
    }
    {
        // A new view is needed, because the first one already has a selection. Return with nothing
        // framed must show the notice.
        CaptureOverlayView view(display, nullptr, copy, desktop);
        view.resize(1280, 800);
        press(&view, Qt::Key_Return);
        ASSERT_TRUE(view.showsNoAreaNotice());
        render(view, QStringLiteral("capture-overlay-no-area"));
    }
}

// Takes the parameter through the interface class, because IsolatedHomeTest is already a test
// fixture and TestWithParam would add a second one as a base.
class CapturePageRenderTest : public IsolatedHomeTest, public ::testing::WithParamInterface<AppLanguage> {};

TEST_P(CapturePageRenderTest, PageAndPasteSheet)
{
    ui::LanguageSource language;
    language.setLanguage(GetParam());
    const QString suffix = GetParam() == AppLanguage::Chinese ? QStringLiteral("-zh") : QStringLiteral("-en");
    FakeCaptureWorld world{std::make_shared<UserDefaults>(UserDefaults::standardFilePath())};
    world.selection.script = {ScreenCaptureCoordinator::permissionError(AppCopy{})};
    // Created after the language and the world, so it is destroyed before them.
    CapturePipelineView page(world.services(), 0, language);
    page.resize(1180, 860);
    page.show();
    writeRenderIfRequested(renderWidget(page), QStringLiteral("capture-page-idle") + suffix);
    EXPECT_EQ(test::cutTexts(&page), QStringList{});
    EXPECT_EQ(test::shortTexts(&page), QStringList{});
    page.startButton()->click();
    // The click only starts the run; the error appears later, so the picture has to wait for it.
    ASSERT_TRUE(waitUntil([&] { return page.lastError().has_value(); }));
    writeRenderIfRequested(renderWidget(page), QStringLiteral("capture-page-error") + suffix);
    EXPECT_EQ(test::cutTexts(&page), QStringList{});
    EXPECT_TRUE(page.privacySettingsButton()->isVisibleTo(&page));
    EXPECT_EQ(test::modalButtonsWithoutDecorations(&page), QStringList{});
    // Opens the sheet over the page that still shows its error, so the last text check covers both
    // together.
    page.presentManualText();
    writeRenderIfRequested(renderWidget(page), QStringLiteral("capture-paste") + suffix);
    EXPECT_TRUE(page.isManualTextPresented());
    EXPECT_EQ(test::cutTexts(&page), QStringList{});
}

// Parameterised tests do not run until they are instantiated. Both suites can use the same prefix,
// because the suite name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(Languages, CaptureRenderTest,
                         ::testing::Values(AppLanguage::English, AppLanguage::Chinese));
INSTANTIATE_TEST_SUITE_P(Languages, CapturePageRenderTest,
                         ::testing::Values(AppLanguage::English, AppLanguage::Chinese));

} // namespace
