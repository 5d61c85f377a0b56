/*
 * Drives CapturePipelineView through its buttons, sheets and trigger counter, while
 * FakeCaptureWorld supplies scripted answers for selection, recognition and AI extraction. A run
 * goes from idle through selecting, ocr, reviewing and confirming back to idle, with extracting as
 * a detour from reviewing; pasted text joins at reviewing. Tests fill the scripts before the step
 * that consumes them, and use gates to hold an answer back so that a busy status can be checked.
 * Closed sheets are deleted later through the event queue, so several tests flush those deletions
 * before they go on.
 */
#include "Capture/CapturePipelineView.h"
#include "Capture/ManualTextCaptureSheet.h"
#include "Capture/OCRReviewSheet.h"
#include "Capture/ScreenCaptureCoordinator.h"
#include "Capture/ScreenCaptureSelectionSession.h"
#include "Confirmation/TaskConfirmationView.h"
#include "Core/NotificationHub.h"
#include "FakeCaptureServices.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkConfirmationDialog.h"
#include "UI/VellomarkModalShell.h"
#include "UI/VellomarkModalTextEditor.h"
#include "support/AccessibilityAudit.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace vellomark;
using namespace vellomark::test;
using Status = CapturePipelineView::Status;

namespace {

// Holds one page and the fakes it runs on. The sheet accessors look the sheet up again on each
// call, because the page replaces its sheets as a run moves on.
class CapturePageTest : public IsolatedHomeTest {
protected:
    // Deletes the page first, then runs the deletions it left in the queue. Without the flush they
    // could run after the fakes and the language source, which are members of this fixture, are
    // gone.
    ~CapturePageTest() override
    {
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // May be called more than once in a test. The new page is constructed before the assignment
    // deletes the old one, and both use the same world, so call counts and recorded sessions carry
    // over.
    void build(int triggerCounter, bool show = true)
    {
        page = std::make_unique<CapturePipelineView>(world.services(), triggerCounter, language);
        page->resize(1180, 860);
        if (show) {
            page->show();
        }
    }
    // Waits for a status that is not busy, which need not be idle: reviewing and confirming count
    // as settled too, so tests that expect the end of a run check for idle themselves.
    bool settled()
    {
        return waitUntil([this] { return !CapturePipelineView::isBusy(page->status()); });
    }
    // Null when no review is open, and also when the card inside the presented shell is of another
    // type.
    OCRReviewSheet* reviewSheet() const
    {
        return page->reviewSheet() != nullptr ? qobject_cast<OCRReviewSheet*>(page->reviewSheet()->card())
                                              : nullptr;
    }
    TaskConfirmationView* confirmation() const
    {
        return page->confirmationSheet() != nullptr
                   ? qobject_cast<TaskConfirmationView*>(page->confirmationSheet()->card())
                   : nullptr;
    }
    ManualTextCaptureSheet* pasteSheet() const
    {
        return page->manualTextSheet() != nullptr
                   ? qobject_cast<ManualTextCaptureSheet*>(page->manualTextSheet()->card())
                   : nullptr;
    }
    // Replaces the whole text, as a paste over everything would. The paste sheet must be open,
    // since the pointer is not checked.
    void typeIntoPaste(const QString& text) { pasteSheet()->editor()->textArea()->setPlainText(text); }

    MemoryLogSink log;
    // Settings live in the file under the isolated home that the base class sets up, so the world
    // has to be created after the base.
    FakeCaptureWorld world{std::make_shared<UserDefaults>(UserDefaults::standardFilePath())};
    ui::LanguageSource language;
    // Declared last because it refers to the world and the language above; members are destroyed
    // in reverse order, so it could not outlive them even without the explicit reset.
    std::unique_ptr<CapturePipelineView> page;
};

TEST_F(CapturePageTest, EachStatusFixesProgressTitleAndButtons)
{
    // Progress rises along the run, but busy does not follow it: reviewing (0.7) and confirming
    // (1.0) wait for the user, while extracting (0.8) between them is busy again.
    const struct {
        Status status;
        double progress;
        bool busy;
    } cases[] = {{Status::idle, 0.0, false},      {Status::selecting, 0.25, true},
                 {Status::ocr, 0.55, true},       {Status::reviewing, 0.7, false},
                 {Status::extracting, 0.8, true}, {Status::confirming, 1.0, false}};
    for (const auto& entry : cases) {
        EXPECT_EQ(CapturePipelineView::progressValue(entry.status), entry.progress);
        EXPECT_EQ(CapturePipelineView::isBusy(entry.status), entry.busy);
    }
    // With the gate first in the script the selection stays pending after the click, which gives
    // the test time to look at the selecting state. The region is delivered once the gate opens.
    auto gate = std::make_shared<Gate>();
    world.selection.script = {gate, capturedRegion()};
    const FakeRecognition::Wait recognising;
    world.recognition.script = {recognising};
    build(0);
    EXPECT_EQ(page->startButton()->text(), QStringLiteral("Start Capture"));
    EXPECT_FALSE(page->isProgressShown());
    page->startButton()->click();
    EXPECT_EQ(page->status(), Status::selecting);
    EXPECT_EQ(page->startButton()->text(), QStringLiteral("Selecting"));
    EXPECT_FALSE(page->startButton()->isEnabled());
    EXPECT_FALSE(page->pasteTextButton()->isEnabled());
    EXPECT_TRUE(page->isProgressShown());
    EXPECT_EQ(page->shownProgress(), 0.25);
    // The button has to change its title in place, in the middle of a run, without the page being
    // built again.
    language.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(page->startButton()->text(), QStringLiteral(u"框选中"));
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return page->status() == Status::ocr; }));
    EXPECT_EQ(page->startButton()->text(), QStringLiteral(u"识别中"));
    // The session is already complete while recognition is still waiting at its own gate, so it
    // covers the selection and not the reading of the text.
    EXPECT_EQ(world.sessions.calls, (QStringList{"begin capture_pipeline", "complete"}));
    // Lets the pending recognition answer, so that the run ends before the fixture takes the page
    // apart.
    recognising.gate->open();
    ASSERT_TRUE(settled());
}

TEST_F(CapturePageTest, TriggerCountersStartOneRunEachUnlessBusy)
{
    // A counter of 0 at construction asks for nothing, even though the page is shown.
    build(0);
    EXPECT_EQ(world.selection.calls, 0);

    auto gate = std::make_shared<Gate>();
    world.selection.script = {gate, ScreenCaptureSelectionSession::cancellation(AppCopy{})};
    // The counter is a mark to compare with, not a number of runs to make: a page built with 3
    // starts one run and records 3 as handled.
    build(3);
    EXPECT_EQ(world.selection.calls, 1);
    EXPECT_EQ(page->lastHandledTriggerCounter(), 3);
    page->setTriggerCounter(4); // busy: used up without a run
    EXPECT_EQ(page->lastHandledTriggerCounter(), 4);
    EXPECT_EQ(world.selection.calls, 1);
    gate->open();
    ASSERT_TRUE(settled());
    // The page is idle again, so 5 differs from the handled 4 and starts the second run. The
    // request made with 4 is not caught up on.
    page->setTriggerCounter(5);
    ASSERT_TRUE(settled());
    EXPECT_EQ(world.selection.calls, 2);
    page->hide();
    page->show(); // the same counter is not handled twice
    EXPECT_EQ(world.selection.calls, 2);
    // Chosen from the menu or on the page: the screen settles before it is read.
    EXPECT_EQ(world.selection.origins, std::vector<CaptureOrigin>(2, CaptureOrigin::ownWindow));
}

TEST_F(CapturePageTest, CancelledSelectionShowsItsMessageAndLogsAFailure)
{
    // A cancellation reaches the page as an error in the script. It shows a message and writes a
    // log line like a failure, but the session is closed with cancel instead of fail.
    world.selection.script = {ScreenCaptureSelectionSession::cancellation(AppCopy{})};
    build(0);
    page->startButton()->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->status(), Status::idle);
    EXPECT_EQ(page->lastError(), QStringLiteral("Capture was cancelled."));
    EXPECT_TRUE(page->errorArea()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->privacySettingsButton()->isVisibleTo(page.get()));
    EXPECT_EQ(world.sessions.calls, (QStringList{"begin capture_pipeline", "cancel"}));
    // The line names the metadata key only; neither the error type's value nor the message shown
    // to the user appears in it.
    EXPECT_EQ(log.lines(), QStringList{"event=capture_pipeline_failed metadata_keys=error_type"});
}

TEST_F(CapturePageTest, AChineseCancellationIsRecordedAsCancelledNotFailed)
{
    // The error carries Chinese words while the page's own language is left unchanged. Telling a
    // cancellation by comparing its text with the page's wording would therefore record a failure
    // here.
    const QString message = ScreenCaptureSelectionSession::cancellationMessage(AppCopy{AppLanguage::Chinese});
    world.selection.script = {ScreenCaptureSelectionSession::cancellation(AppCopy{AppLanguage::Chinese})};
    build(0);
    page->startButton()->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->lastError(), message);
    EXPECT_EQ(world.sessions.calls, (QStringList{"begin capture_pipeline", "cancel"}));
}

// A screen reader finds "Capture was cancelled." (and every other message of the page): the
// message area is an alert named by the message, with the message as its text.
TEST_F(CapturePageTest, TheCancellationMessageIsExposedToAScreenReader)
{
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        const QString message = ScreenCaptureSelectionSession::cancellationMessage(AppCopy{lang});
        world.selection.script = {ScreenCaptureSelectionSession::cancellation(AppCopy{lang})};
        // A fresh page for each language, so that the message of the previous round cannot satisfy
        // or disturb the check for no alert.
        build(0);
        const auto before = findAccessible(page.get(), QAccessible::AlertMessage);
        EXPECT_TRUE(before.isEmpty()) << "no message, no alert";
        page->startButton()->click();
        ASSERT_TRUE(settled());
        const auto alerts = findAccessible(page.get(), QAccessible::AlertMessage, message);
        ASSERT_EQ(alerts.size(), 1) << message.toStdString();
        // The alert must be the error area itself, and the message must also be found once as
        // static text, so that it can be read as well as announced.
        EXPECT_EQ(alerts[0].iface->object(), page->errorArea());
        EXPECT_EQ(findAccessible(page.get(), QAccessible::StaticText, message).size(), 1);
    }
}

TEST_F(CapturePageTest, AMissingScreenAccessOffersThePrivacySettingsWhateverItsWords)
{
    using Cause = VellomarkError::Cause;
    // The privacy button depends on the cause carried by the error. The third case has the cause
    // with unfamiliar words and offers the button; the fourth has the real permission message
    // without the cause and does not.
    const struct {
        VellomarkError error;
        bool offers;
    } cases[] = {
        {ScreenCaptureCoordinator::permissionError(AppCopy{}), true},
        {ScreenCaptureCoordinator::permissionError(AppCopy{AppLanguage::Chinese}), true},
        {VellomarkError::permissionRequired(QStringLiteral("reworded"), Cause::ScreenAccessNeeded), true},
        // The words alone decide nothing.
        {VellomarkError::permissionRequired(ScreenCaptureCoordinator::permissionMessage(AppCopy{})), false},
        {VellomarkError::permissionRequired(
             ScreenCaptureSelectionSession::noScreenMessage(AppCopy{AppLanguage::Chinese})),
         false}};
    // One page runs all the cases in turn, so the button also has to disappear again when a case
    // without the cause follows one that had it.
    build(0);
    for (const auto& entry : cases) {
        world.selection.script = {entry.error};
        page->startButton()->click();
        ASSERT_TRUE(settled());
        EXPECT_EQ(page->lastError(), entry.error.message());
        EXPECT_EQ(page->privacySettingsButton()->isVisibleTo(page.get()), entry.offers);
    }
    // All five cases end as failed sessions, whether or not the button was offered.
    EXPECT_EQ(world.sessions.calls.count(QStringLiteral("fail")), 5);
    // The last case left the button hidden, so a permission error is needed once more before it
    // can be clicked.
    world.selection.script = {ScreenCaptureCoordinator::permissionError(AppCopy{})};
    page->startButton()->click();
    ASSERT_TRUE(settled());
    page->privacySettingsButton()->click();
    EXPECT_EQ(world.privacyRequests, 1);
}

TEST_F(CapturePageTest, BlankRecognisedTextShowsTheNoTextMessageAndLogsNothing)
{
    world.selection.script = {capturedRegion()};
    // The text is only spaces and a line break, yet it comes with a confidence of 0.55. It must be
    // treated as no text, and that confidence must not raise the low confidence property.
    world.recognition.script = {ocrResult(QStringLiteral("  \n "), {0.55})};
    build(0);
    page->startButton()->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->status(), Status::idle);
    EXPECT_EQ(page->lastError(),
              QStringLiteral("No text was found in the selected region. Use Paste Text to continue."));
    // Finding no text is an outcome and not a failure: the session completes and the log stays
    // empty, although the page shows a message.
    EXPECT_EQ(world.sessions.calls, (QStringList{"begin capture_pipeline", "complete"}));
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(world.telemetry.events.back().properties.at("has_low_confidence"),
              TelemetryProperty::boolean(false));
}

TEST_F(CapturePageTest, ConfirmedCaptureStoresTasksAndOpensToday)
{
    world.selection.script = {capturedRegion()};
    world.recognition.script = {ocrResult(QStringLiteral("Send the report"))};
    QStringList posted;
    QObject context;
    // The handler fills a local list by reference, so the notification has to arrive within this
    // test, as it does when the add button is clicked.
    NotificationHub::defaultHub().observe(NotificationName::openTodayList, &context,
                                          [&](const QVariant&) { posted << QStringLiteral("today"); });
    build(0);
    page->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->status() == Status::reviewing; }));
    ASSERT_NE(reviewSheet(), nullptr);
    EXPECT_EQ(reviewSheet()->presentationContext(), OCRReviewPresentationContext::sheet);
    reviewSheet()->useTextButton()->click();
    EXPECT_EQ(page->status(), Status::confirming);
    // No event loop runs between these steps, so deletions requested with deleteLater stay queued
    // until they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->reviewSheet(), nullptr);
    ASSERT_NE(confirmation(), nullptr);
    confirmation()->addButton()->click();
    // Adding is synchronous: status, stored task and notification are checked right after the
    // click, with no wait.
    EXPECT_EQ(page->status(), Status::idle);
    EXPECT_EQ(world.tasks.tasks().size(), 1);
    EXPECT_EQ(posted, QStringList{"today"});
    EXPECT_EQ(world.flightReasons, QStringList{"task_confirmed"});
    EXPECT_EQ(world.telemetry.events.back().properties.at("source"),
              TelemetryProperty::publicText("capture"));
}

TEST_F(CapturePageTest, PastedTextIsReviewedTrimmedAsManualTextAndKeptForNextTime)
{
    build(0);
    page->pasteTextButton()->click();
    ASSERT_NE(pasteSheet(), nullptr);
    EXPECT_FALSE(pasteSheet()->reviewButton()->isEnabled());
    // White space alone does not count as text, so the button stays disabled although the editor
    // is not empty.
    typeIntoPaste(QStringLiteral(" \n "));
    EXPECT_FALSE(pasteSheet()->reviewButton()->isEnabled());
    typeIntoPaste(QStringLiteral("\n  Call Ann at 5  \n"));
    EXPECT_TRUE(pasteSheet()->reviewButton()->isEnabled());
    pasteSheet()->reviewButton()->click();
    EXPECT_FALSE(page->isManualTextPresented());
    // The page keeps the text exactly as typed, while the review gets the trimmed copy, here "Call
    // Ann at 5" without the line breaks and outer spaces.
    EXPECT_EQ(page->manualText(), QStringLiteral("\n  Call Ann at 5  \n"));
    ASSERT_TRUE(page->ocrReviewSession().has_value());
    EXPECT_EQ(page->ocrReviewSession()->text, QStringLiteral("Call Ann at 5"));
    EXPECT_TRUE(page->ocrReviewSession()->createdFromManualText);
    EXPECT_EQ(page->status(), Status::reviewing);
    // Manual text captures nothing from the screen, so no capture session is begun for it.
    EXPECT_TRUE(world.sessions.calls.isEmpty());

    reviewSheet()->useTextButton()->click();
    confirmation()->addButton()->click();
    EXPECT_EQ(world.telemetry.events.back().properties.at("source"),
              TelemetryProperty::publicText("manual_text"));

    // Clears away the closed sheets before the paste sheet is opened a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    page->pasteTextButton()->click();
    EXPECT_EQ(pasteSheet()->editor()->text(), QStringLiteral("\n  Call Ann at 5  \n"));
    typeIntoPaste(QStringLiteral("changed"));
    // Cancel keeps the edited text for the next opening as well; it only refrains from starting a
    // review.
    pasteSheet()->cancelButton()->click();
    EXPECT_EQ(page->manualText(), QStringLiteral("changed"));
    EXPECT_FALSE(page->ocrReviewSession().has_value());
}

TEST_F(CapturePageTest, FailedExtractionKeepsTheReviewAndOffersTheTextAgain)
{
    // Two regions and two recognitions are scripted, since the test makes two runs. The second
    // recognises nothing, so that run ends at idle with no review to close.
    world.selection.script = {capturedRegion(), capturedRegion()};
    world.recognition.script = {ocrResult(QStringLiteral(" Send the report ")), ocrResult(QString(), {})};
    world.ai.script = {VellomarkError::invalidAIResponse(QStringLiteral("AI extraction failed."))};
    build(0);
    page->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->status() == Status::reviewing; }));
    reviewSheet()->extractButton()->click();
    // The extraction answers asynchronously. The sheet stays open throughout, which is why it can
    // be asked for its state while waiting.
    ASSERT_TRUE(waitUntil([&] { return !reviewSheet()->isExtracting(); }));
    EXPECT_EQ(page->status(), Status::reviewing);
    // The retry text is the trimmed one, although recognition returned it with a space on either
    // side.
    EXPECT_EQ(page->lastOCRTextForRetry(), QStringLiteral("Send the report"));
    EXPECT_EQ(reviewSheet()->aiError(), QStringLiteral("AI extraction failed."));
    // The failure is shown inside the review that is still open, so the page behind it has no
    // message of its own.
    EXPECT_FALSE(page->lastError().has_value());
    EXPECT_FALSE(page->reviewTextButton()->isVisibleTo(page.get())); // only with a message shown

    // Local review of the same text: a message in the error area would show the retry.
    reviewSheet()->cancelButton()->click();
    EXPECT_EQ(page->status(), Status::idle);
    page->startButton()->click();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(page->lastOCRTextForRetry().has_value()); // a new run clears it
}

TEST_F(CapturePageTest, DiscardAndTerminationLeaveTheTaskStoreAlone)
{
    build(0);
    // Goes straight to the review without the paste sheet, and the review is there as soon as the
    // call returns.
    page->runManualTextPipeline(QStringLiteral("Call Ann"));
    reviewSheet()->useTextButton()->click();
    // Cancel does not discard by itself: it brings up a dialog, and only its destructive button
    // ends the confirmation.
    confirmation()->cancelButton()->click();
    confirmation()->discardDialog()->destructiveButton()->click();
    EXPECT_EQ(page->status(), Status::idle);
    // The discard is logged without metadata, so nothing of the discarded text is written.
    EXPECT_EQ(log.lines(), QStringList{"event=confirm_modal_discarded metadata_keys="});

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    page->runManualTextPipeline(QStringLiteral("Call Bob"));
    reviewSheet()->useTextButton()->click();
    ASSERT_NE(confirmation(), nullptr);
    // On termination the confirmation closes at once, without the discard dialog. The status is
    // checked directly after the post, so the page has to react inside it.
    NotificationHub::defaultHub().post(NotificationName::applicationTerminationRequested);
    EXPECT_EQ(page->status(), Status::idle);
    EXPECT_FALSE(page->confirmationSession().has_value());
    EXPECT_EQ(page->confirmationSheet(), nullptr);
    EXPECT_TRUE(world.tasks.tasks().isEmpty());
}

// An extraction answering after the user left its review opens nothing and leaves the run
// that began meanwhile as it is.
TEST_F(CapturePageTest, LateExtractionIsDroppedAfterCancelOrANewRun)
{
    // Selection and AI each get a gate, so the test decides that the old extraction answers while
    // the new run is still selecting.
    auto selectionGate = std::make_shared<Gate>();
    world.selection.script = {selectionGate, capturedRegion()};
    world.ai.gate = std::make_shared<Gate>();
    world.ai.script = {extraction({titled(QStringLiteral("Call Ann"))})};
    build(0);
    page->runManualTextPipeline(QStringLiteral("Call Ann"));
    // A QPointer becomes null when its object is deleted, which lets the test prove below that the
    // sheet is really gone while its extraction is still pending.
    QPointer<OCRReviewSheet> sheet = reviewSheet();
    sheet->extractButton()->click();
    EXPECT_EQ(page->status(), Status::extracting);
    sheet->cancelButton()->click();
    EXPECT_EQ(page->status(), Status::idle);
    page->startButton()->click();
    EXPECT_EQ(page->status(), Status::selecting);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());

    // The late answer now arrives with its sheet deleted and another run in progress. It holds a
    // task, so a page that did not drop it would have something to confirm.
    world.ai.gate->open();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->status(), Status::selecting);
    EXPECT_FALSE(page->confirmationSession().has_value());
    EXPECT_EQ(page->confirmationSheet(), nullptr);
    // Empty recognition brings the second run to an end without opening a review.
    world.recognition.script = {ocrResult(QString(), {})};
    selectionGate->open();
    ASSERT_TRUE(settled());
}

// Escape closes the review as Cancel does, during an extraction too: the page is ready for
// the next run, and the extraction's late answer opens nothing.
TEST_F(CapturePageTest, EscapeOnTheReviewReturnsThePageToIdle)
{
    world.ai.gate = std::make_shared<Gate>();
    world.ai.script = {extraction({titled(QStringLiteral("Call Ann"))})};
    build(0);
    page->runManualTextPipeline(QStringLiteral("Call Ann"));
    ASSERT_EQ(page->status(), Status::reviewing);
    // The key goes to the shell that presents the review, not to the card inside it that
    // reviewSheet() returns.
    QTest::keyClick(page->reviewSheet(), Qt::Key_Escape);
    EXPECT_EQ(page->status(), Status::idle);
    EXPECT_FALSE(page->ocrReviewSession().has_value());

    // The same again, this time with the extraction held at its gate, so that Escape arrives in a
    // busy status.
    page->runManualTextPipeline(QStringLiteral("Call Ann"));
    reviewSheet()->extractButton()->click();
    ASSERT_EQ(page->status(), Status::extracting);
    QTest::keyClick(page->reviewSheet(), Qt::Key_Escape);
    EXPECT_EQ(page->status(), Status::idle);
    EXPECT_EQ(page->reviewSheet(), nullptr);
    EXPECT_TRUE(page->startButton()->isEnabled());
    EXPECT_TRUE(page->pasteTextButton()->isEnabled());
    EXPECT_EQ(page->startButton()->text(), QStringLiteral("Start Capture"));

    world.ai.gate->open();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->status(), Status::idle);
    EXPECT_FALSE(page->confirmationSession().has_value());
    EXPECT_EQ(page->confirmationSheet(), nullptr);

    // The next capture request starts a run.
    world.selection.script = {ScreenCaptureSelectionSession::cancellation(AppCopy{})};
    // A page still counted as busy would use up the counter without a run, so the one selection
    // call proves that Escape really released it.
    page->setTriggerCounter(1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(world.selection.calls, 1);
}

// Closing the page while its work is pending never crashes.
TEST_F(CapturePageTest, PageClosedWhileWorkIsPending)
{
    auto gate = std::make_shared<Gate>();
    world.selection.script = {gate, capturedRegion()};
    world.recognition.script = {ocrResult(QStringLiteral("x"))};
    build(0);
    page->startButton()->click();
    // Deletes the page while the selection is waiting at its gate, so the rest of the run has to
    // go on without touching it.
    page.reset();
    gate->open();
    // The session is still closed after the page has gone: its second call arrives once the gate
    // opens, and no further one follows.
    ASSERT_TRUE(waitUntil([&] { return world.sessions.calls.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(world.sessions.calls, (QStringList{"begin capture_pipeline", "complete"}));
}

TEST_F(CapturePageTest, PasteSheetTextsFollowTheLanguage)
{
    build(0);
    // Switched before the sheet opens, so the sheet has to take the language from the shared
    // source when it is created.
    language.setLanguage(AppLanguage::Chinese);
    page->pasteTextButton()->click();
    ManualTextCaptureSheet* sheet = pasteSheet();
    EXPECT_EQ(sheet->shell()->fields().title, QStringLiteral(u"粘贴文本"));
    EXPECT_EQ(sheet->shell()->fields().subtitle,
              QStringLiteral(u"OCR 失败时可使用此兜底。除非你明确选择 AI 提取，否则文本仅保留在本地。"));
    // Without a close button in the header, the Cancel button in the footer is the visible way to
    // dismiss the sheet.
    EXPECT_FALSE(sheet->shell()->fields().chromePolicy.showsHeaderCloseButton);
    EXPECT_EQ(sheet->cancelButton()->text(), QStringLiteral(u"取消"));
    EXPECT_EQ(sheet->reviewButton()->text(), QStringLiteral(u"检查文本"));
    EXPECT_EQ(sheet->editor()->placeholder(), QStringLiteral(u"粘贴文本"));
}

// The text box of the Paste Text sheet shows whole between the header and the footer, and the
// sheet does not scroll at its own size, in both languages.
TEST_F(CapturePageTest, PasteSheetShowsItsWholeTextBoxWithoutScrolling)
{
    build(0);
    page->pasteTextButton()->click();
    ManualTextCaptureSheet* sheet = pasteSheet();
    ASSERT_NE(sheet, nullptr);
    for (const AppLanguage shown : {AppLanguage::English, AppLanguage::Chinese}) {
        language.setLanguage(shown);
        // New texts can change size hints, and one layout pass can post requests for another.
        // Several rounds let the geometry come to rest before it is measured.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        const std::string where = shown == AppLanguage::English ? "en" : "zh";
        VellomarkModalShell* shell = sheet->shell();
        ASSERT_NE(shell->scrollArea(), nullptr);
        EXPECT_NEAR(shell->cardRect().height(), 460, 1) << where << ": the sheet has its own size";
        // A scroll bar whose maximum is 0 has nowhere to go, so the content fits into the
        // viewport.
        EXPECT_EQ(shell->scrollArea()->verticalScrollBar()->maximum(), 0) << where;
        // Editor, viewport and footer have different parents, so all are mapped into the shell's
        // coordinates before they are compared.
        const QRect box(sheet->editor()->mapTo(shell, QPoint(0, 0)), sheet->editor()->size());
        const QRect content(shell->scrollArea()->viewport()->mapTo(shell, QPoint(0, 0)),
                            shell->scrollArea()->viewport()->size());
        const int footerTop = shell->footer()->parentWidget()->mapTo(shell, QPoint(0, 0)).y();
        EXPECT_TRUE(content.contains(box)) << where;
        // QRect::bottom() is the last row inside the box, top + height - 1, and not the row after
        // it.
        EXPECT_LE(box.bottom(), footerTop) << where;
        EXPECT_GE(box.height(), 150) << where;
    }
}

} // namespace
