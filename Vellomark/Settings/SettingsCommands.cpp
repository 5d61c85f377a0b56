/*
 * Carries out the setting changes that views ask for. Each update command emits willChange first
 * and then passes the new value on, either to the settings store followed by a log line, or to the
 * flight requests object. With a direct connection, a slot on willChange therefore still reads the
 * old setting. The signal is sent without comparing values, so setting the same value again
 * announces it too.
 */
#include "Settings/SettingsCommands.h"

#include "FlightReminders/FlightReminderRequests.h"

namespace vellomark {

// The store and the flight requests are held by reference and must outlive this object; the logger
// is owned.
SettingsCommands::SettingsCommands(LocalSettingsStore& settingsStore, FlightReminderRequests& flights,
                                   PrivacyLogger logger, QObject* parent)
    : QObject(parent), settingsStore_(settingsStore), flights_(flights), logger_(std::move(logger))
{
}

void SettingsCommands::updateStatusIslandMode(StatusIslandMode mode)
{
    emit willChange();
    settingsStore_.updateStatusIslandMode(mode);
    // The mode is logged as its raw text, which comes from a fixed enumeration and holds nothing
    // the user typed.
    logger_.info(QStringLiteral("status_island_mode_updated"),
                 {{QStringLiteral("mode"), PrivacyLogValue::publicText(toRaw(mode))}});
}

void SettingsCommands::updateDefaultTodaySortMode(DefaultTodaySortMode mode)
{
    emit willChange();
    settingsStore_.updateDefaultTodaySortMode(mode);
    logger_.info(QStringLiteral("today_default_sort_updated"),
                 {{QStringLiteral("mode"), PrivacyLogValue::publicText(toRaw(mode))}});
}

void SettingsCommands::updateLanguage(AppLanguage language)
{
    emit willChange();
    settingsStore_.updateLanguage(language);
    logger_.info(QStringLiteral("language_updated"),
                 {{QStringLiteral("language"), PrivacyLogValue::publicText(toRaw(language))}});
}

// This command and the next two hand the value to flights_ instead of writing to settingsStore_,
// and log nothing themselves.
void SettingsCommands::updateFlightRemindersEnabled(bool enabled)
{
    emit willChange();
    flights_.updateFlightRemindersEnabled(enabled);
}

void SettingsCommands::updateFlightReminderFrequency(FlightReminderFrequency frequency)
{
    emit willChange();
    flights_.updateFlightReminderFrequency(frequency);
}

void SettingsCommands::updateFlightReminderLeadTime(FlightReminderLeadTime leadTime)
{
    emit willChange();
    flights_.updateFlightReminderLeadTime(leadTime);
}

// From here on the flight switches go straight to the store and are logged here, without passing
// through flights_.
void SettingsCommands::updateFlightReminderSoundEnabled(bool enabled)
{
    emit willChange();
    settingsStore_.updateFlightReminderSoundEnabled(enabled);
    logSwitch("flight_reminder_sound_updated", enabled);
}

void SettingsCommands::updateFlightReminderAtDeadlineEnabled(bool enabled)
{
    emit willChange();
    settingsStore_.updateFlightReminderAtDeadlineEnabled(enabled);
    logSwitch("flight_reminder_deadline_updated", enabled);
}

void SettingsCommands::updateConservativeFlightSilenceEnabled(bool enabled)
{
    emit willChange();
    settingsStore_.updateConservativeFlightSilenceEnabled(enabled);
    logSwitch("flight_reminder_conservative_silence_updated", enabled);
}

void SettingsCommands::logSwitch(const char* event, bool enabled) const
{
    logger_.info(QString::fromLatin1(event),
                 {{QStringLiteral("enabled"), PrivacyLogValue::boolean(enabled)}});
}

} // namespace vellomark
