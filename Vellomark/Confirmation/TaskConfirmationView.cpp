/*
 * Shows the drafts of a confirmation state in a modal shell, with a list and an inspector side by
 * side, or a card when there are no drafts, above a footer of actions. Edits and clicks go to the
 * state, whose signals then refresh the body, inspector, header and footer, so the widgets follow
 * the state and not each other. The view ends once, by adding or by discarding: a shared flag
 * blocks a second ending, the host's callback runs, and then the dismiss action closes the host.
 * Callbacks may destroy the view, so it is checked before it is used again.
 */
#include "Confirmation/TaskConfirmationView.h"

#include "Confirmation/CandidateDetailInspector.h"
#include "Confirmation/CandidateInspectorEmptyState.h"
#include "Confirmation/CandidateReviewListPane.h"
#include "Confirmation/ConfirmationFooterButtonStyles.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/Fonts.h"
#include "UI/ScrollBars.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TabularDigits.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkConfirmationDialog.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalShell.h"
#include "UI/VellomarkTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace vellomark {

namespace {

constexpr int kListPaneWidth = 570;
// In a sheet too narrow for both panes at their widths, the list narrows down to this while
// the inspector keeps its narrowest width.
constexpr int kListPaneNarrowest = 440;
// The list gets the visible width less this and the spacing, held between its two limits. At 1000
// that is 650, cut to 570; at 850 it is 500; at 700 it is 350, raised to 440. The list starts to
// shrink below 920.
constexpr int kInspectorNarrowest = 330;
constexpr int kPaneSpacing = 20;
constexpr int kFooterSpacing = 12;
constexpr int kGhostWidth = 164;
constexpr int kCancelWidth = 112;
constexpr int kPrimaryWidth = 190;

// Codes for the feedback callback; they do not change with the display language.
const QString kNotTaskFeedback = QStringLiteral("not_task");
const QString kRecognitionErrorFeedback = QStringLiteral("recognition_error");

// Builds the whole set of header fields anew, since both the language and the number of drafts
// appear in it. The subtitle stays absent for extraction by the backend.
VellomarkModalShellFields shellFields(const AppCopy& copy, qsizetype draftCount, ExtractionPlace place)
{
    const QString count = QString::number(draftCount);
    std::optional<QString> subtitle;
    switch (place) {
    case ExtractionPlace::Backend:
        break;
    case ExtractionPlace::ThisComputerWithoutBackend:
        subtitle = copy.pick("Extracted on this computer: no backend address is set up.",
                             "已在本机提取：未设置后端地址。");
        break;
    case ExtractionPlace::ThisComputerOnRequest:
        subtitle = copy.pick("Extracted on this computer: VELLOMARK_USE_MOCK_AI=1 is set.",
                             "已在本机提取：已设置 VELLOMARK_USE_MOCK_AI=1。");
        break;
    }
    // The values are matched to the fields by position, so their order must follow the declaration
    // of the struct.
    return {copy.pick("Confirm Tasks", "确认任务"),
            subtitle,
            QStringLiteral("checkmark.square.fill"),
            copy.isChinese() ? QStringLiteral(u"候选 ") + count : QStringLiteral("Candidates ") + count,
            VellomarkModalHeaderBadgeStyle::neutral,
            std::nullopt,
            std::nullopt,
            1100,
            700,
            {true},
            false,
            false,
            VellomarkModalShellLayout::largeSheet()};
}

// The card of the empty list: what happened, what the user can do, and a way to make a task
// by hand.
class EmptyStateCard : public QWidget {
public:
    explicit EmptyStateCard(QWidget* parent) : QWidget(parent)
    {
        // The button's background is drawn on this card, not under it.
        ui::DecorationUnderlay::markAsDecorationSurface(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        ui::paintRoundedCard(painter, QRectF(rect()), 18, VellomarkTheme::rowBackground(),
                             VellomarkTheme::rowStroke());
    }
};

// The footer's buttons in two groups: the feedback buttons at the leading edge and the
// decision (cancel, the count, add) at the trailing edge. They share a line when it holds
// both; in a narrower sheet the decision goes to a second line.
class FooterRow : public QWidget {
public:
    FooterRow() { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); }

    // The order within each list is the order from left to right. The row becomes the parent of
    // the buttons but has no layout object, so it must place them itself.
    void setGroups(QList<QWidget*> leading, QList<QWidget*> trailing)
    {
        leading_ = std::move(leading);
        trailing_ = std::move(trailing);
        for (QWidget* widget : leading_ + trailing_) {
            widget->setParent(this);
        }
        updateGeometry();
    }

    // Asks for enough width for a single line. With groups 516 and 406 wide that is 516 + 12 + 406
    // = 934.
    QSize sizeHint() const override
    {
        const int width = groupWidth(leading_) + kFooterSpacing + groupWidth(trailing_);
        return {width, heightForWidth(width)};
    }
    // Needs only the wider group, 516 in the same example, so that the sheet can become narrow
    // enough for two lines.
    QSize minimumSizeHint() const override
    {
        const int width = std::max(groupWidth(leading_), groupWidth(trailing_));
        return {width, heightForWidth(width)};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int leading = groupHeight(leading_);
        const int trailing = groupHeight(trailing_);
        // Two groups 36 high take 36 on one line and 36 + 12 + 36 = 84 on two.
        return oneLine(width) ? std::max(leading, trailing) : leading + kFooterSpacing + trailing;
    }

protected:
    bool event(QEvent* event) override
    {
        // A button's or the count's text changed.
        if (event->type() == QEvent::LayoutRequest) {
            // The parent layout has to ask for the size again, because a longer text can push the
            // footer onto a second line; placing the buttons alone would leave the row at its old
            // height.
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    static QSize itemSize(const QWidget* widget)
    {
        // The maximum is applied last and wins. A button of fixed width 164 therefore measures
        // 164, however long its text is.
        return widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
    }
    // Hidden buttons take neither width nor spacing: three shown at 164 give 492 + 24 = 516, two
    // give 340. The lower bound of zero keeps an empty group from getting a negative spacing.
    static int groupWidth(const QList<QWidget*>& group)
    {
        int width = 0;
        int shown = 0;
        for (const QWidget* widget : group) {
            if (!widget->isHidden()) {
                width += itemSize(widget).width();
                ++shown;
            }
        }
        return width + std::max(0, shown - 1) * kFooterSpacing;
    }
    static int groupHeight(const QList<QWidget*>& group)
    {
        int height = 0;
        for (const QWidget* widget : group) {
            if (!widget->isHidden()) {
                height = std::max(height, itemSize(widget).height());
            }
        }
        return height;
    }
    // Both the height calculation and the placement ask this, so the height reserved matches the
    // lines drawn.
    bool oneLine(int width) const
    {
        return groupWidth(leading_) + kFooterSpacing + groupWidth(trailing_) <= width;
    }
    // Places a group on the line from `top`, `lineHeight` high, from x = `left`.
    static void placeGroup(const QList<QWidget*>& group, int left, int top, int lineHeight)
    {
        int x = left;
        for (QWidget* widget : group) {
            if (widget->isHidden()) {
                continue;
            }
            const QSize size = itemSize(widget);
            // Centred on the line: an item 20 high on a line of 36 starts 8 below its top.
            widget->setGeometry(x, top + (lineHeight - size.height()) / 2, size.width(), size.height());
            x += size.width() + kFooterSpacing;
        }
    }
    void place()
    {
        const int leadingHeight = groupHeight(leading_);
        const int trailingHeight = groupHeight(trailing_);
        // The trailing group ends at the right edge on either line. In a row 1000 wide, a group of
        // 406 starts at 594.
        const int trailingLeft = width() - groupWidth(trailing_);
        if (oneLine(width())) {
            const int line = std::max(leadingHeight, trailingHeight);
            placeGroup(leading_, 0, 0, line);
            placeGroup(trailing_, trailingLeft, 0, line);
        } else {
            placeGroup(leading_, 0, 0, leadingHeight);
            placeGroup(trailing_, trailingLeft, leadingHeight + kFooterSpacing, trailingHeight);
        }
    }

    QList<QWidget*> leading_;
    QList<QWidget*> trailing_;
};

// The body's scroll view: it tells the width it shows before it lays out the body.
class BodyScroller : public QScrollArea {
public:
    explicit BodyScroller(std::function<void(int)> widthChanged) : widthChanged_(std::move(widthChanged)) {}

    void setBody(QWidget* body)
    {
        // The scroll area owns the body from here on.
        setWidget(body);
        body->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The body's minimum changed (a field grew): the body is sized again, and scrolls when
        // the view is lower than that.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            // Handed straight to the base class, which resizes the body at once. The filter runs
            // before the body handles its own event, and that event is still passed on below.
            QEvent request(QEvent::LayoutRequest);
            QScrollArea::event(&request);
        }
        return QScrollArea::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        // Comes before the base class resizes the body. Otherwise the body would be measured with
        // the old list width, and its minimum could be too wide for a sheet that has just become
        // narrower.
        widthChanged_(viewport()->width());
        QScrollArea::resizeEvent(event);
    }

private:
    std::function<void(int)> widthChanged_;
};

} // namespace

// The session is not kept: the state makes drafts of its tasks, and the extraction place is copied
// for later header refreshes.
TaskConfirmationView::TaskConfirmationView(const TaskConfirmationSession& session,
                                           TaskConfirmationCallbacks callbacks, const Clock& clock,
                                           ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), clock_(clock), language_(language), callbacks_(std::move(callbacks)),
      extractionPlace_(session.extractionPlace)
{
    setObjectName(QStringLiteral("taskConfirmationView"));
    setAttribute(Qt::WA_NoSystemBackground);
    // Must exist before the shell is built, because the header fields count its drafts and the
    // list pane is given a reference to it.
    state_ = new TaskConfirmationState(session, clock_, this);
    // The last answer told to the host; later answers are compared with it so that only real
    // changes are signalled.
    allowedDismiss_ = allowsInteractiveDismiss();

    // C++ leaves open which argument is evaluated first, so building the body and building the
    // footer must not rely on each other.
    shell_ = new VellomarkModalShell(
        shellFields(language_.copy(), state_->drafts().size(), extractionPlace_),
        [this] { requestDiscardConfirmation(); }, buildBody(), buildFooter(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    // Runs when drafts are added, dropped, merged or reordered. After the first manual task on an
    // empty list, the page changes from the card to the workspace and the header count goes from 0
    // to 1.
    connect(state_, &TaskConfirmationState::draftsReset, this, [this] {
        refreshBody();
        showFocusedDraft();
        refreshShell();
        refreshFooter();
        if (allowedDismiss_ != allowsInteractiveDismiss()) {
            allowedDismiss_ = allowsInteractiveDismiss();
            emit interactiveDismissAllowedChanged(allowedDismiss_);
        }
    });
    // The inspector is filled again only when its own draft changed. The footer follows any
    // change, because blanking a title can take an included draft out of the count.
    connect(state_, &TaskConfirmationState::draftChanged, this, [this](qsizetype index) {
        const EditableTaskCandidate* focused = state_->focusedDraft();
        if (focused != nullptr && state_->indexOf(focused->id) == index) {
            showFocusedDraft();
        }
        refreshFooter();
    });
    connect(state_, &TaskConfirmationState::inclusionChanged, this, &TaskConfirmationView::refreshFooter);
    // The footer depends on the focus too: "Not a Task" is enabled only while a draft is focused.
    connect(state_, &TaskConfirmationState::focusChanged, this, [this] {
        showFocusedDraft();
        refreshFooter();
    });
    connect(&language_, &ui::LanguageSource::languageChanged, this, [this] {
        refreshShell();
        refreshFooter();
    });

    // The state emits nothing while it is constructed, so the first display is started by hand.
    // The header already received its fields with the shell.
    refreshBody();
    showFocusedDraft();
    refreshFooter();
}

TaskConfirmationView::~TaskConfirmationView()
{
    // The question lives on the window, not in this view: it must not outlive what it asks about.
    if (discardDialog_ != nullptr) {
        // Asked to close while this view still exists, before the members and child widgets go.
        discardDialog_->dismiss();
    }
}

// Stacks two pages, the workspace and the empty page, inside one scroll view. The inspector area
// is a stack of its own, so losing the focus replaces only that side and leaves the list in place.
QWidget* TaskConfirmationView::buildBody()
{
    pages_ = new QStackedWidget();
    pages_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    workspace_ = new QWidget();
    auto* row = new QHBoxLayout(workspace_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kPaneSpacing);
    // The list works on the state itself, while the inspector receives a copy of one draft and
    // reports edits by signal.
    listPane_ = new CandidateReviewListPane(*state_, clock_, language_, workspace_);
    listPane_->setFixedWidth(kListPaneWidth);
    row->addWidget(listPane_);
    inspectorStack_ = new QStackedWidget(workspace_);
    inspector_ = new CandidateDetailInspector(clock_, language_);
    emptyInspector_ = new CandidateInspectorEmptyState(language_);
    inspectorStack_->addWidget(inspector_);
    inspectorStack_->addWidget(emptyInspector_);
    row->addWidget(inspectorStack_, 1);
    // An edit comes back to the inspector through the state's change signal. Should the inspector
    // then report the same values again, the state finds them equal and emits nothing, which ends
    // the circle.
    connect(inspector_, &CandidateDetailInspector::edited, this,
            [this](const EditableTaskCandidate& draft) { state_->updateDraft(draft); });
    connect(inspector_, &CandidateDetailInspector::resetRequested, this,
            [this] { state_->resetSelectedDraft(); });
    pages_->addWidget(workspace_);

    emptyPage_ = new QWidget();
    auto* column = new QVBoxLayout(emptyPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildEmptyState());
    // Takes up the spare height, so the card stays at the top at its own height.
    column->addStretch(1);
    pages_->addWidget(emptyPage_);

    // In a sheet lower than the body, the body scrolls (never sideways).
    auto* scroller = new BodyScroller([this](int width) {
        // The list keeps its width while the inspector has room beside it; in a narrow sheet
        // the list gives way first.
        listPane_->setFixedWidth(
            std::clamp(width - kPaneSpacing - kInspectorNarrowest, kListPaneNarrowest, kListPaneWidth));
    });
    scroller->setObjectName(QStringLiteral("confirmationBodyScroller"));
    // The body's controls are the stops, not the view that scrolls them.
    ui::makePageScroller(scroller);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The body follows the size of the viewport but is not made smaller than its minimum, which is
    // when scrolling begins.
    scroller->setWidgetResizable(true);
    scroller->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    scroller->setBody(pages_);
    // Has to follow the call that sets the body, because QScrollArea turns background filling on
    // for the widget it is given.
    pages_->setAutoFillBackground(false);
    ui::applyOverlayScrollBarStyle(scroller);
    ui::makePageScroller(scroller);
    return scroller;
}

QWidget* TaskConfirmationView::buildEmptyState()
{
    // Made without a parent; adding it to the page's layout gives it one.
    auto* card = new EmptyStateCard(nullptr);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    auto* heading = new QHBoxLayout();
    heading->setSpacing(8);
    heading->addWidget(new ui::SymbolView(QStringLiteral("text.badge.xmark"), 18,
                                          VellomarkTheme::primaryText(), ui::FontWeight::bold, QSize(22, 22),
                                          card));
    auto* title =
        new ui::TextLabel(ui::systemFont(18, ui::FontWeight::bold), VellomarkTheme::primaryText(), 1, card);
    title->setText(
        [](const AppCopy& copy) { return copy.pick("No clear task was recognized", "未识别到明确任务"); },
        language_);
    heading->addWidget(title, 1);
    column->addLayout(heading);

    auto* body = new ui::TextLabel(ui::systemFont(14, ui::FontWeight::medium),
                                   VellomarkTheme::secondaryText(), 0, card);
    body->setText(
        [](const AppCopy& copy) {
            return copy.pick("You can create one manually or close this result. Nothing is added to Today "
                             "until you confirm.",
                             "你可以手动创建任务或关闭结果。确认前不会加入今日列表。");
        },
        language_);
    column->addWidget(body);

    auto* create = new VellomarkModalButton(VellomarkModalButtonKind::ghost, QString(), card);
    create->setSymbol(QStringLiteral("plus"));
    // The button starts with an empty text and gets its words from this function and the language
    // source.
    create->setLocalizedText(
        [](const AppCopy& copy) { return copy.pick("Create Manual Task", "手动创建任务"); }, language_);
    // The new draft replaces the card with the workspace through the reset signal. It starts
    // outside the confirmation, so the add button stays disabled until it is included and has a
    // title.
    connect(create, &QAbstractButton::clicked, this, [this] { state_->createManualTask(); });
    // Without the alignment the layout would stretch the button across the card.
    column->addWidget(create, 0, Qt::AlignLeft);
    createManual_ = create;
    return card;
}

QWidget* TaskConfirmationView::buildFooter()
{
    auto* footer = new FooterRow();
    const VellomarkModalButtonStyle ghost = ConfirmationFooterGhostButtonStyle::style();

    notTask_ = makeConfirmationFooterButton(
        ghost, kGhostWidth, [](const AppCopy& copy) { return copy.pick("Not a Task", "不是任务"); },
        QStringLiteral("hand.raised"), language_, footer);
    // The text depends on whether an error was reported, so the function reads the view's flag
    // each time instead of holding fixed words.
    recognitionError_ = makeConfirmationFooterButton(
        ghost, kGhostWidth, [this](const AppCopy& copy) { return recognitionErrorText(copy); },
        QStringLiteral("exclamationmark.bubble"), language_, footer);
    merge_ = makeConfirmationFooterButton(
        ghost, kGhostWidth, [](const AppCopy& copy) { return copy.pick("Merge Similar", "合并相似"); },
        QStringLiteral("arrow.triangle.merge"), language_, footer);
    cancel_ = makeConfirmationFooterButton(
        ghost, kCancelWidth, [](const AppCopy& copy) { return copy.pick("Cancel", "取消"); }, QString(),
        language_, footer);
    // Starts empty; the footer refresh at the end of the constructor gives it its first text.
    selectedCount_ = new ui::TabularLabel(ui::systemFont(14, ui::FontWeight::bold),
                                          VellomarkTheme::secondaryText(), footer);
    add_ = makeConfirmationFooterButton(
        ConfirmationFooterPrimaryButtonStyle::style(), kPrimaryWidth,
        [this](const AppCopy& copy) { return addButtonText(copy); }, QStringLiteral("checkmark"), language_,
        footer);
    footer->setGroups({notTask_, recognitionError_, merge_}, {cancel_, selectedCount_, add_});

    connect(notTask_, &QAbstractButton::clicked, this, &TaskConfirmationView::dropFocusedDraft);
    connect(recognitionError_, &QAbstractButton::clicked, this, [this] {
        // The feedback callback belongs to the host and may destroy this view, so the flag and the
        // button are touched only if the view is still there.
        const QPointer<TaskConfirmationView> self(this);
        sendFeedback(kRecognitionErrorFeedback);
        // The report leaves a mark on the button; pressing again reports again.
        if (self != nullptr && !recognitionErrorReported_) {
            recognitionErrorReported_ = true;
            // The cast relies on the footer button factory having made a VellomarkModalButton,
            // which is the type that has a symbol to change.
            static_cast<VellomarkModalButton*>(recognitionError_)
                ->setSymbol(QStringLiteral("checkmark.circle"));
            refreshFooter();
        }
    });
    connect(merge_, &QAbstractButton::clicked, this, [this] { state_->mergeSimilarTasks(); });
    connect(cancel_, &QAbstractButton::clicked, this, &TaskConfirmationView::requestDiscardConfirmation);
    connect(add_, &QAbstractButton::clicked, this, &TaskConfirmationView::addToToday);
    return footer;
}

QWidget* TaskConfirmationView::emptyState() const
{
    // Null while the workspace is shown, so the result also tells whether the list is empty.
    return pages_->currentWidget() == emptyPage_ ? emptyPage_ : nullptr;
}

// The action is run last, after the confirm or cancel callback. Until one is set, finishing calls
// the callback but closes nothing.
void TaskConfirmationView::setDismissAction(std::function<void()> dismiss)
{
    dismiss_ = std::move(dismiss);
}

void TaskConfirmationView::refreshShell()
{
    shell_->setFields(shellFields(language_.copy(), state_->drafts().size(), extractionPlace_));
}

void TaskConfirmationView::refreshBody()
{
    // Depends on the number of drafts alone: a list whose drafts are all excluded still shows the
    // workspace.
    pages_->setCurrentWidget(state_->drafts().isEmpty() ? emptyPage_ : workspace_);
}

void TaskConfirmationView::refreshFooter()
{
    // Counts what would really be handed over: with three drafts included and one of them blank,
    // this is 2. It must be set before the button text is made, which reads it.
    selectedCandidateCount_ = static_cast<int>(state_->selectedCandidates().size());
    const AppCopy copy = language_.copy();
    const QString count = QString::number(selectedCandidateCount_);
    selectedCount_->setText(copy.isChinese() ? QStringLiteral(u"已选 ") + count + QStringLiteral(u" 条")
                                             : QStringLiteral("Selected ") + count);
    notTask_->setEnabled(state_->focusedDraft() != nullptr);
    // Two drafts are enough, whether or not their titles match; merging also sorts the list and
    // drops blank titles.
    merge_->setEnabled(state_->drafts().size() >= 2);
    add_->setEnabled(selectedCandidateCount_ > 0);
    add_->setText(addButtonText(copy));
    recognitionError_->setText(recognitionErrorText(copy));
}

QString TaskConfirmationView::recognitionErrorText(const AppCopy& copy) const
{
    // The flag is never cleared here, so the button keeps its reported text for the rest of the
    // view's life.
    return recognitionErrorReported_ ? copy.pick("Reported", "已反馈")
                                     : copy.pick("Recognition Error", "识别错误");
}

QString TaskConfirmationView::addButtonText(const AppCopy& copy) const
{
    // The button says how many tasks it adds: included drafts that cannot become a task (a
    // blank title) are not counted, so none is left out behind the user's back.
    if (selectedCandidateCount_ == 0) {
        return copy.pick("Add to Today", "加入今日");
    }
    const QString count = QString::number(selectedCandidateCount_);
    return copy.isChinese() ? QStringLiteral(u"加入今日 ") + count + QStringLiteral(u" 条")
                            : QStringLiteral("Add ") + count + QStringLiteral(" to Today");
}

void TaskConfirmationView::showFocusedDraft()
{
    if (const EditableTaskCandidate* focused = state_->focusedDraft()) {
        // The pointer holds only until the state's next change, so it is used at once. The
        // inspector is filled before it is brought to the front, and a draft made by hand arrives
        // with resetting turned off.
        inspector_->setDraft(*focused, state_->canResetSelectedDraft());
        inspectorStack_->setCurrentWidget(inspector_);
    } else {
        inspectorStack_->setCurrentWidget(emptyInspector_);
    }
}

void TaskConfirmationView::sendFeedback(const QString& code)
{
    // Callbacks are optional, and calling an empty std::function would throw.
    if (callbacks_.onFeedback) {
        callbacks_.onFeedback(code);
    }
}

void TaskConfirmationView::dropFocusedDraft()
{
    if (state_->focusedDraft() == nullptr) {
        return;
    }
    const QPointer<TaskConfirmationView> self(this);
    // Reported before the removal, so the host hears of it while the draft is still in the list.
    // The callback may destroy the view, in which case there is nothing left to remove.
    sendFeedback(kNotTaskFeedback);
    if (self != nullptr) {
        state_->removeSelectedDraft();
    }
}

void TaskConfirmationView::addToToday()
{
    if (finished_) {
        return;
    }
    // Taken afresh from the state, not from the count in the footer. An empty result returns
    // before the view is marked finished, so the user can go on editing.
    const QList<TaskCandidate> candidates = state_->selectedCandidates();
    if (candidates.isEmpty()) {
        return;
    }
    // Set before the callback, so a second click or a discard arriving during it does nothing. It
    // is not reset, so a view serves for one decision.
    finished_ = true;
    const QPointer<TaskConfirmationView> self(this);
    if (callbacks_.onConfirm) {
        callbacks_.onConfirm(candidates);
    }
    // The dismiss action is a member and may be read only while the view exists; the host may
    // already have closed it in the callback.
    if (self != nullptr && dismiss_) {
        dismiss_();
    }
}

void TaskConfirmationView::requestDiscardConfirmation()
{
    // Reached from Cancel, from the shell and from a host that refused to close, so repeated
    // requests must not stack a second question over the first.
    if (finished_ || discardDialog_ != nullptr) {
        return;
    }
    // The answer may arrive when the view has gone, so the dialog's action holds a guarded pointer
    // and not the view itself.
    const QPointer<TaskConfirmationView> self(this);
    discardDialog_ = VellomarkConfirmationDialog::present(
        this,
        [](const AppCopy& copy) { return copy.pick("Discard recognized tasks?", "丢弃识别到的任务？"); },
        {[](const AppCopy& copy) { return copy.pick("Discard", "丢弃"); },
         [self] {
             if (self != nullptr) {
                 self->discard();
             }
         }},
        {[](const AppCopy& copy) { return copy.pick("Keep Editing", "继续编辑"); }, nullptr}, language_);
    if (discardDialog_ != nullptr) {
        // Forgetting the dialog once it has finished lets the question be asked again after "Keep
        // Editing".
        connect(discardDialog_, &VellomarkConfirmationDialog::finished, this,
                [this] { discardDialog_ = nullptr; });
    }
}

// Runs once the user has agreed to the question. It shares its flag with adding, so a session ends
// in either a confirm or a cancel callback, not both.
void TaskConfirmationView::discard()
{
    if (finished_) {
        return;
    }
    finished_ = true;
    const QPointer<TaskConfirmationView> self(this);
    if (callbacks_.onCancel) {
        callbacks_.onCancel();
    }
    if (self != nullptr && dismiss_) {
        dismiss_();
    }
}

} // namespace vellomark
