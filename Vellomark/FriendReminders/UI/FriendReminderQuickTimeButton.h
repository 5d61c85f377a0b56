#pragma once

#include "FriendReminders/UI/FriendReminderButton.h"

namespace vellomark {

// A preset time of the composer: a secondary button whose label spans the width it gets, so
// several side by side share their row.
class FriendReminderQuickTimeButton : public FriendReminderButton {
    Q_OBJECT

public:
    FriendReminderQuickTimeButton(ui::TextProvider title, std::function<void()> action,
                                  QWidget* parent = nullptr);
};

} // namespace vellomark
