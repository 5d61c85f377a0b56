#pragma once

#include "FriendReminders/UI/FriendReminderRecordsHeader.h"

namespace vellomark {

// The column titles of the records modal's table, on a tinted rounded band.
class FriendReminderRecordsModalHeader : public FriendReminderRecordsHeader {
    Q_OBJECT

public:
    explicit FriendReminderRecordsModalHeader(QWidget* parent = nullptr);
};

} // namespace vellomark
