#include "support/Waits.h"
#include "support/XvfbSession.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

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

// The real island on a private X server without a window manager: placed at the top centre,
// not focused when shown, letting clicks through outside the island, and told of clicks
// elsewhere by the window system.
TEST(X11StatusIslandTest, ShownAtTheTopCentreUnfocusedAndPassesClicksThrough)
{
    XvfbSession server(XvfbSession::Options{1280, 800, false});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    QProcess probe;
    probe.setProcessEnvironment(server.environment());
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(VELLOMARK_ISLAND_PROBE_PATH), QStringList());
    ASSERT_TRUE(probe.waitForStarted(vellomark::test::kGenerousWaitMs));
    const QStringList ready = waitForLine(probe, QStringLiteral("READY")).split(' ');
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

} // namespace
