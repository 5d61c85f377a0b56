#pragma once

#include "FriendReminders/Core/FriendReminderTaskSaver.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace vellomark {

class FriendReminderStore;
class TaskEditorSheet;
namespace ui {
class SheetPresenter;
}

// Turns a received reminder into a Today task through the Today page's task editor: open()
// chooses the record and shows the editor, filled from the reminder's draft, as a sheet over
// the host; its save goes through FriendReminderTaskSaver, and the outcome is announced in
// saved(). The choice is cleared whenever the sheet goes, by any path. Each records list owns
// one, so the panel's and the modal's choices are separate.
class FriendReminderTaskEditorSheet : public QObject {
    Q_OBJECT

public:
    FriendReminderTaskEditorSheet(FriendReminderStore& store, FriendReminderTaskServices services,
                                  QObject* parent = nullptr);
    ~FriendReminderTaskEditorSheet() override;

    void open(QWidget* host, const FriendReminderRecord& record);
    void close();

    // The record the editor is open for.
    const std::optional<FriendReminderRecord>& taskRecord() const { return taskRecord_; }
    ui::SheetPresenter* sheet() const;
    TaskEditorSheet* editor() const;
    const FriendReminderTaskServices& services() const { return services_; }

signals:
    void taskRecordChanged();
    void saved(FriendReminderTaskSaver::Result result);

private:
    QPointer<FriendReminderStore> store_;
    FriendReminderTaskServices services_;
    std::optional<FriendReminderRecord> taskRecord_;
    QPointer<ui::SheetPresenter> sheet_;
};

} // namespace vellomark
