/*
 * Decides whether reminder flights should wait, by asking two platform sources and matching the
 * front application against a fixed table. shouldPauseReminders() keeps no result between calls,
 * and isMeetingApplication() can be used without an object because the table is static.
 */
#include "FlightReminders/Core/ConservativeReminderContext.h"

#include <algorithm>

namespace vellomark {

// Either source may be null; an Unknown source then takes its place, so shouldPauseReminders() can
// call both without a check.
ConservativeReminderContext::ConservativeReminderContext(
    std::shared_ptr<const FrontmostApplicationSource> frontmostApplication,
    std::shared_ptr<const DisplayMirroringSource> displayMirroring)
    : frontmostApplication_(frontmostApplication ? std::move(frontmostApplication)
                                                 : std::make_shared<UnknownFrontmostApplicationSource>()),
      displayMirroring_(displayMirroring ? std::move(displayMirroring)
                                         : std::make_shared<UnknownDisplayMirroringSource>())
{
}

const std::vector<ConservativeReminderContext::MeetingApplicationIdentity>&
ConservativeReminderContext::meetingApplications()
{
    using Field = MeetingApplicationIdentity::Field;
    // Built at the first call and then shared, so the returned reference stays valid until the
    // program ends. Each row tests one field; an application known by several names needs several
    // rows.
    static const std::vector<MeetingApplicationIdentity> kIdentities{
        {QStringLiteral("Zoom"), Field::WindowClass, QStringLiteral("zoom")},
        {QStringLiteral("Zoom"), Field::Executable, QStringLiteral("zoom")},
        {QStringLiteral("Microsoft Teams"), Field::WindowClass, QStringLiteral("Microsoft Teams - Preview")},
        {QStringLiteral("Microsoft Teams"), Field::Executable, QStringLiteral("teams")},
        {QStringLiteral("Microsoft Teams"), Field::WindowClass, QStringLiteral("teams-for-linux")},
        {QStringLiteral("Microsoft Teams"), Field::Executable, QStringLiteral("teams-for-linux")},
        {QStringLiteral("Webex"), Field::WindowClass, QStringLiteral("CiscoCollabHost")},
        {QStringLiteral("Webex"), Field::Executable, QStringLiteral("CiscoCollabHost")},
    };
    return kIdentities;
}

bool ConservativeReminderContext::isMeetingApplication(const FrontmostApplication& application)
{
    const auto& identities = meetingApplications();
    // One matching row is enough. A window class "zoom" matches the first row, whereas "Zoom"
    // matches no window class row.
    return std::any_of(identities.begin(), identities.end(), [&](const MeetingApplicationIdentity& identity) {
        switch (identity.field) {
        case MeetingApplicationIdentity::Field::WindowClass:
            return application.wmClassName == identity.value;
        case MeetingApplicationIdentity::Field::Executable:
            return application.executableName == identity.value;
        }
        return false;
    });
}

bool ConservativeReminderContext::shouldPauseReminders() const
{
    // Mirroring settles the answer alone, so the frontmost application is not asked for in that
    // case.
    if (displayMirroring_->mainDisplayMirroring() == DisplayMirroringState::Mirrored) {
        return true;
    }
    const FrontmostApplicationReading reading = frontmostApplication_->frontmostApplication();
    // A reading in another state does not count, whatever its application field holds.
    return reading.state == FrontmostApplicationReading::State::Application &&
           isMeetingApplication(reading.application);
}

} // namespace vellomark
