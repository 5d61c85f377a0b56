#pragma once

#include "Core/AgentRun.h"
#include "Core/AppCopy.h"
#include "Core/TodoTask.h"

#include <QDateTime>
#include <QString>

namespace vellomark {

// The texts of the Today list's pills and summaries, as pure functions of their inputs.
namespace TaskPillTexts {

// "Self-created" / "自建" and so on; CODE_AGENT reads "Agent" in both languages.
QString sourceLabel(TodoTaskSource source, const AppCopy& copy);

// "Completed" / "已完成" and so on.
QString outcomeWord(AgentRunOutcome outcome, const AppCopy& copy);
// How long a running turn has run: whole seconds under a minute ("42s"), whole minutes under
// an hour ("5m"), whole hours from then on ("2h"). A negative time or one that is not a
// finite number counts as 0 ("0s").
QString elapsedText(double seconds);
// The agent pill's text: the provider's name alone for a turn that ended without an
// outcome, "<name> · <outcome>" for one that ended with one, and "<name> · <elapsed>"
// (measured from the start to `now`) for a running turn.
QString agentRunLabel(const AgentRun& run, const QDateTime& now, const AppCopy& copy);

// The due summary's text. Overdue: "Overdue HH:mm" / "已逾期 HH:mm", never the day. Otherwise
// "Today HH:mm" or "Tomorrow HH:mm" when `dueAt` falls on the day of `currentDate` or the next
// one, else "M/d HH:mm". Times and days are those of the local time zone at the moment of
// the call; the words follow the interface language.
QString dueText(const QDateTime& dueAt, TodoTaskDeadlineState state, const AppCopy& copy,
                const QDateTime& currentDate);

} // namespace TaskPillTexts

} // namespace vellomark
