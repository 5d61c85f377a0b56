/*
 * Shows two flights in a row on one FlightReminderPanelController and then closes twice. The
 * second flight takes the place of the first, with its own task, banner and sound flag, and the
 * dismiss action is not called by the replacement or by closing.
 */
#include "FlightReminders/FlightReminderPanelController.h"
#include "FlightReminders/FlightReminderTestSupport.h"
#include "support/FakeClock.h"
#include "support/MemoryLogSink.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

TEST(FlightReminderPanelControllerTest, ANewFlightReplacesTheShownOneWithoutTellingIt)
{
    test::MemoryLogSink log;
    test::FakeClock clock;
    FlightReminderPanelController controller(PrivacyLogger(), clock);
    int dismissals = 0;
    FlightReminderActions actions;
    actions.dismiss = [&](const QString&) { ++dismissals; };
    const TodoTask first = test::dueTask(QStringLiteral("First"), std::nullopt, clock.now());
    const TodoTask second = test::dueTask(QStringLiteral("Second"), std::nullopt, clock.now());

    controller.show(first, actions, true, FlightReminderBannerStyle::Normal);
    controller.show(second, actions, false, FlightReminderBannerStyle::Deadline);
    ASSERT_TRUE(controller.shownFlight());
    EXPECT_EQ(controller.shownFlight()->task, second);
    EXPECT_EQ(controller.shownFlight()->bannerStyle, FlightReminderBannerStyle::Deadline);
    EXPECT_FALSE(controller.shownFlight()->playSound);

    // The second call finds nothing on show and must have no effect.
    controller.closeCurrentPanel();
    controller.closeCurrentPanel();
    EXPECT_FALSE(controller.shownFlight());
    EXPECT_EQ(dismissals, 0);
    // The whole log is compared, so it holds one line per show and closing adds none.
    EXPECT_EQ(log.lines(),
              QStringList(2, QStringLiteral(
                                 "event=flight_panel_ordered_front metadata_keys=duration_ms,screen_count")));
}

} // namespace
} // namespace vellomark
