#include "probe/SelectionPattern.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"
#include "support/Waits.h"
#include "support/XvfbSession.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using vellomark::test::XvfbSession;

namespace {

// The selection probe on a private X server, driven by xdotool.
class X11SelectionTest : public ::testing::Test {
protected:
    void SetUp() override { startProbe({}); }

    // Starts the probe with `arguments` after the image path; unless they ask for a menu
    // first, returns once the overlay is up.
    void startProbe(const QStringList& arguments)
    {
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(output.isValid());
        probe.setProcessEnvironment(server.environment());
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(VELLOMARK_CAPTURE_PROBE_PATH), QStringList{imagePath()} + arguments);
        ASSERT_TRUE(probe.waitForStarted(vellomark::test::kGenerousWaitMs));
        if (!arguments.contains(QStringLiteral("--from-menu"))) {
            ASSERT_EQ(readLine(), QStringLiteral("READY"));
        }
    }

    // Drags out the region from (200, 150) to (520, 390) and expects exactly the pattern
    // there in the captured image.
    void expectTheDraggedRegionHoldsThePattern()
    {
        // The server hands the pointer events to the overlay in the order they were made.
        xdotool({"mousemove", "200", "150", "mousedown", "1", "mousemove", "300", "250", "mousemove", "520",
                 "390", "mouseup", "1"});
        expectTheRegionHoldsThePattern(QRect(200, 150, 320, 240));
    }

    // Expects the probe to report `region` (screen pixels, origin top-left) and to have saved
    // exactly the pattern there.
    void expectTheRegionHoldsThePattern(const QRect& expected)
    {
        const QStringList region = readLine().split(' ');
        ASSERT_TRUE(probe.waitForFinished(vellomark::test::kGenerousWaitMs));
        EXPECT_EQ(probe.exitCode(), 0);
        ASSERT_EQ(region.size(), 6) << region.join(' ').toStdString();
        EXPECT_EQ(region[0], QStringLiteral("REGION"));
        // Desktop space counts y upwards from the bottom of the 800-pixel screen.
        EXPECT_EQ(region.mid(1, 4),
                  (QStringList{QString::number(expected.x()),
                               QString::number(800 - expected.y() - expected.height()),
                               QString::number(expected.width()), QString::number(expected.height())}));
        EXPECT_GT(region[5].toUInt(), 0u);

        const QImage image(imagePath());
        ASSERT_EQ(image.size(), expected.size());
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) !=
                    (vellomark::test::selectionPatternPixel(expected.x() + x, expected.y() + y) & 0xFFFFFF)) {
                    ++wrong;
                }
            }
        }
        // Not one pixel of the overlay (dimming, frame, badge, loupe, crosshair) is in the image.
        EXPECT_EQ(wrong, 0);
    }

    void TearDown() override
    {
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished(5000);
        }
    }

    QString imagePath() const { return output.filePath(QStringLiteral("region.png")); }

    QString readLine(int timeoutMs = vellomark::test::kGenerousWaitMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!probe.canReadLine() && !deadline.hasExpired()) {
            if (!probe.waitForReadyRead(100) && probe.state() == QProcess::NotRunning) {
                break;
            }
        }
        return QString::fromUtf8(probe.readLine()).trimmed();
    }

    void xdotool(const QStringList& arguments)
    {
        ASSERT_EQ(server.run(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
    }

    XvfbSession server{XvfbSession::Options{1280, 800, false}};
    QTemporaryDir output;
    QProcess probe;
};

TEST_F(X11SelectionTest, DraggedRegionHoldsExactlyThePixelsShownThere)
{
    expectTheDraggedRegionHoldsThePattern();
}

// A capture started from a menu reads the screen once the menu is gone and the window it
// covered has drawn itself again: the menu is not frozen into the picture.
class X11SelectionFromMenuTest : public X11SelectionTest {
protected:
    void SetUp() override {}
};

TEST_F(X11SelectionFromMenuTest, TheMenuThatStartedTheCaptureIsNotInThePicture)
{
    startProbe({QStringLiteral("--from-menu")});
    const QStringList menu = readLine().split(' ');
    ASSERT_EQ(menu.size(), 3) << menu.join(' ').toStdString();
    ASSERT_EQ(menu[0], QStringLiteral("MENU"));
    xdotool({"mousemove", menu[1], menu[2], "click", "1"});
    ASSERT_EQ(readLine(), QStringLiteral("READY"));
    expectTheDraggedRegionHoldsThePattern();
}

TEST_F(X11SelectionTest, EscapeCancelsTheSelection)
{
    xdotool({"mousemove", "600", "400", "key", "Escape"});
    EXPECT_EQ(readLine(), QStringLiteral("ERROR Capture was cancelled."));
    ASSERT_TRUE(probe.waitForFinished(vellomark::test::kGenerousWaitMs));
    EXPECT_EQ(probe.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(imagePath()));
}

} // namespace

namespace {

// Keys only, in either language: the crosshair starts in the middle (640, 400); Ctrl+arrows
// move it 40 pixels, Shift frames the area from it, Return captures it. On the way the screen
// shows the area clear and, after Tab, the ring round "Cancel (Esc)".
class X11KeyboardSelectionTest : public X11SelectionTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        startProbe(GetParam() ? QStringList{QStringLiteral("--chinese")} : QStringList{});
    }

    // Takes screenshots until `shows` holds for one (or the wait ends) and returns the last.
    QImage screenWhere(const std::function<bool(const QImage&)>& shows)
    {
        const QString shot = output.filePath(QStringLiteral("screen.png"));
        QImage screen;
        vellomark::test::waitUntil([&] {
            if (server.run(QStringLiteral("import"), {"-window", "root", shot}) != 0) {
                return false;
            }
            screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
            return !screen.isNull() && shows(screen);
        });
        return screen;
    }
    QString shotName(const char* state) const
    {
        return QStringLiteral("capture-overlay-x11-%1-%2")
            .arg(QLatin1String(state), GetParam() ? "zh" : "en");
    }
};

TEST_P(X11KeyboardSelectionTest, KeyboardFramedRegionHoldsExactlyThePixelsShownThere)
{
    xdotool({"key", "--delay", "20", "--repeat", "11", "ctrl+Left"});
    xdotool({"key", "--delay", "20", "--repeat", "6", "ctrl+Up"});
    xdotool({"key", "--delay", "20", "--repeat", "8", "ctrl+shift+Right"});
    xdotool({"key", "--delay", "20", "--repeat", "6", "ctrl+shift+Down"});
    // A plain arrow moves the whole area 4 pixels; Shift+Left takes 4 pixels off its width.
    xdotool({"key", "--delay", "20", "Down", "shift+Left"});
    const auto untouched = [](const QImage& screen, QPoint at) {
        return (screen.pixel(at) & 0xFFFFFF) ==
               (vellomark::test::selectionPatternPixel(at.x(), at.y()) & 0xFFFFFF);
    };
    // The area (200, 164, 316, 240) is clear, the screen around it dimmed.
    QImage screen = screenWhere([&](const QImage& shot) {
        return untouched(shot, QPoint(300, 300)) && untouched(shot, QPoint(510, 398)) &&
               !untouched(shot, QPoint(520, 300));
    });
    EXPECT_TRUE(untouched(screen, QPoint(300, 300)) && !untouched(screen, QPoint(520, 300)));
    vellomark::test::writeRenderIfRequested(screen, shotName("keyboard-selection"));

    // Tab puts the ring on "Cancel (Esc)" (1118, 728, 130, 44): a light band just above it.
    xdotool({"key", "Tab"});
    const auto ringShows = [](const QImage& shot) {
        const QRgb band = shot.pixel(1183, 724);
        return qRed(band) > 215 && qGreen(band) > 215 && qBlue(band) > 215;
    };
    screen = screenWhere(ringShows);
    EXPECT_TRUE(ringShows(screen));
    vellomark::test::writeRenderIfRequested(screen, shotName("focus-cancel"));

    // Back to the area and capture it.
    xdotool({"key", "--delay", "20", "shift+Tab", "Return"});
    expectTheRegionHoldsThePattern(QRect(200, 164, 316, 240));
}

INSTANTIATE_TEST_SUITE_P(Languages, X11KeyboardSelectionTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Chinese" : "English"; });

// Return before any area is framed captures nothing: the selection stays until Escape.
TEST_F(X11SelectionTest, ReturnWithoutAnAreaKeepsTheSelectionOpen)
{
    xdotool({"key", "--delay", "20", "Return", "Left", "Return", "Tab", "Tab", "Return"});
    // Tab, Tab and Return pressed the help circle: still nothing captured, nothing cancelled.
    xdotool({"key", "--delay", "20", "shift+Tab", "Return"});
    EXPECT_EQ(readLine(), QStringLiteral("ERROR Capture was cancelled.")) << "Return on Cancel (Esc) cancels";
    ASSERT_TRUE(probe.waitForFinished(vellomark::test::kGenerousWaitMs));
    EXPECT_EQ(probe.exitCode(), 1);
}

} // namespace
