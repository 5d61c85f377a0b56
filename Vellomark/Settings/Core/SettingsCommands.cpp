/*
 * Carries out setting changes in a fixed order: announce, write, log, return whether it was saved.
 * Most commands write to the settings store and log here; the three that concern whether, how
 * often and how early flight reminders come are handed to FlightReminderRequests instead. Failed
 * writes come back by a separate path, the store's writeFailed signal, which ends in
 * changeNotSaved.
 */
#include "Settings/Core/SettingsCommands.h"

#include "FlightReminders/Core/FlightReminderRequests.h"

namespace vellomark {

SettingsCommands::SettingsCommands(LocalSettingsStore& settingsStore, FlightReminderRequests& flights,
                                   PrivacyLogger logger, QObject* parent)
    : QObject(parent), settingsStore_(settingsStore), flights_(flights), logger_(std::move(logger))
{
    // Listening to the store, rather than checking each command's result, also catches failed
    // writes that did not start here.
    connect(&settingsStore_, &LocalSettingsStore::writeFailed, this, &SettingsCommands::reportNotSaved);
}

void SettingsCommands::reportNotSaved()
{
    logger_.error(QStringLiteral("settings_change_not_saved"));
    // The language is read when the failure is reported, so the message follows the setting as the
    // store holds it at that moment.
    emit changeNotSaved(LocalSettingsStore::notSavedMessage(settingsStore_.settings().language));
}

bool SettingsCommands::updateStatusIslandMode(StatusIslandMode mode)
{
    // Must come before the write: a directly connected slot runs inside this emit and can still
    // see the old state.
    emit willChange();
    const bool saved = settingsStore_.updateStatusIslandMode(mode);
    // Logged whether or not the write succeeded, as the new mode applies to this run either way; a
    // failure has its own log line.
    logger_.info(QStringLiteral("status_island_mode_updated"),
                 {{QStringLiteral("mode"), PrivacyLogValue::publicText(toRaw(mode))}});
    return saved;
}

bool SettingsCommands::updateDefaultTodaySortMode(DefaultTodaySortMode mode)
{
    emit willChange();
    const bool saved = settingsStore_.updateDefaultTodaySortMode(mode);
    logger_.info(QStringLiteral("today_default_sort_updated"),
                 {{QStringLiteral("mode"), PrivacyLogValue::publicText(toRaw(mode))}});
    return saved;
}

bool SettingsCommands::updateLanguage(AppLanguage language)
{
    emit willChange();
    const bool saved = settingsStore_.updateLanguage(language);
    logger_.info(QStringLiteral("language_updated"),
                 {{QStringLiteral("language"), PrivacyLogValue::publicText(toRaw(language))}});
    return saved;
}

bool SettingsCommands::updateFlightRemindersEnabled(bool enabled)
{
    emit willChange();
    // No log line is written here, unlike in the commands that use the store directly.
    return flights_.updateFlightRemindersEnabled(enabled);
}

bool SettingsCommands::updateFlightReminderFrequency(FlightReminderFrequency frequency)
{
    emit willChange();
    return flights_.updateFlightReminderFrequency(frequency);
}

bool SettingsCommands::updateFlightReminderLeadTime(FlightReminderLeadTime leadTime)
{
    emit willChange();
    return flights_.updateFlightReminderLeadTime(leadTime);
}

bool SettingsCommands::updateFlightReminderSoundEnabled(bool enabled)
{
    emit willChange();
    const bool saved = settingsStore_.updateFlightReminderSoundEnabled(enabled);
    logSwitch("flight_reminder_sound_updated", enabled);
    return saved;
}

bool SettingsCommands::updateFlightReminderAtDeadlineEnabled(bool enabled)
{
    emit willChange();
    const bool saved = settingsStore_.updateFlightReminderAtDeadlineEnabled(enabled);
    logSwitch("flight_reminder_deadline_updated", enabled);
    return saved;
}

bool SettingsCommands::updateConservativeFlightSilenceEnabled(bool enabled)
{
    emit willChange();
    const bool saved = settingsStore_.updateConservativeFlightSilenceEnabled(enabled);
    logSwitch("flight_reminder_conservative_silence_updated", enabled);
    return saved;
}

void SettingsCommands::logSwitch(const char* event, bool enabled) const
{
    // Event names are read as Latin-1, so keep them plain ASCII.
    logger_.info(QString::fromLatin1(event),
                 {{QStringLiteral("enabled"), PrivacyLogValue::boolean(enabled)}});
}

} // namespace vellomark
