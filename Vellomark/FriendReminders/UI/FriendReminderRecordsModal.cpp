/*
 * Shows the friend reminder records in a modal shell with a direction filter, a lazily built list,
 * an empty line and a footer. Data flows one way: refreshRecords() asks the store, the store's
 * change signal runs refresh(), and refresh() copies the filtered records into shown_, from which
 * the list builds and checks its rows. Changes in the task store and in the language lead to the
 * same refresh(). The filter itself lives behind the binding, so the modal reads it anew each
 * time. Row buttons act through closures that hold guarded pointers, because they may run after
 * the store or the modal has gone.
 */
#include "FriendReminders/UI/FriendReminderRecordsModal.h"

#include "Core/DetachedTask.h"
#include "Core/TaskStore.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendListParts.h"
#include "FriendReminders/UI/FriendPageWidgets.h"
#include "FriendReminders/UI/FriendReminderEmptyLine.h"
#include "FriendReminders/UI/FriendReminderInlineMessage.h"
#include "FriendReminders/UI/FriendReminderRecordFilterPicker.h"
#include "FriendReminders/UI/FriendReminderRecordModalRow.h"
#include "FriendReminders/UI/FriendReminderRecordsModalHeader.h"
#include "FriendReminders/UI/FriendReminderTaskEditorSheet.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/LazyRowList.h"
#include "UI/RootTheme.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalShell.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vellomark {

namespace {

// Used both for the list's rows and for working out in refresh() whether they overflow, so the two
// cannot drift apart.
constexpr int kRowHeight = 58;

// `badge` counts the records left by the filter, while `hasRecords` tells whether the store holds
// any at all. The two heights differ by 100, the same step as the list heights 288 and 188 in
// refresh(); change them together.
VellomarkModalShellFields shellFields(const AppCopy& copy, qsizetype badge, bool hasRecords)
{
    return {copy.pick("All Reminder Records", "全部提醒记录"),
            copy.pick("The latest 100 friend reminder records are shown here.",
                      "这里展示最近 100 条好友提醒记录。"),
            QStringLiteral("clock.arrow.circlepath"),
            QString::number(badge),
            VellomarkModalHeaderBadgeStyle::accent,
            std::nullopt,
            std::nullopt,
            960,
            hasRecords ? 620.0 : 520.0,
            {false},
            false,
            false,
            friendListModalLayout()};
}

// A free coroutine that takes its guarded pointer by value, so it holds nothing of the modal and
// can finish after the modal is destroyed. The pointer is tested once before the call, and nothing
// is touched after the await.
QCoro::Task<void> refreshLatest(QPointer<FriendReminderStore> store)
{
    if (store) {
        auto refreshing = store->refreshReminderRecords(FriendReminderRecordsModal::kRecordLimit);
        co_await std::move(refreshing);
    }
}

} // namespace

// Builds the parts from the top down and connects the signals last, because refresh() uses the
// picker, list, empty line, header and shell without testing them for null.
FriendReminderRecordsModal::FriendReminderRecordsModal(FriendReminderStore& store,
                                                       FriendRecordsServices services,
                                                       FriendRecordsBinding binding,
                                                       std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), store_(&store), services_(std::move(services)), binding_(std::move(binding)),
      onClose_(std::move(onClose))
{
    setObjectName(QStringLiteral("friendRecordsModal"));
    setAttribute(Qt::WA_NoSystemBackground);
    editor_ = new FriendReminderTaskEditorSheet(store, services_.task, this);
    // Shared by the shell and the Close button. The modal does not hide or delete itself; that is
    // left to the closure it was given.
    const auto close = [this] {
        if (onClose_) {
            onClose_();
        }
    };

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* table =
        new FriendFilledBox(ui::withOpacity(Qt::white, 0.86), RootTheme::panelStroke(), 10, content);
    auto* tableColumn = new QVBoxLayout(table);
    tableColumn->setContentsMargins(10, 10, 10, 10);
    tableColumn->setSpacing(0);
    auto* filterBar = new QWidget(table);
    filterBar->setFixedHeight(42);
    auto* filterRow = new QHBoxLayout(filterBar);
    filterRow->setContentsMargins(12, 0, 12, 0);
    filterRow->setSpacing(12);
    auto* filterLabel = new QWidget(filterBar);
    auto* labelRow = new QHBoxLayout(filterLabel);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(6);
    labelRow->addWidget(new ui::SymbolView(QStringLiteral("arrow.left.arrow.right"), 13,
                                           RootTheme::secondaryText(), ui::FontWeight::bold, QSize(15, 15),
                                           filterLabel));
    auto* filterTitle = new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold),
                                          RootTheme::secondaryText(), 1, filterLabel);
    filterTitle->setText([](const AppCopy& copy) { return copy.pick("Direction", "提醒方向"); });
    labelRow->addWidget(filterTitle);
    filterRow->addWidget(filterLabel, 0, Qt::AlignVCenter);
    filterRow->addStretch(1);
    filterRow->addSpacing(16);
    // Only hands the choice to the binding. The list follows when refresh() next reads the filter
    // back.
    picker_ = new FriendReminderRecordFilterPicker(
        [this](FriendReminderRecordFilter filter) {
            if (binding_.setFilter) {
                binding_.setFilter(filter);
            }
        },
        filterBar);
    filterRow->addWidget(picker_, 0, Qt::AlignVCenter);
    tableColumn->addWidget(filterBar);
    auto* rule = new QWidget(table);
    rule->setFixedHeight(1);
    // A plain QWidget paints no background of its own here, so the rule gets its colour from the
    // Window role of the palette set below.
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, RootTheme::softStroke());
    rule->setPalette(rulePalette);
    tableColumn->addWidget(rule);
    header_ = new FriendReminderRecordsModalHeader(table);
    tableColumn->addWidget(header_);

    list_ = new ui::LazyRowList(table);
    list_->setRowHeight(kRowHeight);
    // Rows are made on demand, possibly long after the last refresh(), so the index is checked
    // against the current shown_. An index outside it, or a store that has gone, yields no row.
    list_->setRowFactory([this](int index) -> QWidget* {
        if (index < 0 || index >= shown_.size() || !store_) {
            return nullptr;
        }
        const FriendReminderRecord& record = shown_[index];
        // Without a task store no record counts as added, so the row is built as not yet in Today.
        const bool added = services_.task.taskStore &&
                           FriendReminderTaskSaver::isAddedToToday(*services_.task.taskStore, record);
        Clock& clock = services_.task.clock ? *services_.task.clock : SystemClock::shared();
        // The closure copies the record, since refresh() replaces shown_ while the row may live
        // on, and guards the modal in case it is destroyed first.
        const QPointer<FriendReminderRecordsModal> self(this);
        return new FriendReminderRecordModalRow(
            record, added, clock.now(), friendRecordRowActions(store_, services_, record, [self, record] {
                if (self) {
                    // Clears the message of an earlier save before the editor opens for a new one.
                    self->notice_->hide();
                    self->editor_->open(self->window(), record);
                }
            }));
    });
    tableColumn->addWidget(list_);
    // Starts with an empty text provider; refresh() sets the text that fits the filter. emptyLine_
    // and empty_ point at the same widget.
    emptyLine_ = new FriendReminderEmptyLine(ui::TextProvider{}, table);
    empty_ = emptyLine_;
    tableColumn->addWidget(empty_);
    column->addWidget(table);
    column->addStretch(1);

    const FriendListModalFooter footer = makeFriendListModalFooter();
    refresh_ = footer.refresh;
    close_ = footer.close;
    // Says what it closes, as the contacts list's does (whose header has a "Close" too).
    ui::setAccessibleText(close_, [](const AppCopy& copy) {
        return ui::actionOn(copy.pick("Close", "关闭"), copy.pick("All Reminder Records", "全部提醒记录"));
    });
    // Told here when a save added nothing.
    notice_ = new FriendReminderInlineMessage(QStringLiteral("exclamationmark.circle"), RootTheme::warning(),
                                              footer.view);
    notice_->hide();
    footer.row->insertWidget(1, notice_, 100);
    connect(refresh_, &QAbstractButton::clicked, this, &FriendReminderRecordsModal::refreshRecords);
    connect(close_, &QAbstractButton::clicked, this, close);

    // Starts with a badge of 0 and the lower height; refresh() replaces these fields with the real
    // ones.
    shell_ = new VellomarkModalShell(shellFields(ui::LanguageSource::shared().copy(), 0, false), close,
                                     content, footer.view, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    // Every save ends here. For `added` the text is empty and the notice stays hidden; the other
    // results show why nothing was added.
    connect(editor_, &FriendReminderTaskEditorSheet::saved, this,
            [this](FriendReminderTaskSaver::Result result) {
                notice_->setText(friendReminderTaskSaveNotice(result, ui::LanguageSource::shared().copy()));
                notice_->setVisible(result != FriendReminderTaskSaver::Result::added);
            });
    connect(&store, &FriendReminderStore::recordsChanged, this, &FriendReminderRecordsModal::refresh);
    // The task store is optional. When present, its changes matter because a row shows whether its
    // record is already in Today.
    if (services_.task.taskStore) {
        connect(services_.task.taskStore, &TaskStore::tasksChanged, this,
                &FriendReminderRecordsModal::refresh);
    }
    ui::applyLanguage(this, [this](const AppCopy&) { refresh(); });
}

FriendReminderRecordsModal::~FriendReminderRecordsModal() = default;

QWidget* FriendReminderRecordsModal::firstControl() const
{
    return picker_;
}

void FriendReminderRecordsModal::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them means that only a show made by the program fetches again.
    if (!event->spontaneous()) {
        refreshRecords();
    }
}

void FriendReminderRecordsModal::refreshRecords()
{
    // Returns at once without waiting for the answer. The view is not updated here but through
    // recordsChanged.
    startDetached(refreshLatest(store_), "friend_records_refresh_task_failed");
}

QList<FriendReminderRecord> FriendReminderRecordsModal::shownRecords() const
{
    // With no filter bound the result is empty, whatever the store holds.
    if (!store_ || !binding_.filter) {
        return {};
    }
    return friendReminderRecordFilterRecords(binding_.filter(), store_->records());
}

QString FriendReminderRecordsModal::emptyText() const
{
    return emptyLine_->text();
}

void FriendReminderRecordsModal::refresh()
{
    if (!store_) {
        return;
    }
    const AppCopy copy = ui::LanguageSource::shared().copy();
    const FriendReminderRecordFilter filter =
        binding_.filter ? binding_.filter() : FriendReminderRecordFilter::all;
    // Taken before filtering, so a filter that matches nothing does not change the height of the
    // sheet.
    const bool hasRecords = !store_->records().isEmpty();
    picker_->setInputs(filter, store_->records());
    // Must come before the badge, the visibility and reload() below, which all read shown_; the
    // row factory reads it too.
    shown_ = shownRecords();
    shell_->setFields(shellFields(copy, shown_.size(), hasRecords));
    const int listHeight = hasRecords ? 288 : 188;
    // List and empty line get the same height, so swapping one for the other leaves the layout in
    // place.
    list_->setFixedHeight(listHeight);
    empty_->setFixedHeight(listHeight);
    emptyLine_->setText(
        [filter](const AppCopy& language) { return friendReminderRecordFilterEmptyText(filter, language); });
    list_->setVisible(!shown_.isEmpty());
    empty_->setVisible(shown_.isEmpty());
    Clock& clock = services_.task.clock ? *services_.task.clock : SystemClock::shared();
    // Read once, so that all rows are compared against the same moment.
    const QDateTime now = clock.now();
    // Answers whether the row at this index still shows the record now at this index. A widget of
    // another type fails the cast and counts as not matching.
    list_->reload(static_cast<int>(shown_.size()), [&](QWidget* row, int index) {
        auto* recordRow = qobject_cast<FriendReminderRecordRow*>(row);
        const FriendReminderRecord& record = shown_[index];
        const bool added = services_.task.taskStore &&
                           FriendReminderTaskSaver::isAddedToToday(*services_.task.taskStore, record);
        return recordRow && recordRow->shows(record, added, now);
    });
    // Over the scroll bar the header keeps the room the rows lose to it.
    const bool scrolls = shown_.size() * kRowHeight > list_->height();
    // Four rows take 232 of the 288 pixels and leave the header as it is; five take 290, so the
    // scroll bar's width is kept free. The height is already the new one, as setFixedHeight()
    // resizes at once.
    header_->setTrailingInset(scrolls ? list_->verticalScrollBar()->sizeHint().width() : 0);
}

} // namespace vellomark
