/*
 * Maps each source tab to its stored name, its visible and spoken titles and the task source it
 * filters by. The tables and switches depend on the enum, so a new tab needs an entry in each of
 * them.
 */
#include "Today/Core/TaskSourceTab.h"

#include "Core/RawEnum.h"

namespace vellomark {

namespace {

// The source of each tab by case index: a TodoTaskSource case index, or 4 for every source.
constexpr std::array<int, 5> kSourceFilterTable{4, 0, 1, 2, 3};

constexpr std::array<RawName<TaskSourceTab>, 5> kTabNames{{
    {TaskSourceTab::All, "all"},
    {TaskSourceTab::Manual, "manual"},
    {TaskSourceTab::LocalCalendar, "localCalendar"},
    {TaskSourceTab::FriendReminder, "friendReminder"},
    {TaskSourceTab::Agent, "agent"},
}};

} // namespace

QString toRaw(TaskSourceTab tab)
{
    return rawNameOf(kTabNames, tab);
}

std::optional<TaskSourceTab> taskSourceTabFromRaw(const QString& raw)
{
    return valueOfRawName(kTabNames, raw);
}

QString title(TaskSourceTab tab, const AppCopy& copy)
{
    switch (tab) {
    case TaskSourceTab::All:
        return copy.pick("All", "全部");
    case TaskSourceTab::Manual:
        return copy.pick("Self-created", "自建");
    case TaskSourceTab::LocalCalendar:
        return copy.pick("Local Calendar", "本机日历");
    case TaskSourceTab::FriendReminder:
        return copy.pick("Friend Reminder", "好友提醒");
    case TaskSourceTab::Agent:
        break;
    }
    return QStringLiteral("Agent");
}

QString spokenTitle(TaskSourceTab tab, const AppCopy& copy)
{
    return tab == TaskSourceTab::Agent ? copy.pick("Agent", "智能体") : title(tab, copy);
}

std::optional<TodoTaskSource> sourceFilter(TaskSourceTab tab)
{
    // The tab's case index selects the entry, so the table must follow the enum's order:
    // LocalCalendar is 2, its entry is 1, and the second source is returned. All yields 4, which
    // means no filter only while kAllTodoTaskSources has no more than four entries; with a fifth,
    // All would show just that source.
    const int entry = kSourceFilterTable[static_cast<std::size_t>(tab)];
    if (entry < 0 || entry >= static_cast<int>(kAllTodoTaskSources.size())) {
        return std::nullopt;
    }
    return kAllTodoTaskSources[static_cast<std::size_t>(entry)];
}

} // namespace vellomark
