#pragma once

#include <QWidget>

namespace vellomark {

class Clock;
class FriendReminderStore;
class FriendRemindersContent;
class TaskStore;

// What the friend-reminders page works with.
struct FriendRemindersServices {
    FriendReminderStore* store = nullptr;
    // Used by the records panel to save a received reminder as a task.
    TaskStore* taskStore = nullptr;
    Clock* clock = nullptr;
};

// The main window's friend-reminders page: the page content over the store it is given.
class FriendRemindersView : public QWidget {
    Q_OBJECT

public:
    explicit FriendRemindersView(FriendRemindersServices services, QWidget* parent = nullptr);

    FriendRemindersContent* content() const { return content_; }

private:
    FriendRemindersContent* content_ = nullptr;
};

} // namespace vellomark
