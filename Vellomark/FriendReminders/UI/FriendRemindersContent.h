#pragma once

#include "Core/Clock.h"
#include "FriendReminders/Service/FriendReminderModels.h"
#include "FriendReminders/Service/FriendReminderStore.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

namespace vellomark {

class FriendInviteCodeCard;
class FriendPermissionCard;
class FriendReminderComposerPanel;
class FriendReminderHelpButton;
class FriendReminderInlineMessage;
class FriendReminderTopPill;
class FriendRemindersRefreshLoop;
class FriendRequestCard;
class TaskStore;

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
                           QWidget* parent = nullptr);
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

    // The empty places of the contacts and records panels, each kContentWidth wide.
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

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void contactsChanged();

    QPointer<FriendReminderStore> store_;
    TaskStore* taskStore_;
    Clock& clock_;

    QString inviteCodeInput_;
    QSet<QString> selectedContactIDs_;
    QString message_;
    QDateTime scheduledAt_;
    QStringList lastContactIDs_;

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
};

} // namespace vellomark
