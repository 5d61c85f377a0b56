/*
 * Builds the island's widgets without a real desktop and checks both their pixels and the values
 * they expose. The parameterised test runs the whole path: tasks enter the world's store, the
 * controller is configured, fake time carries it to the wanted state, and the panel is rendered to
 * an image that can also be saved. The second test creates the header and the task rows directly,
 * where deadlines, metrics and language can be set exactly. Both take the current time from the
 * world's clock, so due times are relative to it and not to the real time.
 */
#include "Core/OutsideText.h"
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
#include "support/RenderOutput.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace vellomark;
using namespace std::chrono_literals;
using test::islandTask;

// The name becomes part of both the image's file name and the test's name, so it has to be unique
// for its state and language and may hold only characters that GoogleTest accepts in a test name.
struct RenderCase {
    const char* name;
    int taskCount;
    bool expanded;
    AppLanguage language;
};

class StatusIslandRenderTest : public ::testing::TestWithParam<RenderCase> {};

// The island in each state over a light backdrop, as it would sit on a desktop.
TEST_P(StatusIslandRenderTest, DrawsTheIsland)
{
    const RenderCase& c = GetParam();
    test::StatusIslandTestWorld world;
    world.language.setLanguage(c.language);
    const QDateTime now = world.clock.now();
    TodoTaskList tasks;
    // The loop indexes this array with no check, so a case may ask for six tasks at most. The
    // second title contains markup, so the rendered row shows how such text is drawn.
    const char* titles[] = {"Send the quarterly report to finance before the review meeting",
                            "Call <b>Alex</b>",
                            "Book train tickets",
                            "Review pull request",
                            "Water the plants",
                            "Plan the offsite"};
    // The second task is 30 minutes overdue. Those at even indexes are due 5400 * (i + 1) seconds
    // ahead, so 1.5, 4.5 and 7.5 hours, and those at 3 and 5 have no due time. Priorities cycle
    // through three values, so the six-task case mixes dated, undated and overdue rows.
    for (int i = 0; i < c.taskCount; ++i) {
        tasks.append(
            islandTask(QString::fromUtf8(titles[i]), now.addSecs(i),
                       i == 1 ? std::optional(now.addSecs(-1800))
                              : (i % 2 == 0 ? std::optional(now.addSecs(5400 * (i + 1))) : std::nullopt),
                       static_cast<TodoTaskPriority>(i % 3)));
    }
    world.tasks.setTasks(tasks);
    auto controller = world.makeController();
    controller->configure(world.services());
    // Runs the work that configuring queued with no delay, before the pointer moves or the panel
    // is read.
    world.clock.advance(0ms);
    if (c.expanded) {
        // The point has to lie on the compact island, because the next poll, 80 ms later, is what
        // opens it.
        world.pointer = QPoint(720, 10);
        world.clock.advance(80ms);
        ASSERT_EQ(controller->state(), StatusIslandState::Expanded);
        world.clock.advance(1000ms); // the spring comes to rest
    }
    StatusIslandPanel& panel = *controller->panel();
    const QImage island = test::renderWidget(panel);
    // The backdrop is 40 larger each way and the island is drawn at (20, 0), so it has 20 on
    // either side and stays flush with the top. The island's own image is left untouched because
    // the transparency check below needs its alpha, which the opaque backdrop would hide.
    QImage image(island.size() + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(226, 230, 236));
    // The painter is a temporary that ends with this statement, so drawing is finished before the
    // image is written.
    QPainter(&image).drawImage(QPoint(20, 0), island);
    test::writeRenderIfRequested(
        image, QStringLiteral("island-%1-%2-%3")
                   .arg(c.expanded ? QStringLiteral("expanded") : QStringLiteral("compact"),
                        QString::fromLatin1(c.name), c.language == AppLanguage::Chinese ? "zh" : "en"));

    StatusIslandSurface& surface = *controller->hostingView()->rootView()->surface();
    // The badge counts every task while the expanded list stops at four rows: with six tasks the
    // badge reads 6 and four rows are built.
    EXPECT_EQ(surface.header()->badgeText(), QString::number(c.taskCount));
    if (c.expanded) {
        EXPECT_EQ(surface.expandedContent()->rows().size(), std::min(c.taskCount, 4));
    }
    // The island's fill is near black; the corner of an expanded panel's margin stays clear.
    const QRect islandRect = surface.geometry();
    // The widget's geometry is used directly as pixel coordinates, which holds as long as the
    // image has one pixel per widget unit.
    EXPECT_LT(qGray(island.pixel(islandRect.center().x(), islandRect.top() + 2)), 20);
    // Only an expanded panel is larger than its island. In the compact state the two have the same
    // size, so there is no margin to test.
    if (c.expanded) {
        EXPECT_EQ(qAlpha(island.pixel(2, island.height() - 2)), 0);
    }
}

// Three task counts in two states and two languages make the twelve cases.
INSTANTIATE_TEST_SUITE_P(States, StatusIslandRenderTest,
                         ::testing::Values(RenderCase{"empty", 0, false, AppLanguage::English},
                                           RenderCase{"one", 1, false, AppLanguage::English},
                                           RenderCase{"many", 6, false, AppLanguage::English},
                                           RenderCase{"empty", 0, true, AppLanguage::English},
                                           RenderCase{"one", 1, true, AppLanguage::English},
                                           RenderCase{"many", 6, true, AppLanguage::English},
                                           RenderCase{"empty", 0, false, AppLanguage::Chinese},
                                           RenderCase{"one", 1, false, AppLanguage::Chinese},
                                           RenderCase{"many", 6, false, AppLanguage::Chinese},
                                           RenderCase{"empty", 0, true, AppLanguage::Chinese},
                                           RenderCase{"one", 1, true, AppLanguage::Chinese},
                                           RenderCase{"many", 6, true, AppLanguage::Chinese}),
                         [](const auto& info) {
                             // GoogleTest requires distinct names, and the three parts together
                             // provide that, as in CompactmanyEn and ExpandedmanyZh.
                             return std::string(info.param.expanded ? "Expanded" : "Compact") +
                                    info.param.name +
                                    (info.param.language == AppLanguage::Chinese ? "Zh" : "En");
                         });

// The texts and colours of the edge cases, read from the views.
TEST(StatusIslandContentTest, HeaderAndRowsFollowDeadlinesAndLanguage)
{
    test::StatusIslandTestWorld world;
    const QDateTime now = world.clock.now();
    const StatusIslandMetrics metrics(StatusIslandScreenGeometry::fallback(), false, false);
    StatusIslandHeaderContent header(metrics);
    const TodoTask late = islandTask(QStringLiteral("Late"), now, now.addSecs(-60), TodoTaskPriority::Low);
    const TodoTask later = islandTask(QStringLiteral("Later"), now, now.addSecs(60), TodoTaskPriority::Low);

    header.setContent({{}, {}, false, false, now}, metrics);
    EXPECT_EQ(header.title(), QStringLiteral("Vellomark"));
    EXPECT_EQ(header.titleColor(), QColor::fromRgbF(1, 1, 1, 0.94f));
    EXPECT_EQ(header.badgeText(), QStringLiteral("0"));
    EXPECT_EQ(header.badgeTextColor(), QColor(Qt::black));

    // The title comes from the second list and the badge's alarm does not: Later is due in 60
    // seconds, so the title stays white, although the overdue task in the first list goes with a
    // red badge.
    header.setContent({{late, later}, {later}, true, false, now}, metrics);
    EXPECT_EQ(header.title(), isolatedText(QStringLiteral("Later")));
    EXPECT_EQ(header.titleColor(), QColor::fromRgbF(1, 1, 1, 0.94f))
        << "only the named task colours the title";
    EXPECT_EQ(header.badgeFill(), StatusIslandStyle::alertRed());
    header.setContent({{late}, {late}, true, false, now}, metrics);
    EXPECT_EQ(header.titleColor(), StatusIslandStyle::overdueRed());
    EXPECT_FALSE(header.showsChevron());
    header.setContent({{late}, {late}, true, true, now},
                      StatusIslandMetrics(StatusIslandScreenGeometry::fallback(), true, false));
    EXPECT_TRUE(header.showsChevron());

    // Beside a housing of compact height 38 the aeroplane is 22 high; of 32, 20 high.
    StatusIslandScreenGeometry housing;
    // The inset of 40 alone makes a housing here. It is set back to zero below so that the strips,
    // 200 apart and 32 high, decide the compact height instead. The width follows the height at a
    // fixed ratio: 39.33 / 22 and 35.76 / 20 are both about 1.788.
    housing.safeAreaTopInset = 40;
    header.setContent({}, StatusIslandMetrics(housing, false, false));
    EXPECT_NEAR(header.planeFrame().height(), 22, 1e-9);
    EXPECT_NEAR(header.planeFrame().width(), 39.33, 0.01);
    housing.safeAreaTopInset = 0;
    housing.auxiliaryTopLeftArea = QRectF(0, 0, 620, 32);
    housing.auxiliaryTopRightArea = QRectF(820, 0, 620, 32);
    header.setContent({}, StatusIslandMetrics(housing, false, false));
    EXPECT_NEAR(header.planeFrame().height(), 20, 1e-9);
    EXPECT_NEAR(header.planeFrame().width(), 35.76, 0.01);

    // The two empty arguments leave the row without callbacks, which is enough because no button
    // is pressed.
    StatusIslandTaskRow lateRow(late, now, {}, {}, world.language);
    EXPECT_TRUE(lateRow.isOverdue());
    EXPECT_EQ(lateRow.dotColor(), StatusIslandStyle::alertRed()) << "red whatever its priority";
    EXPECT_TRUE(lateRow.dueLine().startsWith(QStringLiteral("Overdue ")));
    StatusIslandTaskRow undated(islandTask(QStringLiteral("No date"), now), now, {}, {}, world.language);
    EXPECT_TRUE(undated.dueLine().isEmpty());
    // Times read as in the Today list, 24-hour, in either language.
    const QDateTime earlyTomorrow(now.toLocalTime().date().addDays(1), QTime(1, 55), Qt::LocalTime);
    StatusIslandTaskRow early(
        islandTask(QStringLiteral("Early"), now, earlyTomorrow.toUTC(), TodoTaskPriority::Low), now, {}, {},
        world.language);
    EXPECT_EQ(early.dueLine(), QStringLiteral("01:55"));
    EXPECT_EQ(undated.dotColor(), StatusIslandStyle::mediumAmber());
    // The rows already exist when the language changes, so the new tooltips and due line show that
    // they update in place. The early row's text has no words to translate and must stay the same.
    world.language.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(lateRow.completeButton()->toolTip(), ui::plainToolTip(QStringLiteral(u"已完成")));
    EXPECT_EQ(lateRow.snoozeButton()->toolTip(), ui::plainToolTip(QStringLiteral(u"稍后提醒")));
    EXPECT_TRUE(lateRow.dueLine().startsWith(QStringLiteral(u"已逾期")));
    EXPECT_EQ(early.dueLine(), QStringLiteral("01:55"));
}

} // namespace
