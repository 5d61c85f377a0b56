/*
 * Runs the floating capture from a request to its end on real widgets, with fakes only for the
 * services and the screens. controller.start() leads through selection and recognition to a panel,
 * whose content is a progress view, an error, a text sheet or the review with its confirmation.
 * Tests click or type in that content, then compare the recorded sessions, telemetry, log lines
 * and stored tasks. Since a run is asynchronous, a test waits for it to end before looking at the
 * panel, and flushes deferred deletions where a closed panel must really be gone.
 */
#include "Capture/FloatingCaptureErrorView.h"
#include "Capture/FloatingCapturePanel.h"
#include "Capture/FloatingCapturePipelineController.h"
#include "Capture/FloatingCaptureProgressView.h"
#include "Capture/FloatingCaptureReviewFlowView.h"
#include "Capture/ManualTextCaptureSheet.h"
#include "Capture/OCRReviewEditor.h"
#include "Capture/OCRReviewHistoryButton.h"
#include "Capture/OCRReviewSheet.h"
#include "Capture/ScreenCaptureCoordinator.h"
#include "Capture/ScreenCaptureSelectionSession.h"
#include "Capture/VisionOCRService.h"
#include "Confirmation/TaskConfirmationView.h"
#include "Core/AppTerminationState.h"
#include "Core/NotificationHub.h"
#include "FakeCaptureServices.h"
#include "UI/FocusRing.h"
#include "UI/VellomarkConfirmationDialog.h"
#include "UI/VellomarkModalShell.h"
#include "UI/VellomarkModalTextEditor.h"
#include "support/AccessibilityAudit.h"
#include "support/KeyboardWalk.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vellomark;
using namespace vellomark::test;
using namespace std::chrono_literals;

namespace {

class FloatingCaptureTest : public IsolatedHomeTest {
protected:
    FloatingCaptureTest()
    {
        // The primary screen is 1600 by 1000 at the origin, and display 7, the default of
        // capturedRegion, stands to its right. The controller already shares this object, so
        // filling it here still reaches it.
        screens->described = {{1, QRect(0, 0, 1600, 1000), 1, true},
                              {7, QRect(1600, 0, 1920, 1080), 1, false}};
    }
    // This runs before the members are destroyed, so panels that were closed with a deferred
    // delete go while the controller, the log and the language source still exist.
    ~FloatingCaptureTest() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    bool waitForIdle()
    {
        return waitUntil([this] { return !controller.isRunning(); });
    }
    template <typename View> View* shown() const
    {
        // Gives null for no panel, a hidden panel or a content of another type, so a null check
        // covers all three.
        FloatingCapturePanel* panel = controller.panel();
        return panel != nullptr && panel->isVisible() ? qobject_cast<View*>(panel->content()) : nullptr;
    }

    // The panels' language; the modal frame's close button follows the application's.
    void useLanguage(AppLanguage lang)
    {
        language.setLanguage(lang);
        // This source is shared by the whole process, so a test that changes it must put English
        // back.
        ui::LanguageSource::shared().setLanguage(lang);
    }

    MemoryLogSink log;
    FakeCaptureWorld world{std::make_shared<UserDefaults>(UserDefaults::standardFilePath())};
    std::shared_ptr<FixedScreens> screens = std::make_shared<FixedScreens>();
    ui::LanguageSource language;
    // Comes last because it uses the world, the screens and the language above, and so it is also
    // destroyed before them.
    FloatingCapturePipelineController controller{world.services(), screens, language};
};

TEST_F(FloatingCaptureTest, RecognisedTextOpensTheReviewAndConfirmedTasksAreStored)
{
    world.selection.script = {capturedRegion(7)};
    // The text has 23 characters: a line break, two spaces, 8 letters and spaces, a break, 8 more,
    // a space and two breaks. Telemetry counts them all, while the review shows the trimmed text.
    world.recognition.script = {ocrResult(QStringLiteral("\n  Buy milk\nCall Ann \n\n"), {0.9, 0.55})};
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());

    auto* flow = shown<FloatingCaptureReviewFlowView>();
    ASSERT_NE(flow, nullptr);
    // Display 7 has its centre at (2560, 540), so a panel of 1100 by 700 starts at (2010, 190).
    EXPECT_EQ(controller.panel()->geometry(), QRect(1600 + 960 - 550, 540 - 350, 1100, 700));
    ASSERT_NE(flow->reviewSheet(), nullptr);
    EXPECT_EQ(flow->reviewSheet()->text(), QStringLiteral("Buy milk\nCall Ann"));
    EXPECT_FALSE(flow->reviewSheet()->session().createdFromManualText);
    // "complete" stands for the selection that gave a region; what becomes of the text afterwards
    // does not add to it.
    EXPECT_EQ(world.sessions.calls, (QStringList{"begin hotkey", "complete"}));
    EXPECT_EQ(world.telemetry.summary(),
              (QStringList{"capture_started surface", "capture_completed duration_ms,has_image,height,width",
                           "ocr_completed block_count,duration_ms,has_low_confidence,text_length"}));
    const auto& completed = world.telemetry.events[1].properties;
    // The region is 300.8 by 120.4, so the fractions are cut off, not rounded: rounding would give
    // 301 for the width.
    EXPECT_EQ(completed.at("width"), TelemetryProperty::numeric(300));
    EXPECT_EQ(completed.at("height"), TelemetryProperty::numeric(120));
    const auto& ocr = world.telemetry.events[2].properties;
    EXPECT_EQ(ocr.at("text_length"), TelemetryProperty::numeric(23)); // untrimmed
    // Confidences of 0.9 and 0.55 do not raise the warning; the pair 0.9 and 0.2, used further
    // down, does.
    EXPECT_EQ(ocr.at("has_low_confidence"), TelemetryProperty::boolean(false));

    // This road asks no AI, so the confirmation is there as soon as the click returns.
    flow->reviewSheet()->useTextButton()->click();
    ASSERT_NE(flow->confirmationView(), nullptr);
    EXPECT_EQ(world.telemetry.summary().last(), QStringLiteral("confirm_modal_opened source,task_count"));
    flow->confirmationView()->addButton()->click();
    EXPECT_EQ(controller.panel(), nullptr);
    ASSERT_EQ(world.tasks.tasks().size(), 1);
    // Two recognised lines make one task, titled by the first.
    EXPECT_EQ(world.tasks.tasks().first().title, QStringLiteral("Buy milk"));
    EXPECT_EQ(world.flightReasons, QStringList{"task_confirmed"});
    EXPECT_EQ(world.telemetry.events.back().properties.at("source"),
              TelemetryProperty::publicText(QStringLiteral("capture")));
}

TEST_F(FloatingCaptureTest, EmptyTextShowsTheErrorPanelAndKeepsTheSessionCompleted)
{
    world.selection.script = {capturedRegion(99)};
    // White space counts as no text, even though the recognition itself succeeded.
    world.recognition.script = {ocrResult(QStringLiteral(" \n\t "), {})};
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    auto* error = shown<FloatingCaptureErrorView>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(),
              QStringLiteral("No text was found in the selected region. Use Paste Text to continue."));
    EXPECT_EQ(error->privacySettingsButton(), nullptr);
    // An unknown display falls back to the primary screen.
    EXPECT_EQ(controller.panel()->geometry(), QRect(800 - 230, 500 - 150, 460, 300));
    EXPECT_EQ(world.sessions.calls, (QStringList{"begin hotkey", "complete"}));
    // Finding no text is an ordinary outcome here, so nothing is logged as a failure.
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(world.telemetry.events.back().properties.at("block_count"), TelemetryProperty::numeric(0));

    // The message sends the user to Paste Text, and the panel offers it: the pasted text
    // goes to the review as typed text.
    ASSERT_NE(error->pasteTextButton(), nullptr);
    error->pasteTextButton()->click();
    auto* paste = shown<ManualTextCaptureSheet>();
    ASSERT_NE(paste, nullptr);
    // The review gets the pasted text trimmed, as it does with recognised text.
    paste->editor()->textArea()->setPlainText(QStringLiteral("  Call Ann at 5 \n"));
    paste->reviewButton()->click();
    auto* flow = shown<FloatingCaptureReviewFlowView>();
    ASSERT_NE(flow, nullptr);
    ASSERT_NE(flow->reviewSheet(), nullptr);
    EXPECT_EQ(flow->reviewSheet()->text(), QStringLiteral("Call Ann at 5"));
    EXPECT_TRUE(flow->reviewSheet()->session().createdFromManualText);
    flow->reviewSheet()->useTextButton()->click();
    flow->confirmationView()->addButton()->click();
    EXPECT_EQ(controller.panel(), nullptr);
    ASSERT_EQ(world.tasks.tasks().size(), 1);
    // The same confirmation reports another source than after a recognition, so typed and captured
    // tasks can be told apart.
    EXPECT_EQ(world.telemetry.events.back().properties.at("source"),
              TelemetryProperty::publicText(QStringLiteral("manual_text")));
}

TEST_F(FloatingCaptureTest, FailureShowsRetryAndEachRetryAppendsToTheSource)
{
    const VellomarkError failure = VisionOCRService::engineFailure();
    // The first run and both retries each take one region and one failure, so three of each are
    // needed.
    world.selection.script = {capturedRegion(7), capturedRegion(7), capturedRegion(7)};
    world.recognition.script = {failure, failure, failure};
    controller.start(QStringLiteral("status_island"));
    ASSERT_TRUE(waitForIdle());
    for (const char* expected : {"status_island_retry", "status_island_retry_retry"}) {
        // Looked up again in each round, because a retry replaces the content and the old pointer
        // must not be used.
        auto* error = shown<FloatingCaptureErrorView>();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message(), VisionOCRService::engineFailureMessage());
        EXPECT_NE(error->pasteTextButton(), nullptr);
        error->retryButton()->click();
        ASSERT_TRUE(waitForIdle());
        // A run whose recognition fails adds three entries, "begin", "complete" and "fail", so the
        // third from the end is where this retry began.
        EXPECT_EQ(world.sessions.calls.value(world.sessions.calls.size() - 3),
                  QStringLiteral("begin ") + QLatin1String(expected));
    }
    // One for the first run and one for each of the two retries.
    EXPECT_EQ(world.sessions.calls.count(QStringLiteral("fail")), 3);
    // The island and the error panel are ours: each capture waits for them to be drawn away.
    EXPECT_EQ(world.selection.origins, std::vector<CaptureOrigin>(3, CaptureOrigin::ownWindow));
    EXPECT_EQ(log.lines().first(),
              QStringLiteral("event=capture_pipeline_failed metadata_keys=error_type,source"));
    shown<FloatingCaptureErrorView>()->closeButton()->click();
    EXPECT_EQ(controller.panel(), nullptr);
}

TEST_F(FloatingCaptureTest, RecognitionUnavailableOnThisComputerSaysSoAndOffersPasteText)
{
    world.selection.script = {capturedRegion(7)};
    // This computer cannot recognise text at all, so a retry alone would not help, and typing the
    // text has to be on offer.
    world.recognition.script = {VisionOCRService::unavailable()};
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    auto* error = shown<FloatingCaptureErrorView>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), VisionOCRService::unavailableMessage());
    ASSERT_NE(error->pasteTextButton(), nullptr);
    error->pasteTextButton()->click();
    EXPECT_NE(shown<ManualTextCaptureSheet>(), nullptr);
}

TEST_F(FloatingCaptureTest, MissingPermissionOffersThePrivacySettingsOnThePrimaryScreen)
{
    // The selection itself fails, so there is no region and no display to centre on.
    world.selection.script = {ScreenCaptureCoordinator::permissionError(AppCopy{})};
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    auto* error = shown<FloatingCaptureErrorView>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(controller.panel()->geometry().center(), QRect(0, 0, 1600, 1000).center());
    // No "complete" comes before the "fail", in contrast to a failure in recognition, where the
    // region had already been taken.
    EXPECT_EQ(world.sessions.calls, (QStringList{"begin hotkey", "fail"}));
    ASSERT_NE(error->privacySettingsButton(), nullptr);
    // Leaves only what the two clicks report.
    world.telemetry.events.clear();
    error->privacySettingsButton()->click();
    // Asking twice must work twice: the button is not used up, and the panel stays for the user
    // who returns from the settings.
    error->privacySettingsButton()->click();
    EXPECT_EQ(world.privacyRequests, 2);
    EXPECT_EQ(world.telemetry.summary(), (QStringList{"permission_screen_recording_prompted source",
                                                      "permission_screen_recording_prompted source"}));
    EXPECT_EQ(shown<FloatingCaptureErrorView>(), error);
}

TEST_F(FloatingCaptureTest, CancelledSelectionShowsNothingAndTheNextRequestRuns)
{
    world.selection.script = {ScreenCaptureSelectionSession::cancellation(AppCopy{})};
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_EQ(world.sessions.calls, (QStringList{"begin hotkey", "cancel"}));
    EXPECT_EQ(log.lines(), QStringList{"event=capture_pipeline_cancelled metadata_keys=source"});
    // The script is empty by now, so the fake cancels again; the second call is enough to show
    // that the first run left nothing blocking.
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(world.selection.calls, 2);
}

// A recognition that fails with a "cancelled" message must not leave the progress panel,
// which has no buttons, on the screen: every later request would only bring it forward.
TEST_F(FloatingCaptureTest, CancelledRecognitionClosesTheProgressPanel)
{
    world.selection.script = {capturedRegion(7), capturedRegion(7)};
    world.recognition.script = {VellomarkError::permissionRequired(
        QStringLiteral("Recognition was CANCELLED."), VellomarkError::Cause::Cancelled)};
    // The progress panel is gone by the time the run ends, so its coming up has to be recorded as
    // it happens.
    QStringList shownContents;
    QObject::connect(&controller, &FloatingCapturePipelineController::panelContentShown,
                     [&] { shownContents << controller.panel()->content()->metaObject()->className(); });
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(shownContents, QStringList{"vellomark::FloatingCaptureProgressView"});
    EXPECT_EQ(controller.panel(), nullptr);
    // The region was taken before the recognition was cancelled, so one session has both
    // "complete" and "cancel".
    EXPECT_EQ(world.sessions.calls, (QStringList{"begin hotkey", "complete", "cancel"}));
    EXPECT_EQ(log.lines(), QStringList{"event=capture_pipeline_cancelled metadata_keys=source"});

    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(world.selection.calls, 2);
}

TEST_F(FloatingCaptureTest, RequestsWhileRunningAreSkippedAndAnOpenPanelIsBroughtForward)
{
    // Holds the first run in its selection, so the second request is sure to find the controller
    // busy.
    auto gate = std::make_shared<Gate>();
    world.selection.script = {gate, capturedRegion(7)};
    world.recognition.script = {ocrResult(QStringLiteral(""), {})};
    controller.start(QStringLiteral("hotkey"));
    controller.start(QStringLiteral("today_toolbar"));
    // The second request leaves only this line behind; it is not queued for later.
    EXPECT_EQ(log.lines(), QStringList{"event=capture_pipeline_request_skipped metadata_keys=reason,source"});
    gate->open();
    ASSERT_TRUE(waitForIdle());
    ASSERT_NE(shown<FloatingCaptureErrorView>(), nullptr);
    QWidget* panel = controller.panel();
    panel->hide();
    panel->show();
    // The run is over but its panel is still open, so this request must start no capture and keep
    // the same panel.
    controller.start(QStringLiteral("hotkey"));
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(controller.panel(), panel);
    EXPECT_EQ(world.selection.calls, 1);
    // A hot key counts as coming from outside the application's windows, while the status island
    // and its retries count as ownWindow.
    EXPECT_EQ(world.selection.origins, std::vector<CaptureOrigin>{CaptureOrigin::hotKey});
    EXPECT_EQ(world.sessions.calls.count(QStringLiteral("begin hotkey")), 1);
}

// The time limit's stop reaches the recognition, which stops; the run shows the time-out.
TEST_F(FloatingCaptureTest, TimeLimitStopsTheRecognition)
{
    world.selection.script = {capturedRegion(7)};
    // Nobody opens this gate, so only the stop token can end the wait.
    world.recognition.script = {FakeRecognition::Wait{}};
    controller.start(QStringLiteral("hotkey"));
    // The clock may move only once recognition has begun, or the time would pass before there is
    // anything to stop.
    ASSERT_TRUE(waitUntil([this] { return world.recognition.calls == 1; }));
    // The limit is 10,000 ms: at 9,999 the run still goes on, and the one millisecond added below
    // ends it.
    world.clock.advance(9999ms);
    // Gives a stop that came too early the chance to take effect, so the check after it can catch
    // it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller.isRunning());
    world.clock.advance(1ms);
    ASSERT_TRUE(waitForIdle());
    // Shows that the recognition was really told to stop, and was not just left behind while the
    // panel moved on.
    EXPECT_EQ(world.recognition.stopsSeen, 1);
    auto* error = shown<FloatingCaptureErrorView>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), VisionOCRService::timeoutMessage(AppLanguage::English));
    EXPECT_EQ(world.sessions.calls.last(), QStringLiteral("fail"));
}

// An extraction that answers after the user closed the review opens nothing, and it does
// not touch the run that started meanwhile.
TEST_F(FloatingCaptureTest, LateExtractionAfterTheReviewWasClosedIsDropped)
{
    auto selectionGate = std::make_shared<Gate>();
    // The first region serves the run whose review gets closed. The gate and the region after it
    // belong to the second run.
    world.selection.script = {capturedRegion(7), selectionGate, capturedRegion(7)};
    world.recognition.script = {ocrResult(QStringLiteral("Send the report"))};
    world.ai.gate = std::make_shared<Gate>();
    world.ai.script = {extraction({})};
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    // A QPointer turns null when the sheet is deleted, which the test checks before it lets the
    // answer come.
    QPointer<OCRReviewSheet> sheet = shown<FloatingCaptureReviewFlowView>()->reviewSheet();
    sheet->extractButton()->click();
    EXPECT_TRUE(sheet->isExtracting());
    sheet->cancelButton()->click();
    EXPECT_EQ(controller.panel(), nullptr);
    // Carries out the deferred deletion now, so the late answer meets a sheet that no longer
    // exists, not one that is merely closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());

    // This run stays in its selection, without a panel, so any panel that appears after the AI
    // answers must come from the late extraction.
    controller.start(QStringLiteral("hotkey"));
    EXPECT_TRUE(controller.isRunning());
    world.ai.gate->open();
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_TRUE(controller.isRunning());
    EXPECT_FALSE(world.telemetry.summary().contains(QStringLiteral("confirm_modal_opened task_count")));
    // Lets the second run finish as well, so that none is left waiting on the gate when the test
    // ends.
    selectionGate->open();
    world.recognition.script = {ocrResult(QStringLiteral(""), {})};
    ASSERT_TRUE(waitForIdle());
}

// Counts the paint events that reach each view.
class PaintedViews : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted.insert(watched);
        }
        // The event goes on to its receiver; the filter only watches.
        return false;
    }
    // Holds addresses that are compared but not followed, so a view deleted later does no harm.
    QSet<QObject*> painted;
};

// When the panel shows a content (it appears, or grows from the progress to the review), the
// content is already laid out at the panel's size, the window cut to its card and the views
// drawn once: no plain white block in between.
TEST_F(FloatingCaptureTest, EachContentIsLaidOutAndDrawnBeforeThePanelShowsIt)
{
    world.selection.script = {capturedRegion(7)};
    world.recognition.script = {ocrResult(QStringLiteral("Buy milk"))};
    PaintedViews views;
    // Installed on the application, so it sees the events of views that do not exist yet.
    qApp->installEventFilter(&views);
    struct Seen {
        QString kind;
        bool laidOut;
        bool drawn;
        bool cut;
    };
    std::vector<Seen> seen;
    // The state is read inside the signal, at the moment the content is shown; after the run only
    // the last content could be looked at.
    QObject::connect(&controller, &FloatingCapturePipelineController::panelContentShown, [&] {
        FloatingCapturePanel* panel = controller.panel();
        QWidget* content = panel->content();
        // A content without a modal shell has no card to cut to, so it needs only its own paint
        // event and passes the cut check.
        const auto shells = content->findChildren<VellomarkModalShell*>();
        const bool drawn =
            views.painted.contains(content) && (shells.isEmpty() || views.painted.contains(shells.first()));
        // The card's position is mapped from the shell to the panel, since the mask is in the
        // panel's coordinates.
        const bool cut =
            shells.isEmpty() || panel->mask().boundingRect() ==
                                    QRect(shells.first()->mapTo(panel, shells.first()->cardRect().topLeft()),
                                          shells.first()->cardRect().size());
        seen.push_back({QString::fromLatin1(content->metaObject()->className()),
                        content->geometry() == panel->rect(), drawn, cut});
    });
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    // Paint events after this point would say nothing about what had been drawn before the panel
    // was shown.
    qApp->removeEventFilter(&views);
    // One for the progress and one for the review; a count is needed before the entries are read
    // by index.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, QStringLiteral("vellomark::FloatingCaptureProgressView"));
    EXPECT_EQ(seen[1].kind, QStringLiteral("vellomark::FloatingCaptureReviewFlowView"));
    for (const Seen& shown : seen) {
        EXPECT_TRUE(shown.laidOut) << shown.kind.toStdString();
        EXPECT_TRUE(shown.drawn) << shown.kind.toStdString();
        EXPECT_TRUE(shown.cut) << shown.kind.toStdString();
    }
}

// What the window manager's close (Alt+F4, the title bar's button) sends the panel's window.
bool closeThroughTheWindowManager(QWidget* panel)
{
    QCloseEvent event;
    // Sent to the window and not to the widget, so it takes the way that a close from the desktop
    // takes through Qt.
    QCoreApplication::sendEvent(panel->windowHandle(), &event);
    QCoreApplication::processEvents();
    // The event starts out accepted, so false means that the panel refused to close.
    return event.isAccepted();
}

// Closing the panel from the window manager goes as the shown sheet's own close control: the
// review is cancelled, and drafts go only after the discard question, which is logged.
TEST_F(FloatingCaptureTest, WindowManagerCloseAsksBeforeDraftsAreLost)
{
    world.selection.script = {capturedRegion(7), capturedRegion(7)};
    world.recognition.script = {ocrResult(QStringLiteral("Buy milk")), ocrResult(QStringLiteral("Call Ann"))};
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    auto* flow = shown<FloatingCaptureReviewFlowView>();
    ASSERT_NE(flow, nullptr);
    flow->reviewSheet()->useTextButton()->click();
    TaskConfirmationView* confirmation = flow->confirmationView();
    ASSERT_NE(confirmation, nullptr);
    // The panel may be deleted by the close, and a plain pointer would not tell.
    QPointer<FloatingCapturePanel> panel = controller.panel();
    log.clear();

    // The close is refused because the drafts would go with it; the question comes up in the panel
    // instead.
    EXPECT_FALSE(closeThroughTheWindowManager(panel));
    ASSERT_FALSE(panel.isNull());
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(confirmation->isDiscardConfirmationShown());
    confirmation->discardDialog()->cancelButton()->click(); // Keep Editing
    EXPECT_EQ(confirmation->state().drafts().size(), 1);
    // Keep Editing answers only the close that asked, so the next close has to ask again.
    EXPECT_FALSE(closeThroughTheWindowManager(panel));
    ASSERT_TRUE(confirmation->isDiscardConfirmationShown());
    confirmation->discardDialog()->destructiveButton()->click();
    EXPECT_EQ(controller.panel(), nullptr);
    // Exactly one line: neither the two refused closes nor Keep Editing counts as a discard.
    EXPECT_EQ(log.lines(), QStringList{"event=confirm_modal_discarded metadata_keys="});
    EXPECT_EQ(world.tasks.tasks().size(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The review's close control is its Cancel: an edited text closes with the panel.
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    flow = shown<FloatingCaptureReviewFlowView>();
    ASSERT_NE(flow, nullptr);
    // An edit alone is not a draft, so it must not bring up the question.
    flow->reviewSheet()->recordTextChange(QStringLiteral("Call Ann at 5"));
    panel = controller.panel();
    closeThroughTheWindowManager(panel);
    EXPECT_EQ(controller.panel(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    // The log was not cleared in between, so this is still the line from the first panel;
    // cancelling a review adds none.
    EXPECT_EQ(log.lines().filter(QStringLiteral("confirm_modal_discarded")).size(), 1);
}

// A request to quit is not a request to close the panel: whatever stage it shows (the review,
// the confirmation with drafts, the discard question already up), it goes without a question
// and without storing a draft, and the window manager's close no longer asks either.
TEST_F(FloatingCaptureTest, QuittingRemovesThePanelWithoutAskingOrKeepingDrafts)
{
    enum class Stage { review, confirmation, discardQuestion, windowManagerClose };
    // The terminating state belongs to the process. The guard resets it even when an ASSERT leaves
    // the test early, so later tests do not run as if quitting.
    const auto reset = qScopeGuard([] { AppTerminationState::resetForTesting(); });
    for (const Stage stage :
         {Stage::review, Stage::confirmation, Stage::discardQuestion, Stage::windowManagerClose}) {
        SCOPED_TRACE(static_cast<int>(stage));
        AppTerminationState::resetForTesting();
        world.selection.script = {capturedRegion(1)};
        world.recognition.script = {ocrResult(QStringLiteral("Buy milk"))};
        controller.start(QStringLiteral("hotkey"));
        ASSERT_TRUE(waitForIdle());
        auto* flow = shown<FloatingCaptureReviewFlowView>();
        ASSERT_NE(flow, nullptr);
        QPointer<TaskConfirmationView> confirmation;
        if (stage != Stage::review) {
            flow->reviewSheet()->useTextButton()->click();
            confirmation = flow->confirmationView();
            ASSERT_NE(confirmation, nullptr);
        }
        // Quitting must also get past a question that is already on the screen, without waiting
        // for its answer.
        if (stage == Stage::discardQuestion) {
            confirmation->requestDiscardConfirmation();
            ASSERT_TRUE(confirmation->isDiscardConfirmationShown());
        }
        QPointer<FloatingCapturePanel> panel = controller.panel();
        log.clear();

        // Set before either way of closing, since this state is what turns the question off.
        AppTerminationState::markTerminating();
        if (stage == Stage::windowManagerClose) {
            // The same confirmation refuses this close in the test above; here it is accepted at
            // once.
            EXPECT_TRUE(closeThroughTheWindowManager(panel)) << "nothing is asked while quitting";
        } else {
            NotificationHub::defaultHub().post(NotificationName::applicationTerminationRequested);
        }
        if (stage != Stage::windowManagerClose) {
            // The termination notice only hides the panel, and the object stays; the window
            // manager's close may delete it, so the check leaves that case out.
            EXPECT_FALSE(panel.isNull()) << "the window goes with the application";
        }
        EXPECT_TRUE(panel.isNull() || !panel->isVisible());
        EXPECT_TRUE(log.lines().filter(QStringLiteral("confirm_modal_discarded")).isEmpty());
        EXPECT_EQ(world.tasks.tasks().size(), 0);
        // The next launch starts afresh; here the controller's next run replaces the panel.
        AppTerminationState::resetForTesting();
        // A panel left over would stand in the way of the next stage, since a request while one is
        // open only brings it forward.
        if (controller.panel() != nullptr) {
            controller.panel()->closeForOwner();
        }
        // Does nothing if closing has already cleared the controller's pointer, because deleting
        // null is allowed.
        delete controller.panel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The review panel from the keyboard alone, in both languages: it comes up with the keyboard
// in the text and its ring showing; every control is named and within Tab's reach; the
// history buttons and the footer work from the keys; the confirmation that follows starts
// with the keyboard in it, and Escape there asks before the candidates are lost.
TEST_F(FloatingCaptureTest, TheReviewPanelWorksFromTheKeyboardInBothLanguages)
{
    // The shared language outlives the test, so it goes back to English even if an ASSERT returns
    // early.
    const auto restore = qScopeGuard([] { ui::LanguageSource::shared().setLanguage(AppLanguage::English); });
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        useLanguage(lang);
        const AppCopy copy{lang};
        const std::string suffix = lang == AppLanguage::Chinese ? "zh" : "en";
        world.selection.script = {capturedRegion(7)};
        world.recognition.script = {ocrResult(QStringLiteral("Buy milk\nCall Ann"), {0.9, 0.9})};
        controller.start(QStringLiteral("hotkey"));
        ASSERT_TRUE(waitForIdle());
        auto* flow = shown<FloatingCaptureReviewFlowView>();
        ASSERT_NE(flow, nullptr) << suffix;
        FloatingCapturePanel* panel = controller.panel();
        // Keyboard focus is reported only for an active window, so the panel is made active before
        // focusWidget() is read.
        QApplication::setActiveWindow(panel);
        OCRReviewSheet* review = flow->reviewSheet();
        // The editor passes the keyboard on to an inner text widget, while the ring is drawn
        // around the whole editor; the checks below keep the two apart.
        QWidget* text = review->editor()->focusProxy();
        EXPECT_EQ(QApplication::focusWidget(), text) << suffix;
        EXPECT_TRUE(ui::showsFocusRing(text)) << suffix;
        EXPECT_EQ(ui::focusRingTarget(text), static_cast<QWidget*>(review->editor())) << suffix;

        // Ctrl+End puts the cursor after the last line, so the typed text is added at the end and
        // not in front.
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral(" now"));
        EXPECT_EQ(review->text(), QStringLiteral("Buy milk\nCall Ann now")) << suffix;
        // An empty description means that the audit found no problem; comparing strings makes a
        // failure print what it found.
        EXPECT_EQ(test::describeProblems(test::auditAccessibleTree(panel)).toStdString(), "") << suffix;
        QStringList names;
        // Walks through the Tab order by name, so a control that is visible but out of Tab's reach
        // is found out.
        for (const test::TabStop& stop : test::tabStops(panel)) {
            names << stop.name;
        }
        for (const QString& expected :
             {copy.pick("Recognized Text", "识别结果"), copy.pick("Undo", "撤销"),
              copy.pick("Cancel", "取消"), copy.pick("Review Text as Task", "用文本确认任务"),
              copy.pick("Extract Tasks", "提取任务"), copy.pick("Close", "关闭")}) {
            EXPECT_TRUE(names.contains(expected)) << expected.toStdString() << " in\n"
                                                  << names.join(QLatin1Char('\n')).toStdString();
        }

        // Undo by keyboard takes back the last keystroke.
        ASSERT_TRUE(test::tabTo(panel, copy.pick("Undo", "撤销"))) << suffix;
        EXPECT_TRUE(ui::showsFocusRing(review->undoButton())) << suffix;
        // Each keystroke is an undo step of its own: one undo turns "now" into "no" and does not
        // take back the whole word.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(review->text(), QStringLiteral("Buy milk\nCall Ann no")) << suffix;

        // Review the text as a task with Return: the confirmation takes the keyboard.
        ASSERT_TRUE(test::tabTo(panel, copy.pick("Review Text as Task", "用文本确认任务"))) << suffix;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The confirmation is waited for here, since the key may be acted on later than the call
        // that sends it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return flow->confirmationView() != nullptr; }, kGenerousWaitMs));
        TaskConfirmationView* confirmation = flow->confirmationView();
        // The focus has to move along with the content; otherwise the next key would go to a
        // control of the hidden review.
        EXPECT_TRUE(confirmation->isAncestorOf(QApplication::focusWidget())) << suffix;
        EXPECT_EQ(test::describeProblems(test::auditAccessibleTree(panel)).toStdString(), "") << suffix;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(confirmation->isDiscardConfirmationShown()) << suffix;
        EXPECT_EQ(controller.panel(), panel) << suffix;
        // The question is still open, and adding the task closes the panel all the same, so the
        // drafts are stored and not lost.
        confirmation->addButton()->click();
        EXPECT_EQ(controller.panel(), nullptr) << suffix;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // One task from each language, since the store is shared by both rounds.
    EXPECT_EQ(world.tasks.tasks().size(), 2);
}

// Escape on the panel is the user's own way out where the content offers one: it cancels the
// review and closes the error card, as their Cancel and Close do; the progress, which has
// nothing to press, stays until its result replaces it.
TEST_F(FloatingCaptureTest, EscapeClosesTheReviewAndTheErrorButNotTheProgress)
{
    world.selection.script = {capturedRegion(7)};
    world.recognition.script = {ocrResult(QStringLiteral("Buy milk"), {0.9})};
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    ASSERT_NE(shown<FloatingCaptureReviewFlowView>(), nullptr);
    QApplication::setActiveWindow(controller.panel());
    // Compared after Escape, to show that cancelling a review reports nothing.
    const auto events = world.telemetry.events.size();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return controller.panel() == nullptr; }));
    EXPECT_EQ(world.tasks.tasks().size(), 0);
    EXPECT_EQ(world.telemetry.events.size(), events);

    world.selection.script = {capturedRegion(7)};
    world.recognition.script = {ocrResult(QStringLiteral(" "), {})};
    // The panel of the first part is gone, so this request starts a new run; blank text leads it
    // to the error card.
    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitForIdle());
    auto* error = shown<FloatingCaptureErrorView>();
    ASSERT_NE(error, nullptr);
    QApplication::setActiveWindow(controller.panel());
    // Escape is sent to the focused widget, so the test first makes sure that this lies within the
    // error card.
    EXPECT_TRUE(error->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(ui::showsFocusRing(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return controller.panel() == nullptr; }));

    // Built without the controller, because in a run the progress is replaced as soon as the
    // result comes.
    FloatingCapturePanel progressPanel;
    progressPanel.setContent(new FloatingCaptureProgressView(QStringLiteral("Reading")));
    progressPanel.show();
    QApplication::setActiveWindow(&progressPanel);
    QTest::keyClick(&progressPanel, Qt::Key_Escape);
    // If Escape closed it, the user would lose sight of a run that is still going on.
    EXPECT_TRUE(progressPanel.isVisible());
}

// Each floating panel is a dialog to a screen reader, named by what it shows (never by the
// application's name), with its title, the low-confidence warning and the edit pencil heard.
TEST_F(FloatingCaptureTest, PanelsAreNamedDialogsWithTheirTextsInBothLanguages)
{
    const auto restore = qScopeGuard([] { ui::LanguageSource::shared().setLanguage(AppLanguage::English); });
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        useLanguage(lang);
        const AppCopy copy{lang};
        const std::string suffix = lang == AppLanguage::Chinese ? "zh" : "en";
        // Uses EXPECT because the ASSERT macros need a function that returns void, and this one
        // returns the interface for further checks.
        const auto dialogOf = [](QWidget* panel) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(panel);
            EXPECT_EQ(iface->role(), QAccessible::Dialog);
            EXPECT_NE(iface->text(QAccessible::Name), QStringLiteral("Vellomark"));
            return iface;
        };

        FloatingCapturePanel progress;
        progress.setContent(new FloatingCaptureProgressView(copy.pick("Reading", "识别中")));
        // The progress has no title of its own here, so its message serves as the dialog's name.
        EXPECT_EQ(dialogOf(&progress)->text(QAccessible::Name), copy.pick("Reading", "识别中")) << suffix;

        // The error: named by its title, described by its subtitle and the message.
        world.selection.script = {capturedRegion(7)};
        world.recognition.script = {ocrResult(QStringLiteral(" "), {})};
        controller.start(QStringLiteral("hotkey"));
        ASSERT_TRUE(waitForIdle());
        auto* error = shown<FloatingCaptureErrorView>();
        ASSERT_NE(error, nullptr) << suffix;
        QAccessibleInterface* errorDialog = dialogOf(controller.panel());
        EXPECT_EQ(errorDialog->text(QAccessible::Name), copy.pick("Capture", "捕获")) << suffix;
        // The description must hold both the general advice and the actual message, so a screen
        // reader gives the cause when the panel opens.
        EXPECT_TRUE(errorDialog->text(QAccessible::Description)
                        .contains(copy.pick("Check the issue below, then retry capture.",
                                            "请处理下面的问题后重试捕获。")))
            << suffix;
        EXPECT_TRUE(errorDialog->text(QAccessible::Description).contains(error->message())) << suffix;
        // Exactly one match is asked for: none would leave the title unheard, and two would have
        // it read twice.
        EXPECT_EQ(
            findAccessible(controller.panel(), QAccessible::Heading, copy.pick("Capture", "捕获")).size(), 1)
            << suffix;
        EXPECT_EQ(findAccessible(controller.panel(), QAccessible::StaticText, error->message()).size(), 1)
            << suffix;
        error->closeButton()->click();
        // Removes the error panel at once, so the next run starts without it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The review with low-confidence text, then the confirmation in the same panel.
        world.selection.script = {capturedRegion(7)};
        // The second confidence, 0.2, brings up the warning that is looked for below.
        world.recognition.script = {ocrResult(QStringLiteral("Buy milk\nCall Ann"), {0.9, 0.2})};
        controller.start(QStringLiteral("hotkey"));
        ASSERT_TRUE(waitForIdle());
        auto* flow = shown<FloatingCaptureReviewFlowView>();
        ASSERT_NE(flow, nullptr) << suffix;
        FloatingCapturePanel* panel = controller.panel();
        const QString reviewTitle = copy.pick("Review OCR Text", "检查 OCR 文本");
        // The panel takes its name from the content; the same panel has to change its name when
        // the confirmation comes.
        EXPECT_EQ(dialogOf(panel)->text(QAccessible::Name), reviewTitle) << suffix;
        EXPECT_EQ(findAccessible(panel, QAccessible::Heading, reviewTitle).size(), 1) << suffix;
        EXPECT_EQ(
            findAccessible(panel, QAccessible::Heading, copy.pick("Recognized Text", "识别结果")).size(), 1)
            << suffix;
        EXPECT_EQ(findAccessible(
                      panel, QAccessible::AlertMessage,
                      copy.pick("Some OCR blocks had low confidence. Review highlighted tasks carefully.",
                                "部分 OCR 内容置信度较低，请仔细检查标记任务。"))
                      .size(),
                  1)
            << suffix;
        EXPECT_EQ(
            findAccessible(panel, QAccessible::Graphic, copy.pick("Editable text", "可编辑文本")).size(), 1)
            << suffix;
        flow->reviewSheet()->useTextButton()->click();
        ASSERT_NE(flow->confirmationView(), nullptr) << suffix;
        // Asked of the same panel pointer as before, so a name set only once, when the panel was
        // made, would fail here.
        EXPECT_EQ(dialogOf(panel)->text(QAccessible::Name), copy.pick("Confirm Tasks", "确认任务")) << suffix;
        EXPECT_EQ(findAccessible(panel, QAccessible::Heading, copy.pick("Confirm Tasks", "确认任务")).size(),
                  1)
            << suffix;
        // Ends the round with the panel closed, so the other language starts from a fresh one.
        flow->confirmationView()->addButton()->click();
        EXPECT_EQ(controller.panel(), nullptr) << suffix;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(FloatingCapturePanelPlacementTest, CentresOnTheDisplayOrFallsBack)
{
    // The first screen lies left of the origin, so its x values are negative. The primary one has
    // a scale of 2, which must not change the result: its rectangle is used as it stands.
    const std::vector<ScreenDescription> screens = {{2, QRect(-1280, 0, 1280, 1024), 1, false},
                                                    {5, QRect(0, 0, 2560, 1440), 2, true}};
    // A panel of 320 by 148 is moved by half its size, 160 and 74, from the centre: display 2 has
    // its centre at (-640, 512), so the panel starts at (-800, 438). An unknown or absent display
    // falls back to the primary screen, then to the first one listed when none is primary. With no
    // screens at all the centre is (640, 400), as on a screen of 1280 by 800 at the origin.
    const struct {
        std::optional<quint32> display;
        std::vector<ScreenDescription> screens;
        QRect expected;
    } cases[] = {
        {2, screens, QRect(-640 - 160, 512 - 74, 320, 148)},
        {5, screens, QRect(1280 - 160, 720 - 74, 320, 148)},
        {9, screens, QRect(1280 - 160, 720 - 74, 320, 148)},
        {std::nullopt, screens, QRect(1280 - 160, 720 - 74, 320, 148)},
        {std::nullopt, {{3, QRect(100, 100, 800, 600), 1, false}}, QRect(500 - 160, 400 - 74, 320, 148)},
        {4, {}, QRect(640 - 160, 400 - 74, 320, 148)},
    };
    for (const auto& entry : cases) {
        // panelRect takes all it needs as arguments, so the placement is checked without a
        // controller, a window or a real display.
        EXPECT_EQ(FloatingCapturePipelineController::panelRect({320, 148}, entry.display, entry.screens),
                  entry.expected);
    }
}

} // namespace
