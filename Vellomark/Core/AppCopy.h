#pragma once

#include "Core/AgentHookProblem.h"
#include "Core/AppLanguage.h"
#include "Core/DataFolderProblem.h"
#include "Core/LocalStoreSavingProblem.h"
#include "Core/ReminderSkipReason.h"
#include "Platform/SettingsFileProblem.h"

#include <QDateTime>
#include <QString>

namespace vellomark {

// The text catalogue for one interface language. Build one from the current language
// each time a text is produced, so a change of the setting shows at the next use.
// Components write their texts inline as English / Simplified Chinese pairs:
//     copy.pick("Capture", "截图")
// Texts with values inside are members below.
struct AppCopy {
    AppLanguage language = AppLanguage::English;

    // The Chinese text when the language is Chinese, the English text otherwise.
    // Both are UTF-8.
    QString pick(const char* english, const char* chinese) const
    {
        return QString::fromUtf8(language == AppLanguage::Chinese ? chinese : english);
    }
    bool isChinese() const { return language == AppLanguage::Chinese; }

    // Texts with values inside. Numbers are plain decimal digits without grouping; text
    // arguments are inserted unchanged.
    QString shortcutAlreadyInUse(const QString& shortcut) const;
    QString openDoneSummary(int open, int done) const;
    QString copiedTasks(int count) const;
    QString calendarImported(int count) const;
    QString aiExtractionTextTooLong(int max) const;
    QString sortedBy(const QString& name) const;
    QString snoozedTask(const QString& title) const;
    QString taskListTitle(const QString& tab) const;
    // The time of `date` as "HH:mm" (24-hour) in the local time zone.
    QString lastFetchAt(const QDateTime& date) const;
    QString demoFlightSkipped(ReminderSkipReason reason) const;
    // The window's notice while the local database is not saving; empty for None. `file` is
    // the database file, named where the user has to act on it.
    QString localStoreSavingProblem(LocalStoreSavingProblem problem, const QString& file = QString()) const;
    // Why the agents' hooks could not be installed or removed, naming the file; also shown in
    // an agent's row for what stops its installation.
    QString agentHookProblem(const AgentHookProblem& problem) const;
    // Why the application cannot start with its data folder, naming the folder and the cause.
    QString dataFolderProblem(const DataFolderProblem& problem) const;
    // The window's notice while the settings file's place holds no plain file, naming it.
    QString settingsFileNotAPlainFile(const QString& file) const;
    // The window's notice while settings are not kept beyond this run, naming the settings
    // file and why; empty for None.
    QString settingsNotKept(const SettingsFileProblem& problem, const QString& file) const;
    // The sentence that says why the system refused a write.
    QString writeRefusal(DataFolderProblem::Cause cause) const;
    // Why the application cannot start: its instance lock's place holds no plain file.
    QString instanceLockNotAPlainFile(const QString& file) const;
};

} // namespace vellomark
