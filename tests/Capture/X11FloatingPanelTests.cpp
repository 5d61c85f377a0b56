#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vellomark::test::waitUntil;
using vellomark::test::XvfbSession;

struct PanelDesktop {
    bool compositorShadows;
    bool chinese;
};

// Reads lines from the probe until one starts with `prefix`; its words, none when the probe
// ended first.
QStringList waitForLine(QProcess& probe, const QString& prefix)
{
    QStringList words;
    waitUntil([&] {
        while (probe.canReadLine()) {
            const QString line = QString::fromUtf8(probe.readLine()).trimmed();
            if (line.startsWith(prefix)) {
                words = line.split(' ');
                return true;
            }
        }
        return probe.state() == QProcess::NotRunning;
    });
    return words;
}

// The pixels darker than the card's outline at each rounded corner of `card` on `screen`: in the
// square of the corner, those outside a circle a little smaller than the corner's (the card's edge
// and the desktop beyond it). One list per corner, "x,y (grey)".
QList<QStringList> cornerFringes(const QImage& screen, const QRect& card, qreal radius)
{
    constexpr int kDarkest = 150;
    const int side = static_cast<int>(std::ceil(radius));
    QList<QStringList> corners;
    for (const QPoint corner : {card.topLeft(), card.topRight(), card.bottomLeft(), card.bottomRight()}) {
        const int outX = corner.x() == card.left() ? -1 : 1;
        const int outY = corner.y() == card.top() ? -1 : 1;
        const QPointF centre(corner.x() - outX * radius, corner.y() - outY * radius);
        QStringList dark;
        for (int i = -2; i < side; ++i) {
            for (int j = -2; j < side; ++j) {
                const QPoint point(corner.x() - outX * i, corner.y() - outY * j);
                const QPointF offset = QPointF(point) - centre;
                if (std::hypot(offset.x(), offset.y()) < radius - 3 || !screen.rect().contains(point)) {
                    continue;
                }
                const int grey = qGray(screen.pixel(point));
                if (grey < kDarkest) {
                    dark << QStringLiteral("%1,%2 (%3)").arg(point.x()).arg(point.y()).arg(grey);
                }
            }
        }
        corners << dark;
    }
    return corners;
}

// The floating review and confirmation panel of the real capture road, under openbox, with
// and without a compositing manager that casts window shadows (xcompmgr -c), over a white
// desktop. Around the visible card the desktop shows: no dark halo over the margins the
// window is cut away at, nor a shadow of the window's rectangle; and the card's rounded corners
// have no dark fringe where no compositing manager blends their edge.
class X11FloatingPanelTest : public ::testing::TestWithParam<PanelDesktop> {};

TEST_P(X11FloatingPanelTest, NoHaloAroundTheCard)
{
    const PanelDesktop desktop = GetParam();
    XvfbSession::Options options{1280, 800, desktop.compositorShadows};
    options.compositorShadows = desktop.compositorShadows;
    options.windowManager = true;
    XvfbSession server(options);
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    ASSERT_TRUE(server.hasWindowManager()) << "openbox (scripts/setup.sh installs it)";
    QProcess probe;
    probe.setProcessEnvironment(server.environment());
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(VELLOMARK_FLOATING_PANEL_PROBE_PATH),
                desktop.chinese ? QStringList{QStringLiteral("--chinese")} : QStringList{});
    ASSERT_TRUE(probe.waitForStarted(vellomark::test::kGenerousWaitMs));

    const QString suffix = QStringLiteral("-x11-%1-%2")
                               .arg(desktop.compositorShadows ? "composited-shadows" : "plain")
                               .arg(desktop.chinese ? "zh" : "en");
    for (const char* stage : {"REVIEW", "CONFIRMATION"}) {
        SCOPED_TRACE(stage);
        if (QByteArray(stage) == "CONFIRMATION") {
            probe.write("CONFIRM\n");
        }
        const QStringList shown = waitForLine(probe, QString::fromLatin1(stage));
        ASSERT_EQ(shown.size(), 7) << shown.join(' ').toStdString();
        const QRect card(shown[2].toInt(), shown[3].toInt(), shown[4].toInt(), shown[5].toInt());
        const qreal radius = shown[6].toDouble();

        // The screen once the compositor has drawn the card's header (dark title text), and two
        // screens in a row are the same.
        const QString shot =
            QDir(QDir::tempPath())
                .filePath(QStringLiteral("floating-panel-%1.png").arg(QCoreApplication::applicationPid()));
        QImage screen;
        waitUntil([&] {
            if (server.run(QStringLiteral("import"), {"-window", "root", shot}) != 0) {
                return false;
            }
            const QImage previous = screen;
            screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
            if (screen.isNull() || screen != previous) {
                return false;
            }
            for (int x = card.left() + 20; x < card.left() + 300; ++x) {
                if (qGray(screen.pixel(x, card.top() + 35)) < 80) {
                    return true;
                }
            }
            return false;
        });
        QFile::remove(shot);
        ASSERT_FALSE(screen.isNull());
        vellomark::test::writeRenderIfRequested(screen, (QByteArray(stage) == "REVIEW"
                                                             ? QStringLiteral("capture-review")
                                                             : QStringLiteral("confirmation")) +
                                                            suffix);

        // Just outside the card on every side (past the card's own hairline), and farther out
        // where the cut-away margins of the review's window lie.
        QStringList darkened;
        for (const int distance : {4, 12, 24, 60}) {
            for (const QPoint point : {QPoint(card.left() - distance, card.center().y()),
                                       QPoint(card.right() + distance, card.center().y()),
                                       QPoint(card.center().x(), card.top() - distance),
                                       QPoint(card.center().x(), card.bottom() + distance),
                                       QPoint(card.right() + distance, card.bottom() + distance)}) {
                if (screen.rect().adjusted(0, 0, 0, -2).contains(point) && qGray(screen.pixel(point)) < 245) {
                    darkened << QStringLiteral("%1,%2 (%3)")
                                    .arg(point.x())
                                    .arg(point.y())
                                    .arg(qGray(screen.pixel(point)));
                }
            }
        }
        EXPECT_EQ(darkened.join(QStringLiteral("; ")).toStdString(), "")
            << "card " << card.x() << "," << card.y() << " " << card.width() << "x" << card.height();

        // The rounded corners are clean against the desktop: where the card's edge and the
        // desktop meet (from a little inside the curve to past the corner) nothing is darker than
        // the card's faint outline, whether or not a compositing manager blends the edge.
        const QList<QStringList> fringes = cornerFringes(screen, card, radius);
        QStringList dark;
        for (const QStringList& corner : fringes) {
            dark << corner;
        }
        EXPECT_EQ(dark.mid(0, 12).join(QStringLiteral("; ")).toStdString(), "")
            << dark.size() << " dark pixels at the corners of the card " << card.x() << "," << card.y() << " "
            << card.width() << "x" << card.height() << " (radius " << radius << ")";
    }

    probe.write("QUIT\n");
    ASSERT_TRUE(probe.waitForFinished(vellomark::test::kGenerousWaitMs));
    EXPECT_EQ(probe.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktop, X11FloatingPanelTest,
                         ::testing::Values(PanelDesktop{true, false}, PanelDesktop{false, false},
                                           PanelDesktop{true, true}, PanelDesktop{false, true}),
                         [](const auto& info) {
                             return std::string(info.param.compositorShadows ? "CompositedWithShadows"
                                                                             : "Plain") +
                                    (info.param.chinese ? "Chinese" : "English");
                         });

} // namespace
