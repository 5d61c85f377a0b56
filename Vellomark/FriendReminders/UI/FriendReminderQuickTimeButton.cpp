/*
 * Gives the secondary button style a full-width label and runs the given action on each click;
 * with an empty action the button can be pressed but does nothing.
 */
#include "FriendReminders/UI/FriendReminderQuickTimeButton.h"

namespace vellomark {

FriendReminderQuickTimeButton::FriendReminderQuickTimeButton(ui::TextProvider title,
                                                             std::function<void()> action, QWidget* parent)
    : FriendReminderButton(FriendReminderButtonStyle::secondary(), std::move(title), parent)
{
    setFillsWidth(true);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

} // namespace vellomark
