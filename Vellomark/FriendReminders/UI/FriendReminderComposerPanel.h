#pragma once

#include "Core/Clock.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QDateEdit;
class QLineEdit;
class QMenu;
class QTimeEdit;
class QToolButton;

namespace vellomark {

namespace ui {
class TextLabel;
}
class FriendReminderButton;

// The card that sends a timed reminder: recipients as chips with an add menu, the message
// with its counter, the delivery date and time with three quick times, and the send button
// with today's quota. It keeps nothing of its own: the page hands in its state and takes
// every change back through the callbacks.
class FriendReminderComposerPanel : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        QSet<QString> selectedContactIDs;
        QList<FriendConnection> selectedContacts;
        QList<FriendConnection> eligibleContacts;
        QString message;
        QDateTime scheduledAt;
        bool canSend = false;
        bool isSendingReminder = false;
        std::optional<FriendReminderProfile> profile;
    };
    struct Callbacks {
        std::function<void(const QSet<QString>&)> setSelectedContactIDs;
        std::function<void(const QString&)> setMessage;
        std::function<void(const QDateTime&)> setScheduledAt;
        std::function<void()> onSend;
    };
    // A line of the add menu: a contact to add, or a text that cannot be chosen.
    struct MenuItem {
        QString title;
        std::optional<QString> connectionID;
    };

    FriendReminderComposerPanel(Clock& clock, Callbacks callbacks, QWidget* parent = nullptr);

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return inputs_; }
    QList<MenuItem> addMenuItems() const;

    // The parts, for tests.
    QStringList chipNames() const;
    QList<QWidget*> chips() const;
    QLineEdit* messageField() const { return message_; }
    QString counterText() const;
    QColor counterColor() const;
    FriendReminderButton* sendButton() const { return send_; }
    QList<FriendReminderButton*> quickTimeButtons() const { return quickTimes_; }
    QDateEdit* datePicker() const { return date_; }
    QTimeEdit* timePicker() const { return time_; }
    QToolButton* addButton() const { return add_; }

private:
    void refresh();
    void rebuildChips();
    void fillAddMenu();
    void pickScheduledAt(const QDateTime& local);

    Clock& clock_;
    Callbacks callbacks_;
    Inputs inputs_;
    QStringList chipIDs_;
    // The time the date and time fields show (in UTC).
    QDateTime shownScheduledAt_;

    QWidget* chipRow_ = nullptr;
    QToolButton* add_ = nullptr;
    QMenu* addMenu_ = nullptr;
    QLineEdit* message_ = nullptr;
    ui::TextLabel* counter_ = nullptr;
    QDateEdit* date_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QList<FriendReminderButton*> quickTimes_;
    FriendReminderButton* send_ = nullptr;
};

} // namespace vellomark
