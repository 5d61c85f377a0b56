/*
 * Shows a scrolling page with a section of done tasks and one of deleted tasks. Store changes,
 * language changes and a one-minute tick all lead to rebuild(), which notes where the keyboard is,
 * refills both sections and puts the focus back. Row actions only call the store; the page follows
 * through the store's change signal, so the sections are never edited directly.
 */
#include "MainWindow/HistoryView.h"

#include "Core/Clock.h"
#include "Core/TaskStore.h"
#include "MainWindow/HistorySection.h"
#include "MainWindow/PageTitle.h"
#include "UI/DecorationUnderlay.h"
#include "UI/FocusRing.h"
#include "UI/LanguageSource.h"
#include "UI/PaintedRowList.h"
#include "UI/RootTheme.h"
#include "UI/ScrollBars.h"
#include "UI/TextLabel.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vellomark {

namespace {

// The elapsed times are whole minutes or more: a look once a minute keeps them current.
constexpr std::chrono::milliseconds kTickInterval{60'000};

} // namespace

HistoryView::HistoryView(TaskStore& taskStore, Clock& clock, ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), taskStore_(taskStore), clock_(clock), language_(language)
{
    // The page paints its own background under its views' decorations.
    ui::DecorationUnderlay::markAsDecorationSurface(this);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the page inside fills its background, so the colour painted by
    // paintEvent() shows through.
    scroll->viewport()->setAutoFillBackground(false);
    ui::applyOverlayScrollBarStyle(scroll);
    ui::makePageScroller(scroll);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(48, 44, 48, 48);
    column->setSpacing(10);
    title_ = new PageTitle(QString(), QString(), QString(), page);
    done_ = new HistorySection(page);
    deleted_ = new HistorySection(page);
    column->addWidget(title_);
    column->addWidget(done_);
    column->addWidget(deleted_);
    column->addStretch(1);
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Undo and restore go through the store; its change rebuilds the page.
    connect(done_, &HistorySection::primaryActivated, this,
            [this](const QUuid& id) { taskStore_.undoDone(id); });
    connect(done_, &HistorySection::deleteActivated, this,
            [this](const QUuid& id) { taskStore_.softDelete(id); });
    connect(deleted_, &HistorySection::primaryActivated, this,
            [this](const QUuid& id) { taskStore_.restoreDeleted(id); });
    connect(&taskStore_, &TaskStore::tasksChanged, this, &HistoryView::rebuild);
    ui::applyLanguage(
        this, [this](const AppCopy&) { rebuild(); }, language_);
    scheduleTick();
}

// Defined here because the header only forward-declares ClockTimer, and destroying a unique_ptr
// needs the complete type.
HistoryView::~HistoryView() = default;

// Arms one timer whose callback arms the next. Moving tick_ aside first matters because
// scheduleTick() assigns a new timer to it, which would destroy the one still running its
// callback. In the third tick, for example, retiredTick_ drops the second timer and takes the
// third, and tick_ receives the fourth.
void HistoryView::scheduleTick()
{
    tick_ = clock_.schedule(kTickInterval, [this] {
        // The timer running now must outlive its own callback: it is kept until the next tick.
        retiredTick_ = std::move(tick_);
        rebuild();
        scheduleTick();
    });
}

void HistoryView::rebuild()
{
    // The keyboard stays where the user was: on the row that takes the place of the one acted
    // on, or on the other section's list when this one empties.
    HistorySection* focused = nullptr;
    // Focus, row and part must be read before fillSections(): refilling can hide the focused list,
    // and Qt takes the focus away from a hidden widget.
    for (HistorySection* section : {done_, deleted_}) {
        if (QApplication::focusWidget() == section->list()) {
            focused = section;
        }
    }
    const int focusedRow = focused != nullptr ? focused->list()->currentRow() : -1;
    const int focusedPart = focused != nullptr ? focused->list()->currentPart() : -1;
    const bool ring = focused != nullptr && ui::showsFocusRing(focused->list());
    fillSections();
    if (focused != nullptr) {
        keepFocus(focused, focusedRow, focusedPart, ring);
    }
}

// Restores the keyboard position after a refill. If the last of five rows (index 4) was removed,
// four remain and min(4, 3) selects index 3. If the section emptied, the other section's first row
// is used; if both are empty, nothing is focused.
void HistoryView::keepFocus(HistorySection* section, int row, int part, bool ring)
{
    HistorySection* target = section;
    if (section->rows().isEmpty()) {
        target = section == done_ ? deleted_ : done_;
        row = 0;
    }
    if (target->rows().isEmpty()) {
        return;
    }
    ui::PaintedRowList* list = target->list();
    list->setCurrent(std::min(row, list->rowCount() - 1), part);
    if (QApplication::focusWidget() != list) {
        list->setFocus(Qt::OtherFocusReason);
    }
    // Focus set from code does not come from a key press, so a ring that was visible before is
    // asked for again.
    if (ring) {
        ui::markKeyboardFocusChange(list);
    }
}

void HistoryView::fillSections()
{
    // One time is used for the listing and for the elapsed texts, so all rows are measured against
    // the same moment.
    const QDateTime now = clock_.now();
    const AppCopy copy = language_.copy();
    listing_ = HistoryListing::of(taskStore_, now);
    title_->titleView()->setText(copy.pick("History", "历史记录"));
    title_->noteView()->setText(copy.pick("(Latest 100 only)", "（仅显示近100条）"));
    title_->subtitleView()->setText(
        copy.openDoneSummary(listing_.openCount, static_cast<int>(listing_.done.size())));
    title_->updateGeometry();

    done_->setTitle(copy.pick("Done", "已完成"));
    done_->setEmptyText(copy.pick("Clear", "清空"));
    QList<HistorySection::Row> doneRows;
    for (const TodoTask& task : listing_.done) {
        doneRows.append({task, relativeElapsedText(task.updatedAt, now, copy), copy.pick("Undo", "撤销"),
                         copy.pick("Delete", "删除")});
    }
    done_->setRows(std::move(doneRows));

    deleted_->setTitle(copy.pick("Deleted", "已删除"));
    deleted_->setEmptyText(copy.pick("Clear", "清空"));
    QList<HistorySection::Row> deletedRows;
    for (const TodoTask& task : listing_.deleted) {
        // "Restore" is both the visible accessory text and the main action's help. The empty last
        // field leaves the row without a delete button.
        deletedRows.append({task, copy.pick("Restore", "恢复"), copy.pick("Restore", "恢复"), QString()});
    }
    deleted_->setRows(std::move(deletedRows));
}

void HistoryView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), RootTheme::appBackground());
}

} // namespace vellomark
