#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"
#include "support/Waits.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using vellomark::test::waitUntil;
using vellomark::test::XvfbSession;

// Reads lines from the probe until one starts with `prefix` (or the probe ends).
QString waitForLine(QProcess& probe, const QString& prefix)
{
    QDeadlineTimer deadline(vellomark::test::kGenerousWaitMs);
    while (!deadline.hasExpired()) {
        while (probe.canReadLine()) {
            const QString line = QString::fromUtf8(probe.readLine()).trimmed();
            if (line.startsWith(prefix)) {
                return line;
            }
        }
        if (!probe.waitForReadyRead(100) && probe.state() == QProcess::NotRunning) {
            break;
        }
    }
    return {};
}

// Starts the probe on `server` and returns the words of its READY line (none when it did
// not get there).
QStringList startProbe(QProcess& probe, const XvfbSession& server, const QStringList& arguments = {})
{
    probe.setProcessEnvironment(server.environment());
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(VELLOMARK_ISLAND_PROBE_PATH), arguments);
    if (!probe.waitForStarted(vellomark::test::kGenerousWaitMs)) {
        return {};
    }
    return waitForLine(probe, QStringLiteral("READY")).split(' ');
}

// The real island on a private X server without a window manager: placed at the top centre,
// not focused when shown, letting clicks through outside the island, and told of clicks
// elsewhere by the window system.
TEST(X11StatusIslandTest, ShownAtTheTopCentreUnfocusedAndPassesClicksThrough)
{
    XvfbSession server(XvfbSession::Options{1280, 800, false});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    QProcess probe;
    const QStringList ready = startProbe(probe, server);
    ASSERT_EQ(ready.size(), 3) << ready.join(' ').toStdString();
    const QString island = ready[1];
    const QString backdrop = ready[2];

    QByteArray geometry;
    ASSERT_EQ(server.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), island}, &geometry),
              0);
    EXPECT_TRUE(geometry.contains("Position: 472,0 ")) << geometry.constData();
    EXPECT_TRUE(geometry.contains("Geometry: 336x42")) << geometry.constData();

    QByteArray focus;
    ASSERT_EQ(server.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &focus), 0);
    EXPECT_NE(focus.trimmed(), island.toUtf8()) << "the island never takes the focus";
    EXPECT_EQ(focus.trimmed(), backdrop.toUtf8()) << "the backdrop keeps it";

    // Expanded, the panel is 552 × 348 from x 364; the island fills 500 × 322 of it.
    probe.write("HOVER_IN\n");
    ASSERT_FALSE(waitForLine(probe, QStringLiteral("PAINTED")).isEmpty());
    ASSERT_EQ(server.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), island}, &geometry),
              0);
    EXPECT_TRUE(geometry.contains("Geometry: 552x348")) << geometry.constData();

    // A click in the panel's margin below the island reaches the backdrop, and the window
    // system's watch reports it.
    ASSERT_EQ(server.run(QStringLiteral("xdotool"),
                         {QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("338"),
                          QStringLiteral("click"), QStringLiteral("1")}),
              0);
    QString click;
    bool reported = false;
    while (click.isEmpty() || !reported) {
        const QString line = waitForLine(probe, QString());
        ASSERT_FALSE(line.isEmpty()) << "the probe ended";
        if (line.startsWith(QLatin1String("BACKDROP_CLICK"))) {
            click = line;
        }
        reported = reported || line == QLatin1String("GLOBAL_PRESS");
    }
    EXPECT_EQ(click, QStringLiteral("BACKDROP_CLICK 640 338"));

    probe.write("QUIT\n");
    ASSERT_TRUE(probe.waitForFinished(vellomark::test::kGenerousWaitMs));
    EXPECT_EQ(probe.exitCode(), 0);
}

// The island stays above the application's flights and ordinary windows shown after it, with
// and without a window manager.
class X11StatusIslandStackingTest : public ::testing::TestWithParam<bool> {};

TEST_P(X11StatusIslandStackingTest, StaysAboveFlightsAndOrdinaryWindowsShownLater)
{
    const bool windowManager = GetParam();
    XvfbSession::Options options{1280, 800, false};
    options.windowManager = windowManager;
    XvfbSession server(options);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    ASSERT_EQ(server.hasWindowManager(), windowManager) << "openbox (scripts/setup.sh installs it)";
    QProcess probe;
    const QStringList ready = startProbe(probe, server);
    ASSERT_EQ(ready.size(), 3) << ready.join(' ').toStdString();
    const quint32 island = ready[1].toUInt();

    // Whether the island's top-level window lies above `other`'s; polled, as the window
    // manager restacks on its own time.
    auto islandAbove = [&](quint32 other) {
        QDeadlineTimer deadline(vellomark::test::kGenerousWaitMs);
        while (!deadline.hasExpired()) {
            const QList<quint32> order = server.stackingOrder();
            const qsizetype islandAt = order.indexOf(server.topLevelWindow(island));
            const qsizetype otherAt = order.indexOf(server.topLevelWindow(other));
            if (islandAt >= 0 && otherAt >= 0 && islandAt > otherAt) {
                return true;
            }
            QThread::msleep(20);
        }
        return false;
    };

    // Expanded, as the flight is most likely to cover its rows then.
    probe.write("HOVER_IN\n");
    ASSERT_FALSE(waitForLine(probe, QStringLiteral("PAINTED")).isEmpty());
    for (const char* command : {"FLIGHT\n", "WINDOW\n", "FLIGHT\n"}) {
        SCOPED_TRACE(command);
        probe.write(command);
        const QStringList shown = waitForLine(probe, QString::fromLatin1(command).trimmed()).split(' ');
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(islandAbove(shown[1].toUInt()));
    }

    probe.write("QUIT\n");
    ASSERT_TRUE(probe.waitForFinished(vellomark::test::kGenerousWaitMs));
    EXPECT_EQ(probe.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktop, X11StatusIslandStackingTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

// When the desktop's compositing manager runs: from before the island was made, or only
// after it (the island was then shaped to its outline).
enum class CompositorStart { Before, After, Never };

struct IslandDesktop {
    CompositorStart compositor;
    bool chinese;
};

// The real island under openbox, asking the X server whether a compositing manager runs as
// the application does, with one that casts window shadows (xcompmgr -c). Just outside the
// panel the desktop shows, not a grey box: the compositor casts no shadow over the margins
// around the island, compact and expanded.
class X11StatusIslandShadowTest : public ::testing::TestWithParam<IslandDesktop> {};

TEST_P(X11StatusIslandShadowTest, NoShadowBoxAroundTheIsland)
{
    const IslandDesktop desktop = GetParam();
    XvfbSession::Options options{1280, 800, desktop.compositor == CompositorStart::Before};
    options.compositorShadows = true;
    options.windowManager = true;
    XvfbSession server(options);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    ASSERT_TRUE(server.hasWindowManager()) << "openbox (scripts/setup.sh installs it)";
    QProcess probe;
    QStringList arguments{QStringLiteral("--compositing")};
    if (desktop.chinese) {
        arguments << QStringLiteral("--chinese");
    }
    const QStringList ready = startProbe(probe, server, arguments);
    ASSERT_EQ(ready.size(), 3) << ready.join(' ').toStdString();
    if (desktop.compositor == CompositorStart::After) {
        ASSERT_TRUE(server.startCompositor(true)) << "xcompmgr (scripts/setup.sh installs it)";
    }
    if (desktop.compositor == CompositorStart::Before) {
        // xcompmgr reads a window's kind from a field it has not yet set when the window
        // manager sizes a new frame before mapping it, and may keep a shadow made then for
        // any window, ours too, until the window next changes size (its own fault, which no
        // window can prevent). The island is expanded and collapsed once first, so the
        // compositor has seen it for what it is.
        probe.write("HOVER_IN\n");
        ASSERT_FALSE(waitForLine(probe, QStringLiteral("PAINTED")).isEmpty());
        probe.write("HOVER_OUT\n");
        ASSERT_FALSE(waitForLine(probe, QStringLiteral("COLLAPSED")).isEmpty());
    }

    const QString name = QStringLiteral("island-x11-%1-%2")
                             .arg(desktop.compositor == CompositorStart::Before  ? "composited-shadows"
                                  : desktop.compositor == CompositorStart::After ? "composited-shadows-later"
                                                                                 : "plain")
                             .arg(desktop.chinese ? "zh" : "en");
    // The screen once the compositor has drawn it and the island's motion has ended: polled,
    // as both take their own time.
    const auto screen = [&](const QString& state, QPoint islandPoint) {
        const QString shot =
            QDir(QDir::tempPath())
                .filePath(
                    QStringLiteral("island-%1-%2.png").arg(QCoreApplication::applicationPid()).arg(state));
        QImage image;
        waitUntil([&] {
            if (server.run(QStringLiteral("import"), {"-window", "root", shot}) != 0) {
                return false;
            }
            // Settled: the island is drawn and two screens in a row are the same.
            const QImage previous = image;
            image = QImage(shot).convertToFormat(QImage::Format_RGB32);
            return !image.isNull() && qGray(image.pixel(islandPoint)) < 60 && image == previous;
        });
        QFile::remove(shot);
        vellomark::test::writeRenderIfRequested(image,
                                                name.left(name.size() - 3) + "-" + state + name.right(3));
        return image;
    };
    const auto desktopAt = [](const QImage& image, const QList<QPoint>& points) {
        QStringList darkened;
        for (const QPoint point : points) {
            if (qGray(image.pixel(point)) < 245) {
                darkened << QStringLiteral("%1,%2 (%3)")
                                .arg(point.x())
                                .arg(point.y())
                                .arg(qGray(image.pixel(point)));
            }
        }
        return darkened;
    };

    // Compact, the panel is 336 × 42 from x 472.
    const QImage compact = screen(QStringLiteral("compact"), QPoint(640, 20));
    ASSERT_FALSE(compact.isNull());
    EXPECT_EQ(desktopAt(compact, {QPoint(464, 20), QPoint(816, 20), QPoint(640, 50), QPoint(480, 50)})
                  .join(QStringLiteral("; "))
                  .toStdString(),
              "");

    // Expanded, the panel is 552 × 348 from x 364; the island fills 500 × 322 of it.
    probe.write("HOVER_IN\n");
    ASSERT_FALSE(waitForLine(probe, QStringLiteral("PAINTED")).isEmpty());
    const QImage expanded = screen(QStringLiteral("expanded"), QPoint(640, 200));
    ASSERT_FALSE(expanded.isNull());
    EXPECT_EQ(desktopAt(expanded, {QPoint(368, 200), QPoint(912, 200), QPoint(640, 344), QPoint(356, 150),
                                   QPoint(924, 150), QPoint(640, 356)})
                  .join(QStringLiteral("; "))
                  .toStdString(),
              "");

    probe.write("QUIT\n");
    ASSERT_TRUE(probe.waitForFinished(vellomark::test::kGenerousWaitMs));
    EXPECT_EQ(probe.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktop, X11StatusIslandShadowTest,
                         ::testing::Values(IslandDesktop{CompositorStart::Before, false},
                                           IslandDesktop{CompositorStart::After, false},
                                           IslandDesktop{CompositorStart::Never, false},
                                           IslandDesktop{CompositorStart::Before, true},
                                           IslandDesktop{CompositorStart::After, true},
                                           IslandDesktop{CompositorStart::Never, true}),
                         [](const auto& info) {
                             const char* start =
                                 info.param.compositor == CompositorStart::Before  ? "CompositorBefore"
                                 : info.param.compositor == CompositorStart::After ? "CompositorAfter"
                                                                                   : "NoCompositor";
                             return std::string(start) + (info.param.chinese ? "Chinese" : "English");
                         });

} // namespace
