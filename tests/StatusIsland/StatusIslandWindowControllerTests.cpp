/*
 * Drives a real status island controller through showing, expanding, collapsing, moving between
 * screens and acting on tasks, then reads the outcome from its panel, its surface and the stores.
 * A test changes the world, advances the fake clock by the delay it expects, and calls settle() so
 * that deferred work and Qt events run before it looks. Where a test looks without settling, it
 * checks that the change came at once. The pixel tests compare the window on the screen with a
 * fresh drawing, and the motion tests compare values part way through with the curves themselves.
 */
#include "Core/OutsideText.h"
#include "StatusIsland/Core/StatusIslandAnimation.h"
#include "StatusIsland/StatusIslandExpandedContent.h"
#include "StatusIsland/StatusIslandFloatingView.h"
#include "StatusIsland/StatusIslandHeaderContent.h"
#include "StatusIsland/StatusIslandHostingView.h"
#include "StatusIsland/StatusIslandPanel.h"
#include "StatusIsland/StatusIslandStyle.h"
#include "StatusIsland/StatusIslandSurface.h"
#include "StatusIsland/StatusIslandTaskRow.h"
#include "StatusIslandTestWorld.h"
#include "UI/PlainText.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

using namespace vellomark;
using namespace std::chrono_literals;
using test::islandTask;
using test::plainScreen;

// Each test gets its own world and a controller that is made but not yet configured, so a test can
// fill the stores before the island first shows.
class StatusIslandWindowControllerTest : public ::testing::Test {
protected:
    void SetUp() override { controller = world.makeController(); }

    void configure()
    {
        controller->configure(world.services());
        settle();
    }
    // Runs what is due now: the deferred refreshes and the next-turn steps.
    void settle()
    {
        // Advancing by nothing runs the work already due without moving the time. Qt's own events,
        // paints among them, come after it, so they see the refreshed state.
        world.clock.advance(0ms);
        QApplication::processEvents();
    }
    // Hovers the middle of the pill, which spans x 552 to 888 on the default screen, so this works
    // only with a main screen 1440 wide at the origin. A failed ASSERT here leaves only this
    // helper; the calling test runs on.
    void expand()
    {
        world.pointer = QPoint(720, 10);
        world.clock.advance(80ms);
        settle();
        ASSERT_EQ(controller->state(), StatusIslandState::Expanded);
        // The spring comes to rest.
        world.clock.advance(500ms);
        settle();
    }
    // Valid only while the island is shown: hostingView() is null once the mode hides it, and this
    // dereferences it unchecked.
    StatusIslandSurface& surface() const { return *controller->hostingView()->rootView()->surface(); }
    QString headerTitle() const { return surface().header()->title(); }

    // Declared before the controller so that it is destroyed after it, as the controller holds
    // pointers into the world.
    test::StatusIslandTestWorld world;
    std::unique_ptr<StatusIslandWindowController> controller;
};

TEST_F(StatusIslandWindowControllerTest, DefaultSettingsShowTheCompactPillAtTheTopCentre)
{
    EXPECT_FALSE(controller->isShown());
    configure();
    ASSERT_TRUE(controller->isShown());
    // Centred on the 1440-wide screen: (1440 - 336) / 2 = 552.
    EXPECT_EQ(controller->panel()->geometry(), QRect(552, 0, 336, 42));
    EXPECT_EQ(controller->state(), StatusIslandState::Compact);
    EXPECT_TRUE(controller->isHoverMonitoring());
    EXPECT_EQ(headerTitle(), QStringLiteral("Vellomark"));
    EXPECT_EQ(surface().header()->badgeText(), QStringLiteral("0"));
    EXPECT_EQ(surface().header()->badgeFill(), QColor(Qt::white));
    EXPECT_EQ(surface().toolTip(), ui::plainToolTip(QStringLiteral("Vellomark")));
    // Only the island takes pointer input.
    EXPECT_EQ(controller->panel()->inputRegion().boundingRect(), QRect(0, 0, 336, 42));

    StatusIslandHostingView* hosting = controller->hostingView();
    const int connections = controller->connectionCount();
    EXPECT_EQ(connections, 4) << "tasks, settings, runs and screens";
    controller->configure(world.services());
    settle();
    EXPECT_EQ(controller->connectionCount(), connections);
    EXPECT_EQ(controller->hostingView(), hosting) << "a second configure only refreshes";
}

// The compact pill's tooltip goes when the island opens and does not come back over the list.
TEST_F(StatusIslandWindowControllerTest, TheCompactTooltipLeavesWithTheCompactPill)
{
    configure();
    // Shown by hand, as the fake pointer never makes Qt raise a tooltip itself.
    QToolTip::showText(surface().mapToGlobal(QPoint(20, 20)), QStringLiteral("Vellomark"), &surface());
    ASSERT_TRUE(QToolTip::isVisible());
    expand();
    // The tip fades out on a timer of its own.
    EXPECT_TRUE(test::waitUntil([] { return !QToolTip::isVisible(); }));
    EXPECT_EQ(surface().toolTip(), QString());
    // The pointer moves before the press, because whether a press counts as elsewhere depends on
    // where the pointer is at that moment. A press with the pointer still on the island would
    // leave it expanded.
    world.pointer = QPoint(30, 600);
    world.monitors.press();
    settle();
    world.clock.advance(1000ms);
    settle();
    ASSERT_EQ(controller->state(), StatusIslandState::Compact);
    EXPECT_EQ(surface().toolTip(), ui::plainToolTip(QStringLiteral("Vellomark")));
}

TEST_F(StatusIslandWindowControllerTest, ShownOnlyWhileTheModeIsCentered)
{
    configure();
    expand();
    // Only the first pass hides an expanded island. The second goes from one hidden mode to the
    // other and checks that nothing comes back.
    for (const StatusIslandMode mode : {StatusIslandMode::MenuBarOnly, StatusIslandMode::Hidden}) {
        world.settings.updateStatusIslandMode(mode);
        settle();
        EXPECT_FALSE(controller->isShown()) << toRaw(mode).toStdString();
        EXPECT_FALSE(controller->panel()->isVisible());
        EXPECT_EQ(controller->hostingView(), nullptr);
        EXPECT_FALSE(controller->isHoverMonitoring());
        EXPECT_FALSE(controller->holdsDismissMonitor());
    }
    // The panel outlives the hiding although its hosting view does not, so its address can be
    // compared after the next show.
    StatusIslandPanel* panel = controller->panel();
    // expand() left the pointer over the pill's place. Moved away first, it cannot open the island
    // again as soon as hover monitoring resumes.
    world.pointer = QPoint(5, 890);
    world.settings.updateStatusIslandMode(StatusIslandMode::Centered);
    settle();
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->panel(), panel) << "the panel is reused";
    EXPECT_EQ(controller->state(), StatusIslandState::Compact) << "dismissed while expanded, shown compact";
    EXPECT_EQ(controller->panel()->size(), QSize(336, 42));
}

TEST_F(StatusIslandWindowControllerTest, RebuildsOnTaskRunAndLanguageChanges)
{
    configure();
    const QDateTime now = world.clock.now();
    const TodoTask plain = islandTask(QStringLiteral("Write <b>report</b>"), now.addSecs(-60));
    // Due 600 s before now, so already ten minutes overdue when it enters the store.
    const TodoTask late = islandTask(QStringLiteral("Late"), now.addSecs(-30), now.addSecs(-600));
    world.tasks.setTasks({plain});
    settle();
    // The title carries tags on purpose: the header must show them as typed, and the tooltip must
    // too, though Qt would read such text as rich text.
    EXPECT_EQ(headerTitle(), isolatedText(QStringLiteral("Write <b>report</b>")));
    EXPECT_EQ(surface().toolTip(), ui::plainToolTip(QStringLiteral("Write <b>report</b>")));
    EXPECT_EQ(surface().header()->badgeText(), QStringLiteral("1"));

    world.tasks.setTasks({plain, late});
    settle();
    EXPECT_EQ(surface().header()->badgeFill(), StatusIslandStyle::alertRed())
        << "an overdue task turns it red";
    EXPECT_EQ(surface().header()->badgeTextColor(), QColor(Qt::white));

    // A running agent turn: its task leads and the pill names only it.
    const AgentRunStartResult started =
        world.runs.recordRunStart(AgentProvider::Codex, QStringLiteral("s"), QStringLiteral("t"),
                                  std::nullopt, std::nullopt, std::nullopt, now);
    TodoTask agentTask = islandTask(QStringLiteral("Agent turn"), now);
    // The run's task ID ties this task to the running turn. With the fresh ID from islandTask() it
    // would be one more ordinary task.
    agentTask.id = started.run.taskID;
    world.tasks.setTasks({plain, late, agentTask});
    settle();
    EXPECT_EQ(surface().taskLists().orderedActiveTasks.constFirst().title, QStringLiteral("Agent turn"));
    // With three active tasks and a turn every 3 s, a rotating pill would show another title by
    // the second or third look, at 3 s and 6 s.
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(headerTitle(), isolatedText(QStringLiteral("Agent turn")));
        world.clock.advance(3s);
    }
    EXPECT_EQ(surface().header()->badgeText(), QStringLiteral("3"));

    world.runs.recordRunTerminal(AgentProvider::Codex, QStringLiteral("s"), QStringLiteral("t"),
                                 AgentRunOutcome::Completed, now);
    settle();
    // The task itself is still in the store; only the end of its run takes it off this list.
    EXPECT_TRUE(surface().taskLists().runningAgentTasks.isEmpty());

    // A screen reader finds the island's window as the island, not as a second window named
    // after the application.
    const auto windowName = [this] {
        // Queried anew on each call, so the name is the current one after the language changes.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(controller->panel());
        return window != nullptr ? window->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(windowName(), QStringLiteral("Status island"));
    world.settings.updateLanguage(AppLanguage::Chinese);
    world.language.setLanguage(AppLanguage::Chinese);
    settle();
    EXPECT_EQ(surface().accessibleName(), QStringLiteral(u"状态岛"));
    EXPECT_EQ(windowName(), QStringLiteral(u"状态岛"));
}

// Counts the paints one widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // Returning false lets the event go on to the widget, so counting does not stop the
        // painting.
        return false;
    }
};

TEST_F(StatusIslandWindowControllerTest, ClockTicksRepaintOnlyWhatTheyChange)
{
    const QDateTime now = world.clock.now();
    world.tasks.setTasks({islandTask(QStringLiteral("First"), now.addSecs(-60))});
    configure();
    settle(); // the first paint
    PaintCounter header(surface().header());
    PaintCounter island(&surface());
    PaintCounter view(controller->hostingView()->rootView());

    // One task leaves the pill nothing to turn to, so the 3 s tick has no new title to draw.
    world.clock.advance(3s);
    settle();
    EXPECT_EQ(header.paints + island.paints + view.paints, 0) << "a tick that changes nothing";

    world.tasks.setTasks({islandTask(QStringLiteral("First"), now.addSecs(-60)),
                          islandTask(QStringLiteral("Second"), now.addSecs(-30))});
    settle();
    EXPECT_GE(header.paints, 1) << "the badge counts the new task";
    // Taken after the badge's repaint, so the later comparison counts only paints caused by the
    // turn of the title.
    const int headerPaints = header.paints;
    const QString title = headerTitle();
    world.clock.advance(3s);
    settle();
    EXPECT_NE(headerTitle(), title) << "the pill still turns every 3 s";
    EXPECT_GT(header.paints, headerPaints);

    expand();
    EXPECT_GE(island.paints, 1);
    EXPECT_GE(surface().expandedContent()->rows().size(), 2);
}

TEST_F(StatusIslandWindowControllerTest, ScreenChangesMoveThePanelAtOnce)
{
    configure();
    // No settle() follows, so the panel has to move within the screensChanged signal itself. The
    // new place is (1920 - 336) / 2 = 792.
    world.screens.setScreens({plainScreen(QStringLiteral("main"), QRectF(0, 0, 1920, 1080))});
    EXPECT_EQ(controller->panel()->geometry(), QRect(792, 0, 336, 42)) << "moved before any refresh";
    // The screen's own origin counts too: 100 + (1000 - 336) / 2 = 432, and its top edge puts the
    // panel at y 50.
    world.screens.setScreens({plainScreen(QStringLiteral("other"), QRectF(100, 50, 1000, 700))});
    EXPECT_EQ(controller->panel()->geometry(), QRect(432, 50, 336, 42)) << "the old screen is gone";
    world.screens.setScreens({});
    settle();
    // The new task sets off a refresh while there is no screen at all, which must still yield a
    // usable place.
    world.tasks.setTasks({islandTask(QStringLiteral("x"), world.clock.now())});
    settle();
    EXPECT_EQ(controller->panel()->geometry(), QRect(552, 0, 336, 42))
        << "no screen: the 1440 × 900 fallback";
}

TEST_F(StatusIslandWindowControllerTest, PointerExpandsAndAClickElsewhereCollapses)
{
    configure();
    expand();
    // The panel is wider than the 500 × 322 island by a 26-pixel margin on the left, right and
    // bottom: 500 + 2 × 26 = 552 and 322 + 26 = 348. Centred, it starts at (1440 - 552) / 2 = 444.
    EXPECT_EQ(controller->panel()->geometry(), QRect(444, 0, 552, 348));
    // In the panel's own coordinates, so x 26 is the left margin. The margins take no input.
    EXPECT_EQ(controller->panel()->inputRegion().boundingRect(), QRect(26, 0, 500, 322));
    EXPECT_TRUE(surface().expandedContent()->isVisible());
    EXPECT_TRUE(surface().expandedContent()->showsEmptyMessage());
    ASSERT_TRUE(controller->holdsDismissMonitor());

    world.monitors.press(); // a press on the island itself
    settle();
    EXPECT_EQ(controller->state(), StatusIslandState::Expanded);

    world.pointer = QPoint(30, 600);
    world.monitors.press();
    settle();
    EXPECT_EQ(controller->state(), StatusIslandState::Collapsing);
    EXPECT_FALSE(controller->holdsDismissMonitor());
    EXPECT_EQ(controller->panel()->size(), QSize(552, 348)) << "the panel waits for the content";
    // After the collapse has run its time the panel takes its compact size again. Shrinking it
    // earlier would cut off the content still on its way out.
    world.clock.advance(300ms);
    EXPECT_EQ(controller->state(), StatusIslandState::Compact);
    EXPECT_EQ(controller->panel()->geometry(), QRect(552, 0, 336, 42));

    // Without a watch from the window system the island still expands, and tries again next time.
    world.monitors.setAvailable(false);
    expand();
    EXPECT_FALSE(controller->holdsDismissMonitor());
}

TEST_F(StatusIslandWindowControllerTest, RowsCompleteAndSnoozeThroughTheTaskStore)
{
    const QDateTime now = world.clock.now();
    TodoTaskList tasks;
    for (int i = 0; i < 5; ++i) {
        // Created one second apart and due one to five hours ahead, so Task 0 comes first by
        // either time and none is overdue.
        tasks.append(
            islandTask(QStringLiteral("Task %1").arg(i), now.addSecs(i), now.addSecs(3600 * (i + 1))));
    }
    world.tasks.setTasks(tasks);
    configure();
    expand();
    StatusIslandExpandedContent* list = surface().expandedContent();
    // The list stops at four rows, while the badge counts all five active tasks.
    ASSERT_EQ(list->rows().size(), 4);
    EXPECT_EQ(surface().header()->badgeText(), QStringLiteral("5"));

    list->rows().at(0)->completeButton()->click();
    settle();
    EXPECT_EQ(world.tasks.tasks().at(0).status, TodoTaskStatus::Done);
    EXPECT_EQ(controller->state(), StatusIslandState::Expanded);
    // Still four, as the fifth task moves up into the free place. The rows are asked for again
    // after each change instead of keeping row pointers across a refresh.
    ASSERT_EQ(surface().expandedContent()->rows().size(), 4);
    EXPECT_EQ(surface().expandedContent()->rows().at(0)->task().title, QStringLiteral("Task 1"));

    surface().expandedContent()->rows().at(0)->snoozeButton()->click();
    settle();
    EXPECT_EQ(world.tasks.tasks().at(1).status, TodoTaskStatus::Snoozed);
    // Ten minutes from now, not from the old due time, which was two hours ahead. The clock stands
    // still in settle(), so the times can be compared exactly.
    EXPECT_EQ(world.tasks.tasks().at(1).dueAt, world.clock.now().addSecs(600));
    EXPECT_EQ(surface().header()->badgeText(), QStringLiteral("4")) << "a snoozed task stays active";
}

// What the panel's window holds on the screen inside the island, against the island drawn
// afresh: nothing of an earlier picture may show through the near-black surface. Without a
// compositing manager the window keeps its old pixels under every repaint.
class StatusIslandRepaintTest : public StatusIslandWindowControllerTest {
protected:
    void SetUp() override
    {
        // Set before the base class makes the controller, so the controller finds no compositing
        // from the start.
        world.compositing = false;
        StatusIslandWindowControllerTest::SetUp();
    }

    // The largest difference of a channel between the window's pixels and a fresh drawing,
    // inside the island less a 2-pixel edge.
    int staleness()
    {
        // Lets pending paints reach the window first; otherwise the grab could catch a picture
        // that is merely late.
        QApplication::processEvents();
        StatusIslandPanel* panel = controller->panel();
        // Reads the pixels from the screen, leftovers included, whereas panel->grab() below has
        // the widgets draw themselves into a new pixmap.
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(panel->winId(), 0, 0, panel->width(), panel->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        QImage fresh(panel->size(), QImage::Format_RGB32);
        // A black ground gives any pixel the fresh drawing leaves see-through a known colour.
        fresh.fill(Qt::black);
        {
            QPainter painter(&fresh);
            painter.drawPixmap(0, 0, panel->grab());
        }
        EXPECT_EQ(shown.size(), fresh.size());
        int worst = 0;
        // The inset leaves out the island's edge: a compact 336 × 42 frame is compared over 332 ×
        // 38 pixels.
        const QRect island = controller->lastMetrics()->hitTestFrame.toRect().adjusted(2, 2, -2, -2);
        // The size check above does not end the function on failure, so the loop tests the sizes
        // again before it reads pixels. QRect's bottom() and right() are the last pixels inside,
        // hence <=.
        for (int y = island.top(); y <= island.bottom() && shown.size() == fresh.size(); ++y) {
            for (int x = island.left(); x <= island.right(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = fresh.pixel(x, y);
                // Keeps the worst channel of the worst pixel: red 20 on the screen against 23
                // drawn afresh gives 3, over the limit of 1 the test sets.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        }
        return worst;
    }
};

TEST_F(StatusIslandRepaintTest, NoStalePixelsAfterExpandingCompletingAndSnoozing)
{
    const QDateTime now = world.clock.now();
    TodoTaskList tasks;
    for (int i = 0; i < 5; ++i) {
        tasks.append(islandTask(QStringLiteral("A long title for task number %1").arg(i), now.addSecs(i),
                                now.addSecs(3600 * (i + 1))));
    }
    world.tasks.setTasks(tasks);
    configure();
    // A translucent panel would not be the case this test is about, so it stops here rather than
    // pass for the wrong reason.
    ASSERT_FALSE(controller->panel()->isTranslucent());
    EXPECT_LE(staleness(), 1) << "compact";

    expand();
    EXPECT_LE(staleness(), 1) << "expanded over the compact title";

    surface().expandedContent()->rows().at(0)->completeButton()->click();
    settle();
    EXPECT_LE(staleness(), 1) << "after completing a row";
    surface().expandedContent()->rows().at(0)->snoozeButton()->click();
    settle();
    EXPECT_LE(staleness(), 1) << "after snoozing a row";
}

// The expansion's spring, the title's fade, the list's entry and exit and the panel's moves
// run on the clock with their curves, stop when done, and do not run at all while the
// desktop asks for reduced motion.
TEST_F(StatusIslandWindowControllerTest, TransitionsRunOnTheClockWithTheirCurves)
{
    using namespace StatusIslandMotion;
    configure();
    StatusIslandFloatingView& view = *controller->hostingView()->rootView();
    // The timers of a resting island, hover polling included. The same number after the animation
    // shows that it left no timer behind.
    const int idleTimers = world.clock.pendingCount();
    // The width at a given expansion: 336 at 0, 418 at 0.5 and 500 at 1. The spring overshoots, so
    // the amount may pass 1 slightly.
    const auto width = [](double amount) { return 336 + (500 - 336) * amount; };

    // The steps of expand() without its final 500 ms, which would carry the clock past the whole
    // animation.
    world.pointer = QPoint(720, 10);
    world.clock.advance(80ms);
    settle();
    ASSERT_EQ(controller->state(), StatusIslandState::Expanded);
    EXPECT_TRUE(view.isAnimating());
    EXPECT_EQ(surface().size(), QSize(336, 42)) << "the spring starts from the compact pill";
    EXPECT_DOUBLE_EQ(surface().header()->titleOpacity(), 1);
    EXPECT_DOUBLE_EQ(surface().listOpacity(), 0);
    EXPECT_DOUBLE_EQ(surface().listScale(), 0.975);

    world.clock.advance(80ms);
    const double at80 = spring(0.08);
    EXPECT_NEAR(view.expansion(), at80, 1e-9);
    // Within a pixel, as a widget's width is a whole number while the spring's value is not.
    EXPECT_NEAR(surface().width(), width(at80), 1);
    EXPECT_NEAR(surface().listOpacity(), at80, 1e-9);
    EXPECT_NEAR(surface().listScale(), 0.975 + 0.025 * at80, 1e-9);
    EXPECT_NEAR(surface().header()->titleOpacity(), 0.5, 1e-6) << "half way through its 0.16 s";
    world.clock.advance(80ms);
    EXPECT_DOUBLE_EQ(surface().header()->titleOpacity(), 0);

    // The cast drops part of a millisecond, but 160 ms of the spring have already run, so this
    // ends well past its rest.
    world.clock.advance(std::chrono::milliseconds(static_cast<int>(springSettleSeconds() * 1000)));
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(surface().size(), QSize(500, 322));
    EXPECT_DOUBLE_EQ(surface().listOpacity(), 1);
    EXPECT_DOUBLE_EQ(surface().listScale(), 1);
    EXPECT_EQ(world.clock.pendingCount(), idleTimers) << "nothing runs once the island is at rest";

    // Leaving: the collapse 0.32 s after the pointer left, then the list fades and shrinks.
    world.pointer = QPoint(30, 600);
    // More than the 0.32 s delay, so the collapse has begun whichever hover poll first noticed
    // that the pointer had left.
    world.clock.advance(400ms);
    settle();
    ASSERT_EQ(controller->state(), StatusIslandState::Collapsing);
    world.clock.advance(96ms);
    // The share of the way back already covered. On the way out the list's opacity follows the
    // expansion itself, but its scale falls only to 0.99, not to the 0.975 it enters from: half
    // way it is 0.995.
    const double left = 1 - view.expansion();
    EXPECT_GT(left, 0.1);
    EXPECT_LT(left, 1);
    EXPECT_NEAR(surface().listOpacity(), 1 - left, 1e-9);
    EXPECT_NEAR(surface().listScale(), 0.99 + 0.01 * (1 - left), 1e-9);
    EXPECT_GT(surface().header()->titleOpacity(), 0);
    world.clock.advance(1000ms);
    EXPECT_EQ(controller->state(), StatusIslandState::Compact);
    EXPECT_EQ(surface().size(), QSize(336, 42));
    EXPECT_FALSE(surface().expandedContent()->isVisible());
    EXPECT_DOUBLE_EQ(surface().header()->titleOpacity(), 1);

    // A move of the shown panel to another screen glides in 0.25 s.
    world.screens.setScreens({plainScreen(QStringLiteral("main"), QRectF(0, 0, 1440, 900), false),
                              plainScreen(QStringLiteral("side"), QRectF(1440, 0, 1440, 900), true)});
    settle();
    EXPECT_EQ(controller->panel()->pos(), QPoint(552, 0)) << "the screen of the last show until a refresh";
    // Adding a task brings the refresh in which the panel takes up the new main screen.
    world.tasks.addTasks({islandTask(QStringLiteral("New"), world.clock.now())});
    settle();
    world.clock.advance(128ms);
    // From 552 to the same place on the side screen, 1440 + 552 = 1992. After 128 of 250 ms the
    // glide is at 0.512 of its time, which the curve turns into distance.
    EXPECT_NEAR(controller->panel()->x(), 552 + 1440 * easeInOut(128.0 / 250), 1);
    world.clock.advance(200ms);
    EXPECT_EQ(controller->panel()->pos(), QPoint(1992, 0));

    // Reduced motion: every change at once, no animation.
    world.reduceMotion = true;
    // The middle of the pill on the side screen, where the panel now is.
    world.pointer = QPoint(1440 + 720, 10);
    world.clock.advance(80ms);
    settle();
    ASSERT_EQ(controller->state(), StatusIslandState::Expanded);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(surface().size(), QSize(500, 322));
    EXPECT_DOUBLE_EQ(surface().listOpacity(), 1);
    EXPECT_DOUBLE_EQ(surface().header()->titleOpacity(), 0);
    // The main screen changes back while the island is expanded, so the place to reach is the
    // expanded panel's x of 444, not the pill's 552.
    world.screens.setScreens({plainScreen(QStringLiteral("main"), QRectF(0, 0, 1440, 900), true),
                              plainScreen(QStringLiteral("side"), QRectF(1440, 0, 1440, 900), false)});
    world.tasks.addTasks({islandTask(QStringLiteral("Newer"), world.clock.now())});
    settle();
    EXPECT_EQ(controller->panel()->x(), 444) << "moved at once";
}

TEST(StatusIslandMotionTest, CurvesStartAndEndWhereTheyShould)
{
    using namespace StatusIslandMotion;
    EXPECT_DOUBLE_EQ(spring(0), 0);
    EXPECT_NEAR(spring(springSettleSeconds()), 1, 0.001);
    EXPECT_NEAR(springSettleSeconds(), 0.415, 0.01);
    double highest = 0;
    // Samples one second in steps of a millisecond, more than twice the settle time, so the peak
    // of the overshoot falls inside it.
    for (double t = 0; t < 1; t += 0.001) {
        highest = std::max(highest, spring(t));
    }
    EXPECT_GT(highest, 1) << "a spring damped at 0.88 passes its end a little";
    EXPECT_LT(highest, 1.01);
    EXPECT_DOUBLE_EQ(easeInOut(0), 0);
    EXPECT_NEAR(easeInOut(0.5), 0.5, 1e-9);
    EXPECT_NEAR(easeInOut(1), 1, 1e-9);
    EXPECT_LT(easeInOut(0.1), 0.1) << "slow at the start";
    EXPECT_GT(easeInOut(0.9), 0.9) << "slow at the end";
}

// Both clicks are checked without settle(), so the collapse and the callback must each have
// happened by the time click() returns.
TEST_F(StatusIslandWindowControllerTest, OpenTodayAndCaptureCollapseFirst)
{
    configure();
    expand();
    surface().expandedContent()->openTodayButton()->click();
    EXPECT_EQ(controller->state(), StatusIslandState::Collapsing);
    EXPECT_EQ(world.openedWith, QStringList{QStringLiteral("Vellomark.openTodayList")});
    // Lets the first collapse run out before the island is opened a second time.
    world.clock.advance(300ms);
    expand();
    surface().expandedContent()->captureButton()->click();
    EXPECT_EQ(controller->state(), StatusIslandState::Collapsing);
    EXPECT_EQ(world.captureRequests, 1);
}

} // namespace
