/*
 * Runs a capture from a button or a raised counter to confirmed tasks, with one status_ deciding
 * what may begin and what the widgets show. A run awaits CaptureRun::perform and hands the
 * recognised text to presentOCRReview, where pasted text joins the same road. From there the
 * review flow leads: its signals move the page into extraction and on to the confirmation, and the
 * sheets' callbacks report back to it. Code that writes status_ or lastError_ directly must call
 * refresh afterwards, since the widgets are not bound to these fields. Sheets live on the window,
 * so they are held by QPointer and their callbacks check that the page still exists.
 */
#include "Capture/CapturePipelineView.h"

#include "Capture/CaptureRun.h"
#include "Capture/Core/CaptureFlowText.h"
#include "Capture/ManualTextCaptureSheet.h"
#include "Capture/OCRReviewSheet.h"
#include "Capture/PipelineBadge.h"
#include "Capture/RecognitionModelKeeper.h"
#include "Confirmation/TaskConfirmationHosts.h"
#include "Confirmation/TaskConfirmationView.h"
#include "Core/DetachedTask.h"
#include "Core/NotificationHub.h"
#include "Core/TextMetrics.h"
#include "Core/VellomarkError.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/SheetPresenter.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QUuid>
#include <QVBoxLayout>

namespace vellomark {

namespace {

// The two sheet phases share the idle title because Start is enabled in them: a new capture may
// begin from there. The three busy phases name what is going on while the button is disabled.
QString startTitle(CapturePipelineView::Status status, const AppCopy& copy)
{
    switch (status) {
    case CapturePipelineView::Status::selecting:
        return copy.pick("Selecting", "框选中");
    case CapturePipelineView::Status::ocr:
        return copy.pick("Reading", "识别中");
    case CapturePipelineView::Status::extracting:
        return copy.pick("Extracting", "提取中");
    case CapturePipelineView::Status::idle:
    case CapturePipelineView::Status::reviewing:
    case CapturePipelineView::Status::confirming:
        break;
    }
    return copy.pick("Start Capture", "开始框选");
}

// Closes the sheet `sheet` points at without its dismissal reaching `owner`.
void dropSheet(QPointer<ui::SheetPresenter>& sheet, QObject* owner)
{
    // Disconnecting comes first so that the page's dismissed handler does not run. The caller
    // therefore has to do what that handler would have done: tell the flow, set the status and
    // refresh.
    if (sheet != nullptr) {
        sheet->disconnect(owner);
        sheet->dismiss();
        sheet = nullptr;
    }
}

// Presents `card` as a sheet over `host`; the card's own ways out close it.
template <typename Card> ui::SheetPresenter* presentClosableSheet(QWidget* host, Card* card)
{
    ui::SheetPresenter* sheet = ui::SheetPresenter::present(host, card);
    // The card keeps its dismiss action for as long as it likes, so the action holds a guarded
    // pointer and does nothing once the sheet is gone.
    const QPointer<ui::SheetPresenter> guard(sheet);
    card->setDismissAction([guard] {
        if (guard) {
            guard->dismiss();
        }
    });
    return sheet;
}

} // namespace

// The linear progress of the run; it keeps its place while hidden.
class CapturePipelineView::ProgressBar : public QWidget {
public:
    explicit ProgressBar(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setProgress(double value, bool shown)
    {
        // The value is stored even when the bar is not drawn, so shownProgress reports 0.7 during
        // a review although nothing is painted.
        value_ = value;
        shown_ = shown;
        update();
    }
    double value() const { return value_; }
    bool isShown() const { return shown_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!shown_) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // One pixel is cut above and below, so the fixed height of 6 gives a track 4 high with a
        // corner radius of 2. At 0.25 a track 760 wide is filled for 190.
        const QRectF track = QRectF(rect()).adjusted(0, 1, 0, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::blackAt(0.08));
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        QRectF filled = track;
        filled.setWidth(track.width() * std::clamp(value_, 0.0, 1.0));
        painter.setBrush(RootTheme::accent());
        painter.drawRoundedRect(filled, track.height() / 2, track.height() / 2);
    }

private:
    double value_ = 0;
    bool shown_ = false;
};

// The flow is built from services_, not from the parameter, which has been moved from by then.
// This relies on services_ being declared before flow_ in the class, because members are
// initialised in declaration order.
CapturePipelineView::CapturePipelineView(CapturePipelineServices services, int triggerCounter,
                                         ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), services_(std::move(services)),
      flow_(new CaptureReviewFlow(CaptureReviewActions(services_.review), this)), language_(language),
      triggerCounter_(triggerCounter)
{
    connect(flow_, &CaptureReviewFlow::stageChanged, this, &CapturePipelineView::followReviewStage);
    connect(flow_, &CaptureReviewFlow::confirmationOpened, this, &CapturePipelineView::showConfirmation);
    setObjectName(QStringLiteral("capturePipelineView"));
    QPalette palette;
    palette.setColor(QPalette::Window, RootTheme::appBackground());
    setPalette(palette);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(48, 38, 48, 0);
    outer->setSpacing(0);
    auto* content = new QWidget(this);
    content->setMaximumWidth(760);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    titleRow->addWidget(new ui::SymbolView(QStringLiteral("viewfinder"), 17, RootTheme::primaryText(),
                                           ui::FontWeight::semibold, QSize(22, 22), content));
    auto* title =
        new ui::TextLabel(ui::systemFont(17, ui::FontWeight::semibold), RootTheme::primaryText(), 1, content);
    title->setText([](const AppCopy& copy) { return copy.pick("Capture pipeline", "捕获流程"); }, language_);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto* badges = new QHBoxLayout();
    badges->setSpacing(12);
    badges->addWidget(new PipelineBadge([](const AppCopy& copy) { return copy.pick("Capture", "捕获"); },
                                        QStringLiteral("crop"), language_, content));
    badges->addWidget(new PipelineBadge([](const AppCopy&) { return QStringLiteral("OCR"); },
                                        QStringLiteral("text.viewfinder"), language_, content));
    badges->addWidget(new PipelineBadge([](const AppCopy&) { return QStringLiteral("AI"); },
                                        QStringLiteral("sparkles"), language_, content));
    badges->addWidget(new PipelineBadge([](const AppCopy& copy) { return copy.pick("Confirm", "确认"); },
                                        QStringLiteral("checkmark.circle"), language_, content));
    badges->addStretch(1);
    column->addLayout(badges);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    auto* start = new VellomarkModalButton(VellomarkModalButtonKind::primary, QString(), content);
    // The closure reads status_ at the time it is called, so a title made again in the middle of a
    // run still names the current phase. refresh sets the title itself when the status changes.
    start->setLocalizedText([this](const AppCopy& copy) { return startTitle(status_, copy); }, language_);
    start->setSymbol(QStringLiteral("viewfinder"));
    auto* paste = new VellomarkModalButton(VellomarkModalButtonKind::ghost, QString(), content);
    paste->setLocalizedText([](const AppCopy& copy) { return copy.pick("Paste Text", "粘贴文本"); },
                            language_);
    paste->setSymbol(QStringLiteral("doc.on.clipboard"));
    start_ = start;
    paste_ = paste;
    buttons->addWidget(start_);
    buttons->addWidget(paste_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    progress_ = new ProgressBar(content);
    column->addWidget(progress_);

    errorArea_ = new QWidget(content);
    auto* errorColumn = new QVBoxLayout(errorArea_);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(8);
    errorLabel_ = new ui::TextLabel(ui::systemFont(12, ui::FontWeight::regular), RootTheme::secondaryText(),
                                    0, errorArea_);
    errorColumn->addWidget(errorLabel_);
    // A screen reader hears the message when it appears ("Capture was cancelled." too).
    ui::exposeText(
        errorArea_, [this] { return lastError_.value_or(QString()); }, QAccessible::AlertMessage);
    ui::exposeText(errorLabel_, [label = errorLabel_] { return label->text(); });
    auto* privacy = new VellomarkModalButton(VellomarkModalButtonKind::ghost, QString(), errorArea_);
    privacy->setLocalizedText(
        [](const AppCopy& copy) { return copy.pick("Open Privacy Settings", "打开隐私设置"); }, language_);
    privacy->setSymbol(QStringLiteral("gearshape"));
    auto* reviewText = new VellomarkModalButton(VellomarkModalButtonKind::ghost, QString(), errorArea_);
    reviewText->setLocalizedText([](const AppCopy& copy) { return copy.pick("Review Text", "检查文本"); },
                                 language_);
    reviewText->setSymbol(QStringLiteral("text.viewfinder"));
    privacy_ = privacy;
    reviewText_ = reviewText;
    errorColumn->addWidget(privacy_, 0, Qt::AlignLeft);
    errorColumn->addWidget(reviewText_, 0, Qt::AlignLeft);
    column->addWidget(errorArea_);

    outer->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch(1);

    connect(start_, &QAbstractButton::clicked, this, &CapturePipelineView::startRun);
    connect(paste_, &QAbstractButton::clicked, this, &CapturePipelineView::presentManualText);
    connect(privacy_, &QAbstractButton::clicked, this, [this] {
        if (services_.openScreenRecordingSettings) {
            services_.openScreenRecordingSettings();
        }
    });
    connect(reviewText_, &QAbstractButton::clicked, this, [this] {
        // A copy is taken, because opening the review hands the flow a new session while this text
        // is still in use. It goes in as manual text: there is no OCRResult to go with it any
        // more.
        if (const std::optional<QString> text = flow_->textForRetry()) {
            presentOCRReview(std::nullopt, *text);
        }
    });
    // On a termination request the status goes to idle before the sheets are dropped, and one
    // refresh at the end shows both changes.
    NotificationHub::defaultHub().observe(NotificationName::applicationTerminationRequested, this,
                                          [this](const QVariant&) {
                                              status_ = Status::idle;
                                              dropSheets();
                                              refresh();
                                          });
    refresh();
}

// The sheets are dropped directly and not through the session setters, so the flow is not told to
// leave. The disconnect in dropSheet keeps their handlers from refreshing a page that is being
// destroyed.
CapturePipelineView::~CapturePipelineView()
{
    // The sheets live on the window; they go with the page.
    for (QPointer<ui::SheetPresenter>* sheet : {&reviewSheet_, &confirmationSheet_, &manualSheet_}) {
        dropSheet(*sheet, this);
    }
}

// Fixed marks for each phase, not a measured share of the work. refresh draws the bar only in busy
// phases, so 0.25, 0.55 and 0.8 are the marks a user sees.
double CapturePipelineView::progressValue(Status status)
{
    switch (status) {
    case Status::idle:
        return 0.0;
    case Status::selecting:
        return 0.25;
    case Status::ocr:
        return 0.55;
    case Status::reviewing:
        return 0.7;
    case Status::extracting:
        return 0.8;
    case Status::confirming:
        return 1.0;
    }
    return 0.0;
}

double CapturePipelineView::shownProgress() const
{
    return progress_->value();
}

bool CapturePipelineView::isProgressShown() const
{
    return progress_->isShown();
}

// The one gate for starting work: runs, pasted text and the buttons all ask it. Reviewing and
// confirming are not busy, so a new capture may begin while one of those sheets is open.
bool CapturePipelineView::isBusy(Status status)
{
    return status == Status::selecting || status == Status::ocr || status == Status::extracting;
}

void CapturePipelineView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A capture is likely to follow the page's opening: its models load meanwhile.
    if (services_.recognitionModels != nullptr) {
        services_.recognitionModels->prepare();
    }
    // Zero means that no capture was requested. The page can be shown many times, and
    // handleTrigger ignores a counter it has seen: built with 3, the first show starts a run and
    // later shows with 3 do not.
    if (triggerCounter_ > 0) {
        handleTrigger(triggerCounter_);
    }
}

void CapturePipelineView::setTriggerCounter(int triggerCounter)
{
    if (triggerCounter == triggerCounter_) {
        return;
    }
    triggerCounter_ = triggerCounter;
    // While the page is hidden the counter is only stored, and showEvent picks it up. Requests
    // raised meanwhile merge: going from 4 to 5 to 6 while hidden starts one run, for 6.
    if (isVisible()) {
        handleTrigger(triggerCounter_);
    }
}

void CapturePipelineView::handleTrigger(int counter)
{
    if (counter == lastHandledTriggerCounter_) {
        return;
    }
    // The counter is marked before the run starts, and it stays marked if the run returns at once
    // because the page is busy. Such a request is dropped, not queued.
    lastHandledTriggerCounter_ = counter;
    startRun();
}

void CapturePipelineView::startRun()
{
    startDetached(runCapturePipeline(), "capture_page_task_failed");
}

void CapturePipelineView::setStatus(Status status)
{
    status_ = status;
    refresh();
}

QCoro::Task<void> CapturePipelineView::runCapturePipeline()
{
    // The check and the change to selecting both happen before the first wait, so a second request
    // on the same thread cannot slip in between them.
    if (isBusy(status_)) {
        co_return;
    }
    lastError_.reset();
    flow_->forgetTextForRetry();
    setStatus(Status::selecting);
    // The page may be destroyed while the run waits. From here on the coroutine works with its own
    // copy of the services and touches members only after checking self.
    const QPointer<CapturePipelineView> self(this);
    const CapturePipelineServices services = services_;
    auto perform = CaptureRun::perform(services, QStringLiteral("capture_pipeline"), CaptureOrigin::ownWindow,
                                       [self](quint32) {
                                           // The run calls this once a region with a readable
                                           // image is there, which is what moves the page from
                                           // selecting to ocr.
                                           if (self) {
                                               self->setStatus(Status::ocr);
                                           }
                                       });
    const CaptureRun::Outcome outcome = co_await std::move(perform);
    if (!self) {
        co_return;
    }
    if (const auto* recognised = std::get_if<CaptureRun::Recognised>(&outcome)) {
        presentOCRReview(recognised->result, std::nullopt);
        co_return;
    }
    // std::get throws if the outcome holds something else, so a further kind of outcome needs its
    // own branch above. A cancelled capture arrives here as well and shows its message like any
    // other failure.
    const auto& failed = std::get<CaptureRun::Failed>(outcome);
    status_ = Status::idle;
    lastError_ = failed.message;
    lastErrorKind_ = failed.kind;
    // Only the error's type goes to the log; the message stays on the page.
    services.review.logger.error(
        QStringLiteral("capture_pipeline_failed"),
        {{QStringLiteral("error_type"), PrivacyLogValue::publicText(failed.errorType)}});
    refresh();
}

void CapturePipelineView::runManualTextPipeline(const QString& text)
{
    if (isBusy(status_)) {
        return;
    }
    lastError_.reset();
    flow_->forgetTextForRetry();
    presentOCRReview(std::nullopt, text);
}

// Manual text wins over a recognition result when both are given. Text that is empty after
// trimming opens no sheet: the page goes back to idle and shows the no-text message instead.
void CapturePipelineView::presentOCRReview(const std::optional<OCRResult>& ocrResult,
                                           const std::optional<QString>& manualText)
{
    const QString text = trimmedText(manualText ? *manualText : (ocrResult ? ocrResult->text : QString()));
    if (text.isEmpty()) {
        status_ = Status::idle;
        lastError_ = CaptureFlowText::noTextMessage(language_.copy());
        lastErrorKind_ = CaptureFlowText::FailureKind::OfferPasteText;
        refresh();
        return;
    }
    status_ = Status::reviewing;
    // The fresh id ties the sheet to this session, so that its dismissal can be told from that of
    // another review. The last field records whether the text was given by hand.
    setReviewSession(OCRReviewSession{QUuid::createUuid(), text, ocrResult, manualText.has_value()});
    refresh();
}

// Without a failure there is nothing to do here, since the flow's confirmationOpened signal brings
// the page to showConfirmation. With one, the review sheet stays open so that the user can change
// the text and try again.
void CapturePipelineView::openTextConfirmation(const QString& text)
{
    if (const std::exception_ptr failure = flow_->useText(text)) {
        status_ = Status::reviewing;
        lastError_ = CaptureFlowText::describe(failure, language_.copy()).message;
        lastErrorKind_ = CaptureFlowText::kindOf(failure);
        refresh();
    }
}

void CapturePipelineView::followReviewStage()
{
    // The page's own stages before the review (selecting, recognising) and after it stay
    // the page's; the flow tells when an extraction runs and when it failed.
    switch (flow_->stage()) {
    case CaptureReviewFlow::Stage::Extracting:
        setStatus(Status::extracting);
        break;
    case CaptureReviewFlow::Stage::Reviewing:
        // Only an extraction that ended without a result comes back this way. The guard keeps a
        // Reviewing stage reported at another time from changing the page's own status.
        if (status_ == Status::extracting) {
            setStatus(Status::reviewing);
        }
        break;
    case CaptureReviewFlow::Stage::Idle:
    case CaptureReviewFlow::Stage::Confirming:
        break;
    }
}

void CapturePipelineView::showConfirmation(const TaskConfirmationSession& session, bool local)
{
    // The status must change before the review sheet closes: its dismissed handler sets reviewing
    // or extracting back to idle, but leaves confirming alone.
    status_ = Status::confirming;
    lastError_.reset();
    if (local) {
        dropSheet(reviewSheet_, this);
    }
    setConfirmationSession(session);
    refresh();
}

QWidget* CapturePipelineView::sheetHost()
{
    return window();
}

// With a session this replaces the open review; without one it closes the review and makes the
// flow leave it. Neither way sets the status or refreshes, so callers do both.
void CapturePipelineView::setReviewSession(std::optional<OCRReviewSession> session)
{
    dropSheet(reviewSheet_, this);
    if (!session) {
        if (flow_->reviewSession()) {
            flow_->leave();
        }
        return;
    }
    const OCRReviewSession current = *session;
    // The flow gets the session before the sheet exists, so the sheet's callbacks and its
    // dismissed handler find it there.
    flow_->beginReview(current);
    const QPointer<CapturePipelineView> self(this);
    OCRReviewSheetCallbacks callbacks;
    callbacks.onUseText = [self](const QString& text) {
        if (self) {
            self->openTextConfirmation(text);
        }
    };
    // This is a plain function that passes on the flow's task, so the closure itself need not live
    // through the extraction. If the page is gone, the caller gets a task that simply finishes.
    callbacks.onExtractWithAI = [self](QString text) -> QCoro::Task<void> {
        if (!self) {
            return []() -> QCoro::Task<void> { co_return; }();
        }
        return self->flow_->extract(std::move(text));
    };
    callbacks.onCancel = [self] {
        if (self) {
            // Clearing the session disconnects the sheet before closing it, so its dismissed
            // handler will not reset the status. That is why it is done here.
            self->status_ = Status::idle;
            self->setReviewSession(std::nullopt);
            self->refresh();
        }
    };
    auto* sheet =
        new OCRReviewSheet(current, OCRReviewPresentationContext::sheet, std::move(callbacks), language_);
    reviewSheet_ = presentClosableSheet(sheetHost(), sheet);
    connect(reviewSheet_, &ui::SheetPresenter::dismissed, this, [this, id = current.id](bool) {
        // The flow is left only if it still holds the session this sheet was opened for.
        if (flow_->reviewSession() && flow_->reviewSession()->id == id) {
            flow_->leave();
            // A review closed without a result (Escape) ends the run as Cancel does; an
            // extraction still under way answers into nothing. After a successful extraction
            // the sheet closes itself with the page already confirming.
            if (status_ == Status::reviewing || status_ == Status::extracting) {
                status_ = Status::idle;
            }
        }
        reviewSheet_ = nullptr;
        refresh();
    });
}

void CapturePipelineView::setConfirmationSession(std::optional<TaskConfirmationSession> session)
{
    dropSheet(confirmationSheet_, this);
    confirmationSession_ = std::move(session);
    if (!confirmationSession_) {
        return;
    }
    // Pressing a button in the sheet does not clear confirmationSession_; the sheet's dismissed
    // handler does that. The review clock must be set, as the view takes it by reference.
    const TaskConfirmationSession current = *confirmationSession_;
    const QPointer<CapturePipelineView> self(this);
    TaskConfirmationCallbacks callbacks;
    callbacks.onConfirm = [self,
                           manual = current.createdFromManualText](const QList<TaskCandidate>& candidates) {
        if (!self) {
            return;
        }
        // The flow takes the chosen candidates first; only then is the page idle and the today
        // list asked to open.
        self->flow_->confirm(candidates, manual);
        self->setStatus(Status::idle);
        NotificationHub::defaultHub().post(NotificationName::openTodayList);
    };
    callbacks.onCancel = [self] {
        if (self) {
            self->flow_->discard();
            self->setStatus(Status::idle);
        }
    };
    callbacks.onFeedback = [self](const QString& reason) {
        if (self) {
            self->flow_->recordFeedback(reason);
        }
    };
    auto* view = new TaskConfirmationView(current, std::move(callbacks), *services_.review.clock, language_);
    confirmationSheet_ = presentTaskConfirmationSheet(sheetHost(), view);
    connect(confirmationSheet_, &ui::SheetPresenter::dismissed, this, [this, id = current.id](bool) {
        if (confirmationSession_ && confirmationSession_->id == id) {
            confirmationSession_.reset();
        }
        confirmationSheet_ = nullptr;
        refresh();
    });
}

void CapturePipelineView::presentManualText()
{
    // One paste sheet at a time, and none during a busy phase. The typed text is kept in
    // manualText_ on each change, so a sheet closed without a result opens again with the same
    // draft.
    if (manualSheet_ != nullptr || isBusy(status_)) {
        return;
    }
    const QPointer<CapturePipelineView> self(this);
    auto* sheet = new ManualTextCaptureSheet(
        manualText_,
        [self](const QString& text) {
            if (self) {
                self->manualText_ = text;
            }
        },
        [self] {
            if (!self) {
                return;
            }
            // The text is copied and this sheet dismissed before the review is presented. If a
            // triggered capture has made the page busy meanwhile, runManualTextPipeline returns
            // without a review, and the draft remains in manualText_.
            const QString text = self->manualText_;
            if (self->manualSheet_ != nullptr) {
                self->manualSheet_->dismiss();
            }
            self->runManualTextPipeline(text);
        },
        language_);
    manualSheet_ = presentClosableSheet(sheetHost(), sheet);
    connect(manualSheet_, &ui::SheetPresenter::dismissed, this, [this](bool) {
        manualSheet_ = nullptr;
        refresh();
    });
    refresh();
}

void CapturePipelineView::dropSheets()
{
    setReviewSession(std::nullopt);
    setConfirmationSession(std::nullopt);
    // Unlike the other two, this sheet stays connected, so its own dismissed handler clears
    // manualSheet_ and refreshes.
    if (manualSheet_ != nullptr) {
        manualSheet_->dismiss();
    }
}

void CapturePipelineView::refresh()
{
    const bool busy = isBusy(status_);
    start_->setEnabled(!busy);
    paste_->setEnabled(!busy);
    start_->setText(startTitle(status_, language_.copy()));
    start_->updateGeometry();
    progress_->setProgress(progressValue(status_), busy);
    // This has to be worked out before the label gets its new text. A run clears the error and so
    // empties the label, which makes a second identical message count as new and be announced
    // again. Repeated refreshes with the same error stay silent.
    const bool newMessage = lastError_.has_value() && errorLabel_->text() != *lastError_;
    errorArea_->setVisible(lastError_.has_value());
    errorLabel_->setText(lastError_.value_or(QString()));
    if (newMessage) {
        // The events follow the change of text and visibility, so a screen reader that asks for
        // the name now gets the new message.
        QAccessibleEvent named(errorArea_, QAccessible::NameChanged);
        ui::sendAccessibleEvent(&named);
        QAccessibleEvent alert(errorArea_, QAccessible::Alert);
        ui::sendAccessibleEvent(&alert);
    }
    privacy_->setVisible(lastError_ && lastErrorKind_ == CaptureFlowText::FailureKind::NeedsScreenAccess);
    // This button sits inside the error area, so it can be seen only while an error is shown, even
    // if the flow still has a text for retry.
    reviewText_->setVisible(flow_->textForRetry().has_value());
    reviewText_->setEnabled(!busy);
    emit stateChanged();
}

} // namespace vellomark
