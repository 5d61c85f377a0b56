#pragma once

#include "Platform/DisplayMirroringSource.h"
#include "Platform/FrontmostApplicationSource.h"

#include <QString>

#include <memory>
#include <vector>

namespace vellomark {

// Whether flights should wait: while the main display is mirrored (a presentation) or a
// meeting application is in front. What cannot be told (no X11) counts as no mirroring
// and no application in front, so flights are then never held back by this rule.
class ConservativeReminderContext {
public:
    // How a meeting application is recognised on Linux; matched character for character.
    struct MeetingApplicationIdentity {
        enum class Field {
            WindowClass, // the class name of the window's WM_CLASS
            Executable,  // the file name of the window's process
        };
        QString application; // for the reader only
        Field field;
        QString value;
    };

    ConservativeReminderContext(std::shared_ptr<const FrontmostApplicationSource> frontmostApplication,
                                std::shared_ptr<const DisplayMirroringSource> displayMirroring);

    // Evaluated afresh on every call: the mirroring first, then the frontmost application.
    bool shouldPauseReminders() const;

    // Zoom, Microsoft Teams (Microsoft's client and teams-for-linux) and Webex; FaceTime
    // has no Linux client.
    static const std::vector<MeetingApplicationIdentity>& meetingApplications();
    static bool isMeetingApplication(const FrontmostApplication& application);

private:
    std::shared_ptr<const FrontmostApplicationSource> frontmostApplication_;
    std::shared_ptr<const DisplayMirroringSource> displayMirroring_;
};

} // namespace vellomark
