#pragma once

#include "FriendReminders/UI/FriendContactsHeader.h"

namespace vellomark {

// The column titles of the contacts modal's table, on a tinted rounded band.
class FriendContactsModalHeader : public FriendContactsHeader {
    Q_OBJECT

public:
    explicit FriendContactsModalHeader(QWidget* parent = nullptr);
};

} // namespace vellomark
