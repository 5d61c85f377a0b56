/*
 * Keeps the texts and symbol of each section in one table and answers lookups from it. Going from
 * a section to its texts is an index into the table; going from a raw string to a section is a
 * search through it. The sidebar has its own list, because it shows only some of the sections.
 */
#include "MainWindow/Core/MainWindowSection.h"

#include <array>

namespace vellomark {

namespace {

struct SectionInfo {
    MainWindowSection section;
    const char* raw;
    const char* english;
    const char* chinese;
    const char* symbol;
};

// The rows must stay in the order of the enum, since info() uses the enum value as the index:
// history is 2 and reads the third row. Two swapped rows would still compile but show the wrong
// titles.
constexpr std::array<SectionInfo, 6> kSections{{
    {MainWindowSection::today, "today", "Today Todo", "今日待办", "checklist"},
    {MainWindowSection::capture, "capture", "Capture", "捕获", "viewfinder"},
    {MainWindowSection::history, "history", "History", "历史记录", "clock.arrow.circlepath"},
    {MainWindowSection::settings, "settings", "Settings", "设置", "gearshape"},
    {MainWindowSection::friendReminders, "friendReminders", "Friend Reminders", "好友提醒", "paperplane"},
    {MainWindowSection::diagnostics, "diagnostics", "Diagnostics", "诊断", "stethoscope"},
}};

const SectionInfo& info(MainWindowSection section)
{
    // The index is not checked, so the value has to be a declared section.
    return kSections[static_cast<std::size_t>(section)];
}

} // namespace

QString toRaw(MainWindowSection section)
{
    return QString::fromLatin1(info(section).raw);
}

std::optional<MainWindowSection> mainWindowSectionFromRaw(const QString& raw)
{
    for (const SectionInfo& entry : kSections) {
        // The match is exact and case-sensitive: "friendreminders" finds nothing.
        if (raw == QLatin1String(entry.raw)) {
            return entry.section;
        }
    }
    return std::nullopt;
}

QString title(MainWindowSection section, const AppCopy& copy)
{
    return copy.pick(info(section).english, info(section).chinese);
}

QString symbolName(MainWindowSection section)
{
    return QString::fromLatin1(info(section).symbol);
}

const QList<MainWindowSection>& sidebarItems()
{
    // Built on the first call and then shared by reference. A new section stays out of the sidebar
    // until it is added here.
    static const QList<MainWindowSection> items{MainWindowSection::today, MainWindowSection::history,
                                                MainWindowSection::settings,
                                                MainWindowSection::friendReminders};
    return items;
}

} // namespace vellomark
