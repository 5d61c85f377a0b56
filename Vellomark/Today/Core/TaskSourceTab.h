#pragma once

#include "Core/AppCopy.h"
#include "Core/TodoTask.h"

#include <QString>

#include <array>
#include <optional>

namespace vellomark {

// The source tabs of the Today list, in the order the tab bar shows them. Each tab but All
// shows the tasks of one source. Stored and compared by the case name ("all", "manual",
// "localCalendar", "friendReminder", "agent").
enum class TaskSourceTab { All, Manual, LocalCalendar, FriendReminder, Agent };
inline constexpr std::array<TaskSourceTab, 5> kAllTaskSourceTabs{
    TaskSourceTab::All, TaskSourceTab::Manual, TaskSourceTab::LocalCalendar, TaskSourceTab::FriendReminder,
    TaskSourceTab::Agent};

QString toRaw(TaskSourceTab tab);
// Exact, case-sensitive match of a case name; any other text gives nothing.
std::optional<TaskSourceTab> taskSourceTabFromRaw(const QString& raw);

// The tab's title in the interface language; the Agent tab reads "Agent" in both.
QString title(TaskSourceTab tab, const AppCopy& copy);
// The title as a screen reader says it: the title, but in Chinese the Agent tab, whose title
// stays "Agent", is "智能体".
QString spokenTitle(TaskSourceTab tab, const AppCopy& copy);
// The source the tab shows, or nothing for the All tab.
std::optional<TodoTaskSource> sourceFilter(TaskSourceTab tab);

} // namespace vellomark
