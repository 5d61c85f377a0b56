#pragma once

#include "Core/AppSettings.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"

#include <QObject>

namespace vellomark {

class FlightReminderRequests;

// Every change of a setting that the user makes from a view (the settings panes, the Today
// sort menu): each announces the change first (`willChange`), writes the setting and logs
// one line; the flight settings also reach the flight gate, which mutes the flight on the
// screen when reminders are switched off. Each returns whether the change was saved; a change
// that was not saved stands for this run all the same (and does all of the above).
//
// The one place that tells of a setting that could not be saved, whoever wrote it:
// `changeNotSaved` carries the message in the interface language for the view to show.
// Tests may observe the commands by overriding them. GUI thread only.
class SettingsCommands : public QObject {
    Q_OBJECT

public:
    SettingsCommands(LocalSettingsStore& settingsStore, FlightReminderRequests& flights, PrivacyLogger logger,
                     QObject* parent = nullptr);

    virtual bool updateStatusIslandMode(StatusIslandMode mode);
    virtual bool updateDefaultTodaySortMode(DefaultTodaySortMode mode);
    virtual bool updateLanguage(AppLanguage language);

    virtual bool updateFlightRemindersEnabled(bool enabled);
    virtual bool updateFlightReminderFrequency(FlightReminderFrequency frequency);
    virtual bool updateFlightReminderLeadTime(FlightReminderLeadTime leadTime);
    virtual bool updateFlightReminderSoundEnabled(bool enabled);
    virtual bool updateFlightReminderAtDeadlineEnabled(bool enabled);
    virtual bool updateConservativeFlightSilenceEnabled(bool enabled);

    // For a change that goes through another owner (the capture hot key).
    void announceChange() { emit willChange(); }

signals:
    // Sent before a setting changes what views show.
    void willChange();
    // A change could not be saved (it stands until the quit); `message` says so.
    void changeNotSaved(const QString& message);

private:
    void logSwitch(const char* event, bool enabled) const;
    void reportNotSaved();

    LocalSettingsStore& settingsStore_;
    FlightReminderRequests& flights_;
    PrivacyLogger logger_;
};

} // namespace vellomark
