#include "support/RenderOutput.h"
#include "support/Waits.h"
#include "support/XvfbSession.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using vellomark::test::XvfbSession;

// How the desktop draws windows in a test.
enum class Desktop { Plain, Composited, CompositedWithShadows };

// One flight of the real panel on a private X server, over a white backdrop, with and
// without a compositing manager, and with one that casts window shadows.
class X11FlightPanelTest : public ::testing::TestWithParam<Desktop> {
protected:
    QString readLine(QProcess& probe)
    {
        QDeadlineTimer deadline(vellomark::test::kGenerousWaitMs);
        while (!probe.canReadLine() && !deadline.hasExpired()) {
            if (!probe.waitForReadyRead(100) && probe.state() == QProcess::NotRunning) {
                break;
            }
        }
        return QString::fromUtf8(probe.readLine()).trimmed();
    }
};

bool near(QRgb pixel, QColor expected, int tolerance = 24)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

int countNear(const QImage& image, const QRect& area, QColor expected)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            count += near(image.pixel(x, y), expected) ? 1 : 0;
        }
    }
    return count;
}

TEST_P(X11FlightPanelTest, FlightDrawsOverTheDesktopAndEndsByItself)
{
    const bool compositor = GetParam() != Desktop::Plain;
    XvfbSession::Options options{1280, 800, compositor};
    options.compositorShadows = GetParam() == Desktop::CompositedWithShadows;
    XvfbSession server(options);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    QTemporaryDir output;
    ASSERT_TRUE(output.isValid());
    QProcess probe;
    probe.setProcessEnvironment(server.environment());
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(VELLOMARK_FLIGHT_PROBE_PATH), {QStringLiteral("--reduce-motion")});
    ASSERT_TRUE(probe.waitForStarted(vellomark::test::kGenerousWaitMs));
    const QStringList ready = readLine(probe).split(' ');
    ASSERT_EQ(ready.size(), 5) << ready.join(' ').toStdString();
    ASSERT_EQ(ready[0], QStringLiteral("READY"));
    const QRect panel(ready[1].toInt(), ready[2].toInt(), ready[3].toInt(), ready[4].toInt());
    EXPECT_EQ(panel, QRect(0, 74, 1280, 336));

    const QString shot = output.filePath(QStringLiteral("screen.png"));
    ASSERT_EQ(server.run(QStringLiteral("import"), {"-window", "root", shot}), 0);
    const QImage screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(screen.isNull());
    vellomark::test::writeRenderIfRequested(
        screen, GetParam() == Desktop::Plain        ? QStringLiteral("flight-x11-shaped-en")
                : GetParam() == Desktop::Composited ? QStringLiteral("flight-x11-composited-en")
                                                    : QStringLiteral("flight-x11-composited-shadows-en"));

    // Around the aeroplane and banner the desktop shows, not a black strip nor a window
    // shadow, above, in and below the panel's strip.
    for (const QPoint point : {QPoint(5, 80), QPoint(1270, 400), QPoint(40, 300), QPoint(1200, 90),
                               QPoint(640, 66), QPoint(20, 70)}) {
        EXPECT_TRUE(near(screen.pixel(point), Qt::white, 2)) << point.x() << "," << point.y();
    }
    // The banner's cloth (centre 405, 218) and the primary action (centre 666, 366) are drawn.
    EXPECT_GT(countNear(screen, QRect(255, 180, 300, 80), QColor::fromRgbF(0.1f, 0.78f, 0.93f)), 2000);
    // The primary action: black at 0.78, over the white backdrop when composited; a shaped
    // window shows its pixels as they are.
    EXPECT_GT(countNear(screen, QRect(630, 352, 72, 28), compositor ? QColor(56, 56, 56) : QColor(0, 0, 0)),
              500);

    QString line;
    while (!(line = readLine(probe)).isEmpty() && !line.startsWith(QLatin1String("DISMISSED"))) {
    }
    EXPECT_EQ(line, QStringLiteral("DISMISSED auto"));
    ASSERT_TRUE(probe.waitForFinished(vellomark::test::kGenerousWaitMs));
    EXPECT_EQ(probe.exitCode(), 0);
}

// The desktop's animation switch as a settings manager publishes it on the X server decides
// whether the aeroplane moves, and a change is followed by the next flight of a running
// application (here, the next probe on the same server).
TEST(X11FlightMotionTest, FollowsTheDesktopsAnimationSwitch)
{
    XvfbSession server(XvfbSession::Options{1280, 800, false});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QProcessEnvironment environment = server.environment();
    // Nothing of this machine's own desktop settings takes part.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), config.path());
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    for (const auto& [published, reduced] :
         std::vector<std::pair<int, bool>>{{0, true}, {1, false}, {0, true}}) {
        SCOPED_TRACE(published);
        ASSERT_TRUE(
            server.publishXSettings(vellomark::test::xsettingsList({{"Gtk/EnableAnimations", published}})));
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(VELLOMARK_FLIGHT_PROBE_PATH), {QStringLiteral("--desktop-motion")});
        ASSERT_TRUE(probe.waitForStarted(vellomark::test::kGenerousWaitMs));
        QString line;
        QDeadlineTimer deadline(vellomark::test::kGenerousWaitMs);
        while (!line.startsWith(QLatin1String("PROGRESS")) && !deadline.hasExpired()) {
            if (!probe.canReadLine() && !probe.waitForReadyRead(100) &&
                probe.state() == QProcess::NotRunning) {
                break;
            }
            while (probe.canReadLine() && !line.startsWith(QLatin1String("PROGRESS"))) {
                line = QString::fromUtf8(probe.readLine()).trimmed();
            }
        }
        ASSERT_TRUE(line.startsWith(QLatin1String("PROGRESS"))) << line.toStdString();
        const double progress = line.section(' ', 1).toDouble();
        if (reduced) {
            EXPECT_EQ(progress, 1.0) << "the aeroplane stands at the centre";
        } else {
            EXPECT_LT(progress, 1.0) << "the aeroplane flies";
        }
        probe.kill();
        probe.waitForFinished(vellomark::test::kGenerousWaitMs);
    }
}

INSTANTIATE_TEST_SUITE_P(Display, X11FlightPanelTest,
                         ::testing::Values(Desktop::Plain, Desktop::Composited,
                                           Desktop::CompositedWithShadows),
                         [](const auto& info) {
                             return info.param == Desktop::Plain        ? "Shaped"
                                    : info.param == Desktop::Composited ? "Composited"
                                                                        : "CompositedWithShadows";
                         });

} // namespace
