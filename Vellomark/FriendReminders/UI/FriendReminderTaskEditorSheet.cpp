/*
 * Shows the Today task editor for one received reminder and saves what the user confirms. The
 * sheet pointer and the chosen record are set together in open() and cleared together when the
 * sheet reports that it was dismissed. close() therefore only asks the sheet to go and leaves the
 * clearing to that handler.
 */
#include "FriendReminders/UI/FriendReminderTaskEditorSheet.h"

#include "FriendReminders/Core/FriendReminderTaskDraftFactory.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "Today/TaskEditorSheet.h"
#include "UI/LanguageSource.h"
#include "UI/SheetPresenter.h"

namespace vellomark {

FriendReminderTaskEditorSheet::FriendReminderTaskEditorSheet(FriendReminderStore& store,
                                                             FriendReminderTaskServices services,
                                                             QObject* parent)
    : QObject(parent), store_(&store), services_(std::move(services))
{
}

FriendReminderTaskEditorSheet::~FriendReminderTaskEditorSheet()
{
    // The list that owned the choice is going: the editor goes with it, telling nobody.
    if (sheet_) {
        // Disconnected first, so that the dismissed handler does not run and emit
        // taskRecordChanged() from an object that is being destroyed.
        disconnect(sheet_, nullptr, this, nullptr);
        sheet_->dismiss();
    }
}

ui::SheetPresenter* FriendReminderTaskEditorSheet::sheet() const
{
    return sheet_;
}

TaskEditorSheet* FriendReminderTaskEditorSheet::editor() const
{
    return sheet_ ? qobject_cast<TaskEditorSheet*>(sheet_->card()) : nullptr;
}

void FriendReminderTaskEditorSheet::open(QWidget* host, const FriendReminderRecord& record)
{
    // One editor at a time: a call while a sheet is up is ignored, and the first record stays
    // chosen.
    if (!host || sheet_) {
        return;
    }
    Clock& clock = services_.clock ? *services_.clock : SystemClock::shared();
    ui::LanguageSource& language = ui::LanguageSource::shared();
    const TodoTask draft = FriendReminderTaskDraftFactory::makeTask(record, language.copy(), clock.now());
    const QPointer<FriendReminderTaskEditorSheet> self(this);
    taskRecord_ = record;
    sheet_ = TaskEditorSheet::present(
        host, TaskEditorSheet::Mode::create, draft,
        [self, record](const EditedTask& edited) {
            // The editor may outlive the list that opened it; then nothing is saved.
            if (!self) {
                return;
            }
            const FriendReminderTaskSaver::Result result =
                FriendReminderTaskSaver::save(record, edited, self->services_, self->store_);
            // Tested again, since this object may be destroyed while the save runs, and the signal
            // must not be emitted through a null pointer.
            if (self) {
                emit self->saved(result);
            }
        },
        clock, language);
    connect(sheet_, &ui::SheetPresenter::dismissed, this, [this] {
        sheet_ = nullptr;
        taskRecord_.reset();
        emit taskRecordChanged();
    });
    emit taskRecordChanged();
}

void FriendReminderTaskEditorSheet::close()
{
    if (sheet_) {
        sheet_->dismiss();
    }
}

} // namespace vellomark
