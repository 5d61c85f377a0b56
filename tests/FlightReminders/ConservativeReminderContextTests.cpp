/*
 * Checks when ConservativeReminderContext asks for reminders to pause, driving it with two fake
 * sources: one for the application in front, one for display mirroring. A table pairs readings of
 * both with the expected answer, and a second test changes the reading under a living context to
 * show that the answer is worked out anew. The sources are handed over as shared pointers, so a
 * test can go on steering a source the context already holds.
 */
#include "FlightReminders/Core/ConservativeReminderContext.h"
#include "support/FakeDisplayMirroringSource.h"
#include "support/FakeFrontmostApplicationSource.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// The first field gets a lower-cased copy of the class, the second the class as given. `Zoom` thus
// arrives as both "zoom" and "Zoom", and since the table expects no pause for it, the match must
// not go by the first field.
FrontmostApplicationReading windowOf(const QString& className,
                                     std::optional<QString> executable = std::nullopt)
{
    return FrontmostApplicationReading::of({className.toLower(), className, 4242, std::move(executable)});
}

TEST(ConservativeReminderContextTest, PausesForMirroringOrAMeetingApplicationInFront)
{
    // Mirroring alone is enough, even with nothing in front. Without it, a match in either the
    // window class or the executable will do, but letter case counts: `zoom` pauses, `Zoom` does
    // not. Unknown readings are no reason to pause.
    const struct {
        const char* name;
        DisplayMirroringState mirroring;
        FrontmostApplicationReading frontmost;
        bool pause;
    } cases[] = {
        {"mirrored, no meeting", DisplayMirroringState::Mirrored, windowOf(QStringLiteral("firefox")), true},
        {"mirrored, nothing in front", DisplayMirroringState::Mirrored, FrontmostApplicationReading::none(),
         true},
        {"zoom by window class", DisplayMirroringState::NotMirrored, windowOf(QStringLiteral("zoom")), true},
        {"zoom by executable", DisplayMirroringState::NotMirrored,
         windowOf(QStringLiteral("Zoom Meeting"), QStringLiteral("zoom")), true},
        {"Microsoft Teams", DisplayMirroringState::NotMirrored,
         windowOf(QStringLiteral("Microsoft Teams - Preview")), true},
        {"teams-for-linux", DisplayMirroringState::NotMirrored, windowOf(QStringLiteral("teams-for-linux")),
         true},
        {"Webex", DisplayMirroringState::NotMirrored, windowOf(QString(), QStringLiteral("CiscoCollabHost")),
         true},
        {"letter case differs", DisplayMirroringState::NotMirrored, windowOf(QStringLiteral("Zoom")), false},
        {"executable letter case differs", DisplayMirroringState::NotMirrored,
         windowOf(QStringLiteral("x"), QStringLiteral("Teams")), false},
        {"another application", DisplayMirroringState::NotMirrored,
         windowOf(QStringLiteral("Gnome-terminal"), QStringLiteral("gnome-terminal-server")), false},
        {"window without class or process", DisplayMirroringState::NotMirrored,
         FrontmostApplicationReading::of({}), false},
        {"nothing in front", DisplayMirroringState::NotMirrored, FrontmostApplicationReading::none(), false},
        {"nothing known (no X11)", DisplayMirroringState::Unknown, FrontmostApplicationReading::unknown(),
         false},
    };
    for (const auto& entry : cases) {
        // New sources for each row, so that no reading carries over from the row before.
        auto frontmost = std::make_shared<FakeFrontmostApplicationSource>();
        auto mirroring = std::make_shared<FakeDisplayMirroringSource>();
        frontmost->setReading(entry.frontmost);
        mirroring->setState(entry.mirroring);
        const ConservativeReminderContext context(frontmost, mirroring);
        EXPECT_EQ(context.shouldPauseReminders(), entry.pause) << entry.name;
    }
}

TEST(ConservativeReminderContextTest, LooksAgainAtEveryCall)
{
    auto frontmost = std::make_shared<FakeFrontmostApplicationSource>();
    // The mirroring source stays in its initial state, so the answers below vary with the window
    // class alone.
    const ConservativeReminderContext context(frontmost, std::make_shared<FakeDisplayMirroringSource>());
    EXPECT_FALSE(context.shouldPauseReminders());
    frontmost->setWindowClass(QStringLiteral("zoom"));
    EXPECT_TRUE(context.shouldPauseReminders());
    // An ordinary application comes to the front again: the earlier pause must not stick.
    frontmost->setWindowClass(QStringLiteral("code"));
    EXPECT_FALSE(context.shouldPauseReminders());
}

} // namespace
} // namespace vellomark
