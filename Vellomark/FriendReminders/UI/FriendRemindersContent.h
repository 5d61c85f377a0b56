#pragma once

#include "Core/Clock.h"
#include "FriendReminders/Core/FriendContactFilter.h"
#include "FriendReminders/Core/FriendReminderRecordFilter.h"
#include "FriendReminders/Service/FriendReminderModels.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendContactsPanel.h"
#include "FriendReminders/UI/FriendReminderRecordsPanel.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

namespace vellomark {

class FriendContactsPanel;
class FriendInviteCodeCard;
class FriendReminderContactsModal;
class FriendReminderRecordsModal;
class FriendPermissionCard;
class FriendReminderComposerPanel;
class FriendReminderHelpButton;
class FriendReminderInlineMessage;
class FriendReminderTopPill;
class FriendRemindersRefreshLoop;
class FriendRequestCard;
class TaskStore;
namespace ui {
class SheetPresenter;
}

// The full-list modal the page shows as a sheet.
enum class FriendReminderListPresentation { contacts, records };

// The friend-reminders page: header with status pills, help mark and error line, then the
// cards (invite code and add contact, composer and permissions) and the places of the
// contacts and records panels. All friend data is read from the store on each change; the
// page itself keeps the invite code being typed, the recipients, the message and its time.
// While it is on screen it refreshes the store (see FriendRemindersRefreshLoop).
class FriendRemindersContent : public QWidget {
    Q_OBJECT

public:
    static constexpr int kContentWidth = 849;

    FriendRemindersContent(FriendReminderStore& store, TaskStore* taskStore, Clock& clock,
                           QWidget* parent = nullptr, FriendRecordsServices recordServices = {});
    ~FriendRemindersContent() override;

    // The page's state.
    const QString& inviteCodeInput() const { return inviteCodeInput_; }
    void setInviteCodeInput(const QString& code);
    const QSet<QString>& selectedContactIDs() const { return selectedContactIDs_; }
    void setSelectedContactIDs(const QSet<QString>& ids);
    const QString& message() const { return message_; }
    void setMessage(const QString& message);
    const QDateTime& scheduledAt() const { return scheduledAt_; }
    void setScheduledAt(const QDateTime& at);
    FriendContactFilter contactFilter() const { return contactFilter_; }
    void setContactFilter(FriendContactFilter filter);
    FriendReminderRecordFilter recordFilter() const { return recordFilter_; }
    void setRecordFilter(FriendReminderRecordFilter filter);
    // Opens the contacts or records modal as a sheet, or closes it (none). Closing the sheet
    // by any path sets it back to none.
    const std::optional<FriendReminderListPresentation>& listPresentation() const
    {
        return listPresentation_;
    }
    void setListPresentation(std::optional<FriendReminderListPresentation> presentation);

    // Derived on each read.
    QList<FriendConnection> selectedContacts() const;
    bool canSendReminder() const;
    int topRowHeight() const;

    // Keeps the selection within the eligible contacts and selects the first one when it is
    // empty.
    void ensureDefaultSelection();
    // Sends the message to the selected contacts; a success clears the message.
    void sendReminder();
    // Puts the invite code on the clipboard (nothing while there is none).
    void copyInviteCode();

    // The places of the contacts and records panels, each kContentWidth wide.
    QWidget* contactsPanelSlot() const { return contactsSlot_; }
    QWidget* recordsPanelSlot() const { return recordsSlot_; }
    TaskStore* taskStore() const { return taskStore_; }
    FriendReminderStore& store() const { return *store_; }

    // The parts, for tests.
    FriendInviteCodeCard* inviteCodeCard() const { return inviteCard_; }
    FriendRequestCard* requestCard() const { return requestCard_; }
    FriendReminderComposerPanel* composer() const { return composer_; }
    FriendPermissionCard* permissionCard() const { return permissionCard_; }
    FriendReminderTopPill* receivingPill() const { return receivingPill_; }
    FriendReminderTopPill* receivedTodayPill() const { return receivedPill_; }
    FriendReminderHelpButton* helpButton() const { return help_; }
    FriendReminderInlineMessage* errorLine() const { return errorLine_; }
    FriendRemindersRefreshLoop* refreshLoop() const { return loop_; }
    FriendContactsPanel* contactsPanel() const { return contactsPanel_; }
    FriendReminderRecordsPanel* recordsPanel() const { return recordsPanel_; }
    // The open modal, if any.
    FriendReminderContactsModal* contactsModal() const;
    FriendReminderRecordsModal* recordsModal() const;
    ui::SheetPresenter* listSheet() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void contactsChanged();
    void refreshContactLists();
    void refreshRecordLists();
    FriendContactsBinding contactsBinding();
    FriendRecordsBinding recordsBinding();

    QPointer<FriendReminderStore> store_;
    TaskStore* taskStore_;
    Clock& clock_;

    QString inviteCodeInput_;
    QSet<QString> selectedContactIDs_;
    QString message_;
    QDateTime scheduledAt_;
    QStringList lastContactIDs_;
    FriendContactFilter contactFilter_ = FriendContactFilter::all;
    FriendReminderRecordFilter recordFilter_ = FriendReminderRecordFilter::all;
    std::optional<FriendReminderListPresentation> listPresentation_;
    FriendRecordsServices recordServices_;

    FriendRemindersRefreshLoop* loop_ = nullptr;
    FriendReminderTopPill* receivingPill_ = nullptr;
    FriendReminderTopPill* receivedPill_ = nullptr;
    FriendReminderHelpButton* help_ = nullptr;
    FriendReminderInlineMessage* errorLine_ = nullptr;
    QWidget* topRow_ = nullptr;
    FriendInviteCodeCard* inviteCard_ = nullptr;
    FriendRequestCard* requestCard_ = nullptr;
    FriendReminderComposerPanel* composer_ = nullptr;
    FriendPermissionCard* permissionCard_ = nullptr;
    QWidget* contactsSlot_ = nullptr;
    QWidget* recordsSlot_ = nullptr;
    FriendContactsPanel* contactsPanel_ = nullptr;
    FriendReminderRecordsPanel* recordsPanel_ = nullptr;
    QPointer<ui::SheetPresenter> listSheet_;
};

} // namespace vellomark
