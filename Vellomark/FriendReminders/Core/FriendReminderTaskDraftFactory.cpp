/*
 * Builds an unsaved task from a received reminder. The message is trimmed once and feeds both
 * title and detail; when it is empty the title gets a fixed text, while the detail keeps its label
 * with nothing after it.
 */
#include "FriendReminders/Core/FriendReminderTaskDraftFactory.h"

#include "Core/TextMetrics.h"

#include <QUuid>

namespace vellomark {

TodoTask FriendReminderTaskDraftFactory::makeTask(const FriendReminderRecord& record, const AppCopy& copy,
                                                  const QDateTime& now)
{
    const QString message = trimmedText(record.message);
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title =
        graphemePrefix(message.isEmpty() ? copy.pick("Friend reminder", "好友提醒") : message, kTitleMaximum);
    const QString detail = copy.isChinese() ? QStringLiteral("来自 ") + record.displayName +
                                                  QStringLiteral(" 的好友提醒\n原提醒：") + message
                                            : QStringLiteral("Friend reminder from ") + record.displayName +
                                                  QStringLiteral("\nOriginal reminder: ") + message;
    // The limit covers the label and the sender's name too, so a long message loses its end first.
    task.detail = graphemePrefix(detail, kDetailMaximum);
    task.priority = TodoTaskPriority::Medium;
    task.source = TodoTaskSource::FriendReminder;
    // Taken over untrimmed; FriendReminderTaskSaver::save builds its own task and derives the key
    // from the record again.
    task.sourceKey = record.reminderID;
    task.status = TodoTaskStatus::Todo;
    task.createdAt = now;
    task.updatedAt = now;
    return task;
}

} // namespace vellomark
