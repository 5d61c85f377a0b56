#pragma once

#include "FriendReminders/UI/FriendReminderRecordsPanel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

class FriendReminderEmptyLine;
class FriendReminderInlineMessage;
class FriendReminderRecordFilterPicker;
class FriendReminderStore;
class FriendReminderTaskEditorSheet;
class VellomarkModalShell;
class FriendReminderRecordsModalHeader;
namespace ui {
class LazyRowList;
}

// The full record list, shown as a sheet over the page: the direction picker (sharing the
// panel's filter) and every record of the filter, built lazily in a scroll view, with Refresh
// and Close. When it is shown it asks the store once for the latest 100 records; nothing is
// done with the answer after the modal has gone. The add button opens the task editor on top.
class FriendReminderRecordsModal : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRecordLimit = 100;

    FriendReminderRecordsModal(FriendReminderStore& store, FriendRecordsServices services,
                               FriendRecordsBinding binding, std::function<void()> onClose,
                               QWidget* parent = nullptr);
    ~FriendReminderRecordsModal() override;

    QList<FriendReminderRecord> shownRecords() const;
    void refresh();
    // Asks the store for the latest 100 records (the Refresh button).
    void refreshRecords();

    // Where the keyboard starts in the sheet: the direction filter.
    QWidget* firstControl() const;

    // The parts, for tests.
    VellomarkModalShell* shell() const { return shell_; }
    FriendReminderRecordFilterPicker* picker() const { return picker_; }
    ui::LazyRowList* list() const { return list_; }
    QWidget* emptyArea() const { return empty_; }
    QString emptyText() const;
    QAbstractButton* refreshButton() const { return refresh_; }
    QAbstractButton* closeButton() const { return close_; }
    FriendReminderTaskEditorSheet* taskEditor() const { return editor_; }
    FriendReminderInlineMessage* notice() const { return notice_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<FriendReminderStore> store_;
    FriendRecordsServices services_;
    FriendRecordsBinding binding_;
    std::function<void()> onClose_;
    QList<FriendReminderRecord> shown_;
    VellomarkModalShell* shell_ = nullptr;
    FriendReminderRecordFilterPicker* picker_ = nullptr;
    FriendReminderInlineMessage* notice_ = nullptr;
    ui::LazyRowList* list_ = nullptr;
    FriendReminderRecordsModalHeader* header_ = nullptr;
    QWidget* empty_ = nullptr;
    FriendReminderEmptyLine* emptyLine_ = nullptr;
    QAbstractButton* refresh_ = nullptr;
    QAbstractButton* close_ = nullptr;
    FriendReminderTaskEditorSheet* editor_ = nullptr;
};

} // namespace vellomark
