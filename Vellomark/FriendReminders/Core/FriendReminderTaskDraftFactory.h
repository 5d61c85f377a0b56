#pragma once

#include "Core/AppCopy.h"
#include "Core/TodoTask.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <QDateTime>

namespace vellomark {

// The draft a received reminder opens the task editor with: the trimmed message as title
// (a fixed title when empty), cut to 80 characters, and a detail naming the sender and
// quoting the message, cut to 200 characters; Medium, no due time, source FRIEND_REMINDER.
// Characters are grapheme clusters; nothing is added where a text is cut.
struct FriendReminderTaskDraftFactory {
    static constexpr qsizetype kTitleMaximum = 80;
    static constexpr qsizetype kDetailMaximum = 200;

    static TodoTask makeTask(const FriendReminderRecord& record, const AppCopy& copy, const QDateTime& now);
};

} // namespace vellomark
