/*
 * Declares a row widget that takes one request and a callback for each answer, and exposes both
 * buttons through accessors.
 */
#pragma once

#include "FriendReminders/Service/FriendReminderModels.h"

#include <QWidget>

#include <functional>

namespace vellomark {

// A forward declaration is enough while this header only stores and returns pointers to the
// button.
class FriendReminderButton;

// One incoming pairing request with Accept and Reject.
class FriendRequestRow : public QWidget {
    Q_OBJECT

public:
    FriendRequestRow(const FriendConnection& request, std::function<void()> onAccept,
                     std::function<void()> onReject, QWidget* parent = nullptr);

    FriendReminderButton* acceptButton() const { return accept_; }
    FriendReminderButton* rejectButton() const { return reject_; }

private:
    FriendReminderButton* accept_ = nullptr;
    FriendReminderButton* reject_ = nullptr;
};

} // namespace vellomark
