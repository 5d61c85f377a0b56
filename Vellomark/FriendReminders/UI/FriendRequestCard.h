#pragma once

#include "FriendReminders/Service/FriendReminderStore.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QVBoxLayout;

namespace vellomark {

namespace ui {
class TextLabel;
}
class FriendAvatar;
class FriendReminderButton;

// Pairing: the other person's invite code with its check and confirm, the first incoming
// requests with Accept and Reject, and the count of the user's own requests still waiting.
// The field's text belongs to the page (read and written through the two functions); the
// preview and the requests are the store's.
class FriendRequestCard : public QWidget {
    Q_OBJECT

public:
    FriendRequestCard(FriendReminderStore& store, std::function<QString()> inviteCodeInput,
                      std::function<void(const QString&)> setInviteCodeInput, QWidget* parent = nullptr);

    // Reads the store and the page's field text again.
    void refresh();

    // The parts, for tests.
    QLineEdit* codeField() const { return field_; }
    FriendReminderButton* checkButton() const { return check_; }
    FriendReminderButton* confirmButton() const { return confirm_; }
    FriendReminderButton* cancelButton() const { return cancel_; }
    QWidget* previewBlock() const { return preview_; }
    QWidget* nicknameHint() const { return hint_; }
    QList<QWidget*> requestRows() const;
    QString receivedCountText() const;
    QString sentCountText() const;

private:
    void confirm();
    void rebuildRequests();

    QPointer<FriendReminderStore> store_;
    std::function<QString()> inviteCodeInput_;
    std::function<void(const QString&)> setInviteCodeInput_;
    bool confirming_ = false;

    QWidget* hint_ = nullptr;
    QLineEdit* field_ = nullptr;
    FriendReminderButton* check_ = nullptr;
    QWidget* preview_ = nullptr;
    FriendAvatar* previewAvatar_ = nullptr;
    ui::TextLabel* previewName_ = nullptr;
    FriendReminderButton* cancel_ = nullptr;
    FriendReminderButton* confirm_ = nullptr;
    ui::TextLabel* receivedCount_ = nullptr;
    QWidget* requestList_ = nullptr;
    QVBoxLayout* requestLayout_ = nullptr;
    QStringList shownRequestIDs_;
    bool shownEmpty_ = false;
    ui::TextLabel* sentCount_ = nullptr;
};

} // namespace vellomark
