/*
 * Checks the pure calculations behind the island with tables of hand-computed numbers and no
 * window. A screen geometry yields the camera housing, the metrics turn that housing and the
 * expansion flags into sizes, and the placement puts the resulting panel on the desktop. The
 * remaining tests cover which screen is chosen, which task the compact island shows at a given
 * time, and how tasks with agent runs are ordered. Coordinates have y growing downwards, so the
 * menu bar is cut from the top of the visible frame.
 */
#include "StatusIsland/Core/StatusIslandCompactCarouselPolicy.h"
#include "StatusIsland/Core/StatusIslandMetrics.h"
#include "StatusIsland/Core/StatusIslandTaskLists.h"
#include "StatusIsland/StatusIslandScreenSource.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using namespace vellomark;

// A screen in the desktop's coordinates: `menuBar` high top bar, optional strips beside a
// housing (left and right widths, their height), optional safe-area inset.
StatusIslandScreenGeometry screen(double width, double height, double menuBar = 24, double leftWidth = 0,
                                  double rightWidth = 0, double areaHeight = 0, double safeTop = 0)
{
    StatusIslandScreenGeometry geometry;
    geometry.frame = QRectF(0, 0, width, height);
    geometry.visibleFrame = QRectF(0, menuBar, width, height - menuBar);
    // A height alone is enough to set a strip, so a call with one width still produces both
    // rectangles. In the case with strips of 300 and 0, the right one is a rectangle of zero width
    // and height 30 at the right edge.
    if (leftWidth > 0 || areaHeight > 0) {
        geometry.auxiliaryTopLeftArea = QRectF(0, 0, leftWidth, areaHeight);
    }
    if (rightWidth > 0 || areaHeight > 0) {
        geometry.auxiliaryTopRightArea = QRectF(width - rightWidth, 0, rightWidth, areaHeight);
    }
    geometry.safeAreaTopInset = safeTop;
    return geometry;
}

struct HousingCase {
    const char* name;
    StatusIslandScreenGeometry geometry;
    bool usable;
    double width;
    double height;
};

TEST(StatusIslandScreenGeometryTest, CameraHousingCases)
{
    // The gap is the screen width less both strips. For 1000 - 461 - 461 it is 78, expected as 82,
    // while strips of 462 leave 76 and no width, though the housing still counts as usable. The
    // measured gap of 200 is returned unchanged. Heights differ too: the measured housing keeps
    // its 32, the other usable cases give 34, and an inset of 40 gives 40.
    const HousingCase cases[] = {
        {"no screen", StatusIslandScreenGeometry::fallback(), false, 0, 0},
        {"plain screen", screen(1920, 1080), false, 0, 0},
        {"measured housing", screen(1512, 982, 32, 656, 656, 32), true, 200, 32},
        {"gap 78 gives gap plus 4", screen(1000, 800, 24, 461, 461, 32), true, 82, 34},
        {"gap 76 gives nothing", screen(1000, 800, 24, 462, 462, 32), true, 0, 34},
        {"one strip counts", screen(1000, 800, 24, 300, 0, 30), true, 0, 34},
        {"safe inset 28 over a bar of 24 does not count", screen(1440, 900, 24, 0, 0, 0, 28), false, 0, 0},
        {"safe inset 29 over a bar of 24 counts", screen(1440, 900, 24, 0, 0, 0, 29), true, 0, 34},
        {"tall safe inset", screen(1440, 900, 24, 0, 0, 0, 40), true, 0, 40},
    };
    for (const HousingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.geometry.hasUsableCameraHousing(), c.usable);
        EXPECT_DOUBLE_EQ(c.geometry.cameraHousingWidth(), c.width);
        EXPECT_DOUBLE_EQ(c.geometry.cameraHousingHeight(), c.height);
    }
}

TEST(StatusIslandScreenGeometryTest, WidthFromStripsFarApartWhenTheGapIsSmall)
{
    // Strips that overlap in width accounting but lie more than 80 apart.
    StatusIslandScreenGeometry geometry = screen(1000, 800, 24);
    // The widths leave 1000 - 480 - 480 = 40, too small to count as a gap, but the distance
    // between the facing edges is 600 - 480 = 120. The expected 120 shows that the edges decide
    // here, with nothing added.
    geometry.auxiliaryTopLeftArea = QRectF(0, 0, 480, 30);
    geometry.auxiliaryTopRightArea = QRectF(600, 0, 480, 30);
    EXPECT_DOUBLE_EQ(geometry.cameraHousingWidth(), 120);
}

// One row of inputs and expected sizes. The flags expanded and keeps are passed on to the metrics;
// keeps alone gives the panel its expanded size while the island stays compact. The hit-test
// rectangle is relative to the panel's top left corner, not to the screen.
struct MetricsCase {
    const char* name;
    StatusIslandScreenGeometry geometry;
    bool expanded;
    bool keeps;
    bool notched;
    double compactHeight;
    double compactWidth;
    double cornerRadius;
    double expandedWidth;
    QSizeF panel;
    QSizeF island;
    QRectF hitTest;
};

TEST(StatusIslandMetricsTest, SizesPerScreenAndState)
{
    const StatusIslandScreenGeometry none = StatusIslandScreenGeometry::fallback();
    const StatusIslandScreenGeometry notched = screen(1512, 982, 32, 656, 656, 32);
    const StatusIslandScreenGeometry narrow = screen(300, 600);
    const StatusIslandScreenGeometry narrowNotched = screen(300, 600, 24, 0, 0, 0, 40);
    // The island is centred in its panel and touches the top. Expanded on the fallback screen,
    // (552 - 500) / 2 gives the hit-test x of 26; while expanding, the compact island in the same
    // panel gives (552 - 336) / 2 = 108. On the notched screen the compact width is the housing's
    // 200 plus 114, and the panel is 30 taller than the expanded island, matching the bottom
    // shadow inset. A screen 300 wide limits the compact width to 256 and the expanded width to
    // 260.
    const MetricsCase cases[] = {
        {"fallback compact",
         none,
         false,
         false,
         false,
         42,
         336,
         22,
         500,
         {336, 42},
         {336, 42},
         {0, 0, 336, 42}},
        {"fallback expanded",
         none,
         true,
         false,
         false,
         42,
         336,
         22,
         500,
         {552, 348},
         {500, 322},
         {26, 0, 500, 322}},
        {"fallback expanding",
         none,
         false,
         true,
         false,
         42,
         336,
         22,
         500,
         {552, 348},
         {336, 42},
         {108, 0, 336, 42}},
        {"notched compact",
         notched,
         false,
         false,
         true,
         32,
         314,
         16,
         510,
         {314, 32},
         {314, 32},
         {0, 0, 314, 32}},
        {"notched expanded",
         notched,
         true,
         false,
         true,
         32,
         314,
         16,
         510,
         {562, 334},
         {510, 304},
         {26, 0, 510, 304}},
        {"narrow", narrow, false, false, false, 42, 256, 22, 260, {256, 42}, {256, 42}, {0, 0, 256, 42}},
        {"narrow notched",
         narrowNotched,
         false,
         false,
         true,
         38,
         256,
         18,
         260,
         {256, 38},
         {256, 38},
         {0, 0, 256, 38}},
    };
    for (const MetricsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StatusIslandMetrics metrics(c.geometry, c.expanded, c.keeps);
        EXPECT_EQ(metrics.isNotchedScreen, c.notched);
        EXPECT_DOUBLE_EQ(metrics.compactHeight, c.compactHeight);
        // The header row has the compact height in the expanded state as well, so the header does
        // not change height when the island opens.
        EXPECT_DOUBLE_EQ(metrics.headerRowHeight, c.compactHeight);
        EXPECT_DOUBLE_EQ(metrics.compactWidth, c.compactWidth);
        EXPECT_DOUBLE_EQ(metrics.cornerRadius, c.cornerRadius);
        EXPECT_DOUBLE_EQ(metrics.expandedWidth, c.expandedWidth);
        EXPECT_EQ(metrics.panelSize, c.panel);
        EXPECT_EQ(metrics.islandSize, c.island);
        EXPECT_EQ(metrics.hitTestFrame, c.hitTest);
    }
    const StatusIslandMetrics notchedMetrics(notched, false, false);
    EXPECT_DOUBLE_EQ(notchedMetrics.notchWidth, 200);
    EXPECT_DOUBLE_EQ(notchedMetrics.notchHeight, 32);
    EXPECT_DOUBLE_EQ(notchedMetrics.horizontalContentInset, 16);
    EXPECT_DOUBLE_EQ(notchedMetrics.bottomShadowInset, 30);
    // A strip narrower than the clamp still makes a housing at least 150 wide.
    EXPECT_DOUBLE_EQ(StatusIslandMetrics(screen(1000, 800, 24, 300, 0, 30), false, false).notchWidth, 150);
}

TEST(StatusIslandPlacementTest, PanelHangsFromTheTopCentreOfTheWholeFrame)
{
    StatusIslandScreenGeometry second = screen(1920, 1080, 30);
    // Moving both rectangles keeps their sizes and puts the screen away from the origin, which
    // exposes any calculation that forgets the screen's offset. The panel's x is 1440 + (1920 -
    // 336) / 2 = 2232, and its y is 100, the top of the whole frame, not 130, where the visible
    // part begins.
    second.frame.moveTo(1440, 100);
    second.visibleFrame.moveTo(1440, 130);
    const struct {
        StatusIslandScreenGeometry geometry;
        bool expanded;
        QRectF frame;
    } cases[] = {
        {StatusIslandScreenGeometry::fallback(), false, {552, 0, 336, 42}},
        {StatusIslandScreenGeometry::fallback(), true, {444, 0, 552, 348}},
        {second, false, {1440 + 792, 100, 336, 42}},
    };
    for (const auto& c : cases) {
        const StatusIslandMetrics metrics(c.geometry, c.expanded, false);
        EXPECT_EQ(StatusIslandPlacement(c.geometry, metrics).panelFrame, c.frame);
    }
}

TEST(StatusIslandTargetScreenTest, HousingThenMainThenFirst)
{
    const StatusIslandScreen plain{QStringLiteral("a"), screen(1920, 1080), false};
    const StatusIslandScreen main{QStringLiteral("b"), screen(1920, 1080), true};
    const StatusIslandScreen housing{QStringLiteral("c"), screen(1512, 982, 32, 656, 656, 32), false};
    EXPECT_FALSE(statusIslandTargetScreen({}));
    // The screen with the housing is last in the list and not the main one, yet it wins, so
    // neither list order nor the main flag may be tested before the housing. An empty list gives
    // no screen, so callers have to check before using the result.
    EXPECT_EQ(statusIslandTargetScreen({plain, main, housing})->name, QStringLiteral("c"));
    EXPECT_EQ(statusIslandTargetScreen({plain, main})->name, QStringLiteral("b"));
    EXPECT_EQ(statusIslandTargetScreen({plain})->name, QStringLiteral("a"));
}

TEST(StatusIslandCompactCarouselPolicyTest, SlotsOfWallClockTime)
{
    TodoTaskList tasks;
    for (const char* title : {"a", "b", "c"}) {
        TodoTask task;
        task.title = QString::fromLatin1(title);
        tasks.append(task);
    }
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // Each task holds the island for three seconds, counted from the reference time, and the slot
    // number wraps at the number of tasks. At 6500 ms the slot is 2, giving c; at 9000 ms it is 3,
    // which wraps to a. Five seconds before the reference also gives the first task, where
    // rounding down to slot -2 and wrapping would give b.
    const StatusIslandCompactCarouselPolicy policy{3};
    const struct {
        qint64 msecs;
        const char* title;
    } cases[] = {{0, "a"}, {2999, "a"}, {3000, "b"}, {6500, "c"}, {9000, "a"}, {-5000, "a"}};
    for (const auto& c : cases) {
        EXPECT_EQ(policy.task(tasks, reference.addMSecs(c.msecs))->title, QString::fromLatin1(c.title))
            << c.msecs;
    }
    EXPECT_FALSE(policy.task({}, reference));
    // A slot length of zero cannot be divided by and is expected to stay on the first task.
    // Treating it as one second would give 400 mod 3 = 1, which is b.
    EXPECT_EQ(StatusIslandCompactCarouselPolicy{0}.task(tasks, reference.addSecs(400))->title,
              QStringLiteral("a"));
    // The list has one task, so slot 1 at four seconds wraps back to index 0.
    EXPECT_EQ(policy.task(tasks.mid(2), reference.addSecs(4))->title, QStringLiteral("c"));
}

TEST(StatusIslandTaskListsTest, RunningAgentTasksComeFirst)
{
    TodoTaskList active;
    for (const char* title : {"one", "two", "three", "four", "five"}) {
        TodoTask task;
        // Runs are matched to tasks by id, so every task needs its own.
        task.id = QUuid::createUuid();
        task.title = QString::fromLatin1(title);
        active.append(task);
    }
    AgentRun runOnFour;
    runOnFour.taskID = active[3].id;
    AgentRun runWithoutTask;
    runWithoutTask.taskID = QUuid::createUuid();
    AgentRun runOnTwo;
    runOnTwo.taskID = active[1].id;
    // The running tasks follow the order of the runs, not of the active list, which is why four
    // precedes two. The run whose task id is not in the list is dropped. The remaining tasks keep
    // their order behind the running ones, without repeating them.
    const auto lists = StatusIslandTaskLists::make(active, {runOnFour, runWithoutTask, runOnTwo});
    auto titles = [](const TodoTaskSelection& tasks) {
        QStringList result;
        for (const TodoTask& task : tasks) {
            result << task.title;
        }
        return result.join(',');
    };
    EXPECT_EQ(titles(lists.runningAgentTasks), QStringLiteral("four,two"));
    EXPECT_EQ(titles(lists.orderedActiveTasks), QStringLiteral("four,two,one,three,five"));
    // While any listed task has a run, the carousel shows only those tasks; with no runs it goes
    // through the whole active list.
    EXPECT_EQ(titles(lists.carouselTasks()), QStringLiteral("four,two"));
    EXPECT_EQ(titles(StatusIslandTaskLists::make(active, {}).carouselTasks()),
              QStringLiteral("one,two,three,four,five"));
}

} // namespace
