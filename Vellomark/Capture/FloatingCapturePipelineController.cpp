/*
 * Runs a capture as a detached coroutine and shows what comes of it in one reusable floating
 * window. start() admits a request, run() waits for the recognition, and the outcome leads to the
 * review, to the error card or to a closed panel. The views go through showPanel(), which makes a
 * window when there is none and otherwise swaps the content of the one it has. isRunning_ covers
 * the time up to the outcome; after that a visible panel is what holds off new requests.
 */
#include "Capture/FloatingCapturePipelineController.h"

#include "Capture/CaptureRun.h"
#include "Capture/Core/CaptureFlowText.h"
#include "Capture/FloatingCaptureErrorView.h"
#include "Capture/FloatingCapturePanel.h"
#include "Capture/FloatingCaptureProgressView.h"
#include "Capture/FloatingCaptureReviewFlowView.h"
#include "Capture/ManualTextCaptureSheet.h"
#include "Capture/RecognitionModelKeeper.h"
#include "Core/DetachedTask.h"
#include "Core/LocalSettingsStore.h"
#include "Core/NotificationHub.h"
#include "Core/TextMetrics.h"

#include <QUuid>

namespace vellomark {

namespace {

// Marks a value as public for the log. Source names, the skip reason and the error type go through
// it; recognised text and failure messages do not.
PrivacyLogValue text(const QString& value)
{
    return PrivacyLogValue::publicText(value);
}

} // namespace

FloatingCapturePipelineController::FloatingCapturePipelineController(
    CapturePipelineServices services, std::shared_ptr<ScreenSnapshotSource> screens,
    ui::LanguageSource& language, QObject* parent)
    : QObject(parent), services_(std::move(services)), screens_(std::move(screens)), language_(language)
{
    // A request to quit is not the user closing the panel: it goes at once, without the
    // question about drafts, and what it held is not kept. The window stays until this
    // controller goes with the application (a key press in it may be what quits).
    NotificationHub::defaultHub().observe(NotificationName::applicationTerminationRequested, this,
                                          [this](const QVariant&) {
                                              // closedByUser stays silent on this path, so panel_
                                              // still points at the closed window and the
                                              // destructor can delete it.
                                              if (panel_ != nullptr) {
                                                  panel_->closeForOwner();
                                              }
                                          });
    // A burst of captures ends when the idle recognition models go; what keeps reading the
    // screens quick goes with them.
    if (services_.recognitionModels != nullptr && services_.selection != nullptr) {
        connect(services_.recognitionModels, &RecognitionModelKeeper::modelsReleased, this,
                [selection = services_.selection] { selection->releaseScreenMemory(); });
    }
}

FloatingCapturePipelineController::~FloatingCapturePipelineController()
{
    // The panel is a top-level window without a parent, so no other object deletes it.
    delete panel_.data();
}

FloatingCapturePanel* FloatingCapturePipelineController::panel() const
{
    return panel_;
}

// Centres by halves: 460 by 300 on a 1920 by 1080 screen at the origin has its centre at (960,
// 540) and so its corner at (730, 390). Nothing is clamped: 1100 wide on a 1024 wide screen starts
// at 512 - 550 = -38.
QRect FloatingCapturePipelineController::panelRect(QSize size, std::optional<quint32> displayID,
                                                   const std::vector<ScreenDescription>& screens)
{
    const ScreenDescription* target = nullptr;
    if (displayID) {
        for (const ScreenDescription& screen : screens) {
            if (screen.displayID == displayID) {
                target = &screen;
                break;
            }
        }
    }
    if (target == nullptr) {
        for (const ScreenDescription& screen : screens) {
            if (screen.isPrimary) {
                target = &screen;
                break;
            }
        }
    }
    if (target == nullptr && !screens.empty()) {
        target = &screens.front();
    }
    const QRect frame = target != nullptr ? target->geometry : QRect(0, 0, 1280, 800);
    const QPoint center(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2);
    return {center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(), size.height()};
}

void FloatingCapturePipelineController::start(const QString& source)
{
    if (isRunning_ || (panel_ != nullptr && panel_->isVisible())) {
        // A capture may follow soon: the models load, or stay longer.
        if (services_.recognitionModels != nullptr) {
            services_.recognitionModels->prepare();
        }
        // A request during a run is logged and dropped, not queued.
        if (isRunning_) {
            services_.review.logger.info(QStringLiteral("capture_pipeline_request_skipped"),
                                         {{QStringLiteral("reason"), text(QStringLiteral("already_running"))},
                                          {QStringLiteral("source"), text(source)}});
        } else {
            bringPanelForward();
        }
        return;
    }
    // Set before the coroutine starts, so a request that arrives while it is suspended is turned
    // away.
    isRunning_ = true;
    // The run loads the models itself, once the overlay is up.
    startDetached(run(source), "floating_capture_task_failed");
}

QCoro::Task<void> FloatingCapturePipelineController::run(QString source)
{
    // The coroutine can outlive the controller. The source is a parameter by value and the
    // services are copied into its frame, so both last across the wait; members are reached only
    // through the guarded pointer.
    const QPointer<FloatingCapturePipelineController> self(this);
    const CapturePipelineServices services = services_;
    // Only the hot key is pressed over a screen that nothing of ours is about to change.
    const CaptureOrigin origin =
        source == QStringLiteral("hotkey") ? CaptureOrigin::hotKey : CaptureOrigin::ownWindow;
    auto perform = CaptureRun::perform(services, source, origin, [self](quint32 displayID) {
        if (self) {
            const AppCopy copy{self->services_.review.settingsStore->settings().language};
            self->showPanel(kProgressSize, displayID,
                            new FloatingCaptureProgressView(copy.pick("Reading", "识别中")));
        }
    });
    const CaptureRun::Outcome outcome = co_await std::move(perform);
    if (!self) {
        co_return;
    }
    const AppCopy copy{services.review.settingsStore->settings().language};
    if (const auto* recognised = std::get_if<CaptureRun::Recognised>(&outcome)) {
        // An empty text after trimming counts as nothing found and gets the error card. Otherwise
        // the session carries the trimmed text beside the unchanged recognition result; its last
        // field is false here and true for text the user typed.
        const QString trimmed = trimmedText(recognised->result.text);
        if (!trimmed.isEmpty()) {
            showReviewPanel(recognised->displayID,
                            OCRReviewSession{QUuid::createUuid(), trimmed, recognised->result, false});
        } else {
            showErrorPanel(CaptureFlowText::noTextMessage(copy), CaptureFlowText::FailureKind::OfferPasteText,
                           source, recognised->displayID);
        }
    } else {
        const auto& failed = std::get<CaptureRun::Failed>(outcome);
        if (failed.cancelled()) {
            services.review.logger.info(QStringLiteral("capture_pipeline_cancelled"),
                                        {{QStringLiteral("source"), text(source)}});
            // A cancelled recognition leaves no progress panel behind: it has no buttons and
            // would turn every later request into bringing it forward.
            closePanel();
        } else {
            // The log gets the error type; the message itself goes only to the card.
            services.review.logger.error(QStringLiteral("capture_pipeline_failed"),
                                         {{QStringLiteral("error_type"), text(failed.errorType)},
                                          {QStringLiteral("source"), text(source)}});
            showErrorPanel(failed.message, failed.kind, source, failed.displayID);
        }
    }
    // Cleared before the signal, so that a slot of runFinished already sees isRunning() as false.
    isRunning_ = false;
    emit runFinished();
}

// Shows `content` in the panel, which takes ownership of it. The content is laid out and drawn at
// its final size before the window is moved, resized and shown.
void FloatingCapturePipelineController::showPanel(QSize size, std::optional<quint32> displayID,
                                                  QWidget* content)
{
    // The screens are read anew for each content, so a display unplugged since the capture falls
    // back to another screen.
    const QRect rect =
        panelRect(size, displayID, screens_ ? screens_->screens() : std::vector<ScreenDescription>{});
    // There is no panel before the first content or after a close. A run whose progress panel the
    // user closed gets a new window for its outcome.
    if (panel_ == nullptr) {
        panel_ = new FloatingCapturePanel();
        connect(panel_, &FloatingCapturePanel::closedByUser, this, [this, panel = panel_.data()] {
            // The signal comes from inside the panel's own close event, so the panel is deleted
            // later and not here.
            if (panel_ == panel) {
                panel_ = nullptr;
                panel->deleteLater();
            }
        });
    }
    panel_->setContent(content);
    panel_->prepareContent(size);
    // The fixed size of the former content still limits this call; the position holds and
    // setFixedSize() then brings the new size. On a 1920 by 1080 screen, progress at (800, 466)
    // becomes the review at (410, 190).
    panel_->setGeometry(rect);
    panel_->setFixedSize(size);
    // A hidden window gets its resize event only when it is shown, so the shape is cut here for
    // the first showing.
    panel_->refreshShape();
    bringPanelForward();
    emit panelContentShown();
}

void FloatingCapturePipelineController::bringPanelForward()
{
    if (panel_ == nullptr) {
        return;
    }
    // On a panel already visible show() changes nothing; the next two calls lift it and ask for
    // the keyboard.
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

// Retry and close are offered for every failure. The kind adds at most one more way out: pasting
// the text, or the privacy settings when screen access is missing.
void FloatingCapturePipelineController::showErrorPanel(const QString& message,
                                                       CaptureFlowText::FailureKind kind,
                                                       const QString& source,
                                                       std::optional<quint32> displayID)
{
    const QPointer<FloatingCapturePipelineController> self(this);
    FloatingCaptureErrorView::Actions actions;
    actions.onRetry = [self, source] {
        if (self) {
            // Must come first: with the card still visible, start() would only bring it forward.
            self->closePanel();
            // "hotkey" becomes "hotkey_retry", which run() does not match with "hotkey", so the
            // retry counts as coming from our own window; a second one gives "hotkey_retry_retry".
            self->start(source + QStringLiteral("_retry"));
        }
    };
    actions.onClose = [self] {
        if (self) {
            self->closePanel();
        }
    };
    actions.openScreenRecordingSettings = services_.openScreenRecordingSettings;
    if (kind == CaptureFlowText::FailureKind::OfferPasteText) {
        actions.onPasteText = [self, source, displayID] {
            if (self) {
                self->showPasteTextPanel(source, displayID);
            }
        };
    }
    // The card keeps the telemetry client by reference, so the client must exist and outlive the
    // card.
    showPanel(kErrorSize, displayID,
              new FloatingCaptureErrorView(message, kind == CaptureFlowText::FailureKind::NeedsScreenAccess,
                                           std::move(actions), *services_.review.telemetry, language_));
}

void FloatingCapturePipelineController::showReviewPanel(std::optional<quint32> displayID,
                                                        const OCRReviewSession& session)
{
    const QPointer<FloatingCapturePipelineController> self(this);
    auto* flow = new FloatingCaptureReviewFlowView(
        session, CaptureReviewActions(services_.review),
        [self] {
            if (self) {
                self->closePanel();
            }
        },
        language_);
    showPanel(kReviewSize, displayID, flow);
    const QPointer<FloatingCaptureReviewFlowView> guardedFlow(flow);
    // Only after showPanel(): setting the content drops the guard. A flow already deleted no
    // longer holds the window open.
    panel_->setCloseGuard(
        [guardedFlow] { return guardedFlow == nullptr || guardedFlow->requestWindowClose(); });
    const QPointer<FloatingCapturePanel> panel(panel_);
    // The flow swaps its sheet without a new setContent(), so the window's cut and its spoken name
    // have to be renewed here.
    connect(flow, &FloatingCaptureReviewFlowView::stageChanged, panel_, [panel] {
        if (panel) {
            panel->refreshShape();
            panel->announceContent();
        }
    });
}

// Lets the user type or paste the text in place of a capture. Text that is empty after trimming
// leads back to the error card, other text to the review.
void FloatingCapturePipelineController::showPasteTextPanel(const QString& source,
                                                           std::optional<quint32> displayID)
{
    const QPointer<FloatingCapturePipelineController> self(this);
    // One callback writes the text and the other reads it, so they share it.
    auto text = std::make_shared<QString>();
    // The submit callback is built before the sheet exists; this holder is filled once the sheet
    // is constructed.
    auto sheet = std::make_shared<QPointer<ManualTextCaptureSheet>>();
    auto* view = new ManualTextCaptureSheet(
        QString(), [text](const QString& changed) { *text = changed; },
        [self, text, sheet, source, displayID] {
            if (!self) {
                return;
            }
            // The review takes the panel's place; the sheet must not close the panel after.
            if (*sheet != nullptr) {
                (*sheet)->setDismissAction(nullptr);
            }
            const QString trimmed = trimmedText(*text);
            if (trimmed.isEmpty()) {
                self->showErrorPanel(CaptureFlowText::noTextMessage(self->language_.copy()),
                                     CaptureFlowText::FailureKind::OfferPasteText, source, displayID);
                return;
            }
            // No recognition took place, so the session has no result and is marked as manual.
            self->showReviewPanel(displayID,
                                  OCRReviewSession{QUuid::createUuid(), trimmed, std::nullopt, true});
        },
        language_);
    *sheet = view;
    view->setDismissAction([self] {
        if (self) {
            self->closePanel();
        }
    });
    showPanel(kPasteTextSize, displayID, view);
}

void FloatingCapturePipelineController::closePanel()
{
    if (panel_ == nullptr) {
        return;
    }
    FloatingCapturePanel* panel = panel_;
    // Cleared before the window closes: a repeated call returns at once, and the next showPanel()
    // makes a new window.
    panel_ = nullptr;
    panel->closeForOwner();
    // The panel's views may be in the middle of the action that closed it.
    panel->deleteLater();
}

} // namespace vellomark
