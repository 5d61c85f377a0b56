#pragma once

#include "FriendReminders/Service/FriendReminderModels.h"
#include "FriendReminders/Service/FriendReminderStore.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace vellomark {

namespace ui {
class TextLabel;
}
class FriendReminderButton;

// The user's own invite code with its state, copy and reset, and the nickname friends see.
// It shows the values the page hands in and acts only through the callbacks; the one thing
// it keeps is the text of the nickname field, which follows the profile's nickname.
class FriendInviteCodeCard : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onCopy;
        std::function<void()> onReset;
        std::function<void()> onNicknameEdited;
        std::function<QCoro::Task<bool>(QString)> onSaveNickname;
    };

    explicit FriendInviteCodeCard(Callbacks callbacks, QWidget* parent = nullptr);

    void setInputs(const std::optional<FriendReminderProfile>& profile, bool isLoading,
                   FriendNicknameSaveState nicknameSaveState);

    // The parts, for tests.
    QString codeText() const;
    QString statusText() const;
    QLineEdit* nicknameField() const { return nickname_; }
    FriendReminderButton* copyButton() const { return copy_; }
    FriendReminderButton* resetButton() const { return reset_; }
    FriendReminderButton* saveButton() const { return save_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void nicknameChanged(const QString& text);
    void refresh();
    void fitCode();
    QString savedNickname() const;

    Callbacks callbacks_;
    std::optional<FriendReminderProfile> profile_;
    bool isLoading_ = false;
    FriendNicknameSaveState saveState_ = FriendNicknameSaveState::Idle;
    bool fieldFilled_ = false;

    ui::TextLabel* code_ = nullptr;
    QWidget* statusDot_ = nullptr;
    ui::TextLabel* status_ = nullptr;
    FriendReminderButton* copy_ = nullptr;
    FriendReminderButton* reset_ = nullptr;
    QLineEdit* nickname_ = nullptr;
    FriendReminderButton* save_ = nullptr;
};

} // namespace vellomark
