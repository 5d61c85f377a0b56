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
// screen when reminders are switched off. Tests may observe the commands by overriding them.
// GUI thread only.
class SettingsCommands : public QObject {
    Q_OBJECT

public:
    SettingsCommands(LocalSettingsStore& settingsStore, FlightReminderRequests& flights, PrivacyLogger logger,
                     QObject* parent = nullptr);

    virtual void updateStatusIslandMode(StatusIslandMode mode);
    virtual void updateDefaultTodaySortMode(DefaultTodaySortMode mode);
    virtual void updateLanguage(AppLanguage language);

    virtual void updateFlightRemindersEnabled(bool enabled);
    virtual void updateFlightReminderFrequency(FlightReminderFrequency frequency);
    virtual void updateFlightReminderLeadTime(FlightReminderLeadTime leadTime);
    virtual void updateFlightReminderSoundEnabled(bool enabled);
    virtual void updateFlightReminderAtDeadlineEnabled(bool enabled);
    virtual void updateConservativeFlightSilenceEnabled(bool enabled);

    // For a change that goes through another owner (the capture hot key).
    void announceChange() { emit willChange(); }

signals:
    // Sent before a setting changes what views show.
    void willChange();

private:
    void logSwitch(const char* event, bool enabled) const;

    LocalSettingsStore& settingsStore_;
    FlightReminderRequests& flights_;
    PrivacyLogger logger_;
};

} // namespace vellomark
