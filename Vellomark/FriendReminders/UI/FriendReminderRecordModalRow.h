#pragma once

#include "FriendReminders/UI/FriendReminderRecordRow.h"

namespace vellomark {

// One reminder in the records modal: the panel row's cells at the modal's sizes, the message
// on up to two lines, and a faint accent fill while the pointer is over the row.
class FriendReminderRecordModalRow : public FriendReminderRecordRow {
    Q_OBJECT

public:
    FriendReminderRecordModalRow(const FriendReminderRecord& record, bool isAddedToToday,
                                 const QDateTime& now, Actions actions, QWidget* parent = nullptr);

    bool isHovering() const { return hovering_; }

protected:
    void paintBackground(QPainter& painter) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovering_ = false;
};

} // namespace vellomark
