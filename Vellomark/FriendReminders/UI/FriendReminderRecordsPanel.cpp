/*
 * Shows the first few friend reminder records with a direction filter and a link to the full list,
 * and supplies the row actions and save messages that the modal uses as well. Store, task and
 * language changes all lead to refresh(), which filters the store's records, keeps the rows that
 * still match and builds the others. The rows live only in the layout rows_, and rows() reads them
 * back from there. A row's buttons start detached tasks on the store or open the task editor,
 * whose saved signal sets the notice.
 */
#include "FriendReminders/UI/FriendReminderRecordsPanel.h"

#include "Core/DetachedTask.h"
#include "Core/TaskStore.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendListParts.h"
#include "FriendReminders/UI/FriendPageWidgets.h"
#include "FriendReminders/UI/FriendReminderEmptyLine.h"
#include "FriendReminders/UI/FriendReminderInlineMessage.h"
#include "FriendReminders/UI/FriendReminderRecordFilterPicker.h"
#include "FriendReminders/UI/FriendReminderRecordsHeader.h"
#include "FriendReminders/UI/FriendReminderTaskEditorSheet.h"
#include "UI/Fonts.h"
#include "UI/KeptRows.h"
#include "UI/LanguageSource.h"
#include "UI/RootTheme.h"
#include "UI/TabOrder.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vellomark {

// Builds the closures for one row. Each owns copies of the guarded store pointer and the record,
// so it depends neither on the caller's list nor on the store outliving the row. onAddTask comes
// from outside because the panel and the modal each open their own editor.
FriendReminderRecordRow::Actions friendRecordRowActions(QPointer<FriendReminderStore> store,
                                                        const FriendRecordsServices& services,
                                                        const FriendReminderRecord& record,
                                                        std::function<void()> onAddTask)
{
    // The tasks run to their end on their own; the views do not wait for them.
    const auto start = [](QCoro::Task<void> task) {
        startDetached(std::move(task), "friend_record_task_failed");
    };
    // Copied out because `services` is a reference that may be gone when the button is clicked.
    // Only accepting uses it.
    const FriendDeliveryFlightRequest flight = services.scheduleFriendReminderFlight;
    FriendReminderRecordRow::Actions actions;
    actions.onAccept = [store, record, flight, start] {
        start(FriendReminderRecordActions::accept(store, record, flight));
    };
    actions.onReject = [store, record, start] { start(FriendReminderRecordActions::reject(store, record)); };
    actions.onWithdraw = [store, record, start] {
        start(FriendReminderRecordActions::withdraw(store, record));
    };
    actions.onAddTask = std::move(onAddTask);
    return actions;
}

// Gives the message for a save that added nothing, and an empty string for `added`; callers hide
// the notice in that case instead of showing an empty line.
QString friendReminderTaskSaveNotice(FriendReminderTaskSaver::Result result, const AppCopy& copy)
{
    // There is no default branch, so compilers that check enum switches can point out a result
    // added later. Such a value would reach the empty return.
    switch (result) {
    case FriendReminderTaskSaver::Result::added:
        break;
    case FriendReminderTaskSaver::Result::alreadyAdded:
        return copy.pick("This reminder is already in Today; nothing was added.",
                         "这条提醒已在今日任务中，未重复添加。");
    case FriendReminderTaskSaver::Result::noIdentifier:
        return copy.pick("This reminder has no identifier and cannot be added to Today.",
                         "这条提醒缺少标识，无法加入今日任务。");
    }
    return {};
}

// Builds the widgets first and connects the signals after them, because refresh() uses the picker,
// empty line, rows and link without testing them for null.
FriendReminderRecordsPanel::FriendReminderRecordsPanel(FriendReminderStore& store,
                                                       FriendRecordsServices services,
                                                       FriendRecordsBinding binding,
                                                       std::function<void()> onViewAll, QWidget* parent)
    : QWidget(parent), store_(&store), services_(std::move(services)), binding_(std::move(binding))
{
    setObjectName(QStringLiteral("friendRecordsPanel"));
    editor_ = new FriendReminderTaskEditorSheet(store, services_.task, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(16);
    auto* title =
        new ui::TextLabel(ui::systemFont(16, ui::FontWeight::bold), RootTheme::primaryText(), 1, this);
    title->setText([](const AppCopy& copy) {
        return copy.pick("Reminder Records (latest 10)", "提醒记录（最近 10 条）");
    });
    titleRow->addWidget(title, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    titleRow->addSpacing(10);
    // Only passes the choice to the binding; the rows follow when refresh() next reads the filter.
    picker_ = new FriendReminderRecordFilterPicker(
        [this](FriendReminderRecordFilter filter) {
            if (binding_.setFilter) {
                binding_.setFilter(filter);
            }
        },
        this);
    titleRow->addWidget(picker_, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);

    notice_ =
        new FriendReminderInlineMessage(QStringLiteral("exclamationmark.circle"), RootTheme::warning(), this);
    // Hidden until a save ends without adding a task.
    notice_->hide();
    column->addWidget(notice_);

    auto* table = new QVBoxLayout;
    table->setSpacing(0);
    table->addWidget(new FriendReminderRecordsHeader(this));
    emptyLine_ = new FriendReminderEmptyLine(ui::TextProvider{}, this);
    // A fixed height keeps the empty table from collapsing to the height of one text line.
    emptyLine_->setFixedHeight(86);
    empty_ = emptyLine_;
    table->addWidget(empty_);
    // Holds nothing but record rows; refresh() fills it and rows() reads it.
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    table->addLayout(rows_);
    column->addLayout(table);

    link_ = new FriendViewAllLink(this);
    // The callback moves into the connection, which is its only owner, and may be empty.
    connect(link_, &QAbstractButton::clicked, this, [onViewAll = std::move(onViewAll)] {
        if (onViewAll) {
            onViewAll();
        }
    });
    column->addWidget(link_);
    column->addStretch(1);

    // The notice shows for every result but `added`. The text is set first, so it never appears
    // with the message of an earlier save.
    connect(editor_, &FriendReminderTaskEditorSheet::saved, this,
            [this](FriendReminderTaskSaver::Result result) {
                notice_->setText(friendReminderTaskSaveNotice(result, ui::LanguageSource::shared().copy()));
                notice_->setVisible(result != FriendReminderTaskSaver::Result::added);
            });
    connect(&store, &FriendReminderStore::recordsChanged, this, &FriendReminderRecordsPanel::refresh);
    // Without a task store there is nothing to follow, and no row counts as added.
    if (services_.task.taskStore) {
        connect(services_.task.taskStore, &TaskStore::tasksChanged, this,
                &FriendReminderRecordsPanel::refresh);
    }
    ui::applyLanguage(this, [this](const AppCopy&) { refresh(); });
}

QList<FriendReminderRecord> FriendReminderRecordsPanel::shownRecords() const
{
    if (!store_ || !binding_.filter) {
        return {};
    }
    // Filters first and cuts afterwards, so matches further down still fill the rows: with 30
    // records of which 12 match, the cut applies to those 12, not to the first few of the 30.
    // Nothing is sorted here; the head of the list is taken as it comes.
    return friendReminderRecordFilterRecords(binding_.filter(), store_->records()).mid(0, kMaxRows);
}

QList<FriendReminderRecordRow*> FriendReminderRecordsPanel::rows() const
{
    QList<FriendReminderRecordRow*> rows;
    for (int i = 0; i < rows_->count(); ++i) {
        // Layout items without a widget, and widgets of another type, fail the cast and are
        // skipped.
        if (auto* row = qobject_cast<FriendReminderRecordRow*>(rows_->itemAt(i)->widget())) {
            rows << row;
        }
    }
    return rows;
}

QString FriendReminderRecordsPanel::emptyText() const
{
    return emptyLine_->text();
}

// Brings every part in line with the store, the filter, the clock and the language. It can be
// called at any time and does nothing once the store has gone.
void FriendReminderRecordsPanel::refresh()
{
    if (!store_) {
        return;
    }
    const FriendReminderRecordFilter filter =
        binding_.filter ? binding_.filter() : FriendReminderRecordFilter::all;
    // The picker gets all records of the store, not the filtered and shortened list shown below
    // it.
    picker_->setInputs(filter, store_->records());
    emptyLine_->setText(
        [filter](const AppCopy& copy) { return friendReminderRecordFilterEmptyText(filter, copy); });
    // One snapshot serves the visibility, the comparison and the building of rows, so their
    // indexes agree.
    const QList<FriendReminderRecord> records = shownRecords();
    empty_->setVisible(records.isEmpty());
    Clock& clock = services_.task.clock ? *services_.task.clock : SystemClock::shared();
    // One moment for all rows, used both to compare the old ones and to build the new ones.
    const QDateTime now = clock.now();
    // The add closure stays with its row beyond this call, so it holds a guarded pointer to the
    // panel and not the captured locals.
    const QPointer<FriendReminderRecordsPanel> self(this);
    const auto added = [this](const FriendReminderRecord& record) {
        return services_.task.taskStore &&
               FriendReminderTaskSaver::isAddedToToday(*services_.task.taskStore, record);
    };
    // Only the rows whose record (or what it shows at this time) changed are built again.
    ui::keepRows(
        rows_, static_cast<int>(records.size()),
        [&](QWidget* row, int index) {
            auto* recordRow = qobject_cast<FriendReminderRecordRow*>(row);
            return recordRow && recordRow->shows(records[index], added(records[index]), now);
        },
        [&](int index) -> QWidget* {
            const FriendReminderRecord& record = records[index];
            return new FriendReminderRecordRow(record, added(record), now,
                                               friendRecordRowActions(store_, services_, record,
                                                                      [self, record] {
                                                                          if (self) {
                                                                              self->notice_->hide();
                                                                              self->editor_->open(
                                                                                  self->window(), record);
                                                                          }
                                                                      }),
                                               this);
        });
    // Rows built again come last in the window's Tab order: back after the direction filter.
    const QList<FriendReminderRecordRow*> built = rows();
    // Done on every refresh after the rows have settled, with the list in layout order, so that
    // Tab moves through them from top to bottom.
    ui::placeInTabOrder(picker_, {built.cbegin(), built.cend()});
    // This is a finished string, not a text provider, so it has to be set again here when a
    // language change runs refresh().
    link_->setTexts(ui::LanguageSource::shared().copy().pick("View all records", "查看全部记录"));
}

} // namespace vellomark
