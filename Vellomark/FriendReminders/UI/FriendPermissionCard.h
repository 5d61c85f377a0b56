#pragma once

#include "FriendReminders/Core/FriendSettingsUpdateQueue.h"
#include "FriendReminders/Service/FriendReminderModels.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendQuietHoursEditorModal.h"
#include "UI/SheetPresenter.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;

namespace vellomark {

namespace ui {
class TextLabel;
}
class FriendLimitStepper;
class FriendSettingsToggleRow;

// Who may remind the user and when. It shows the store's settings and changes them only
// through the store, one complete copy per change with one value (or the two quiet times)
// different; the changes go out one after the other, each on the newest pending value.
class FriendPermissionCard : public QWidget {
    Q_OBJECT

public:
    explicit FriendPermissionCard(FriendReminderStore& store, QWidget* parent = nullptr);
    ~FriendPermissionCard() override;

    // Reads the store's settings again.
    void refresh();
    bool isEditingQuietHours() const { return editor_ != nullptr; }
    void setEditingQuietHours(bool editing);

    // The parts, for tests.
    FriendSettingsToggleRow* allowReceiveRow() const { return allowReceive_; }
    FriendSettingsToggleRow* requireConfirmationRow() const { return requireConfirmation_; }
    FriendSettingsToggleRow* pairedOnlyRow() const { return pairedOnly_; }
    FriendLimitStepper* limitStepper() const { return stepper_; }
    QAbstractButton* editQuietHoursButton() const { return edit_; }
    QString quietHoursSummaryText() const;
    FriendQuietHoursEditorModal* quietHoursEditor() const { return editor_; }

private:
    void change(const FriendSettingsUpdateQueue::Change& change);

    QPointer<FriendReminderStore> store_;
    std::unique_ptr<FriendSettingsUpdateQueue> updates_;
    FriendSettingsToggleRow* allowReceive_ = nullptr;
    FriendSettingsToggleRow* requireConfirmation_ = nullptr;
    FriendSettingsToggleRow* pairedOnly_ = nullptr;
    FriendLimitStepper* stepper_ = nullptr;
    ui::TextLabel* summary_ = nullptr;
    QAbstractButton* edit_ = nullptr;
    QPointer<FriendQuietHoursEditorModal> editor_;
    QPointer<ui::SheetPresenter> sheet_;
};

} // namespace vellomark
