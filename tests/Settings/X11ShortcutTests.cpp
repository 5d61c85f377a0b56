#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QProcess>

#include <gtest/gtest.h>

// The shortcut recorder in the real window under a private X server: a new chord is
// recorded from the keyboard, saved and grabbed, and pressing it asks for a capture.

namespace vellomark {
namespace {

class X11ShortcutTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override
    {
        if (!xvfb.isRunning()) {
            GTEST_SKIP() << "no X server: " << xvfb.error().toStdString();
        }
        probe.setProcessEnvironment(xvfb.environment());
        QObject::connect(&probe, &QProcess::readyReadStandardOutput,
                         [this] { output += probe.readAllStandardOutput(); });
    }

    void TearDown() override
    {
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished(test::kGenerousWaitMs);
        }
    }

    bool waitForOutput(const char* text)
    {
        return test::waitUntil(
                   [&] { return output.contains(text) || probe.state() == QProcess::NotRunning; }) &&
               output.contains(text);
    }

    bool xdotool(const QStringList& arguments) const
    {
        return xvfb.run(QStringLiteral("xdotool"), arguments) == 0;
    }

    test::XvfbSession xvfb;
    QProcess probe;
    QByteArray output;
};

TEST_F(X11ShortcutTest, ARecordedChordIsGrabbedAndStartsACapture)
{
    probe.start(QStringLiteral(VELLOMARK_SETTINGS_PROBE_PATH), {});
    ASSERT_TRUE(waitForOutput("READY ")) << output.toStdString();
    const QList<QByteArray> ready = output.mid(output.indexOf("READY ")).split('\n').first().split(' ');
    ASSERT_EQ(ready.size(), 3);
    ASSERT_TRUE(
        xdotool({"mousemove", QString::fromLatin1(ready[1]), QString::fromLatin1(ready[2]), "click", "1"}));
    ASSERT_TRUE(waitForOutput("RECORDING")) << output.toStdString();
    // The new chord reaches the recorder, not a grab.
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+k"}));
    ASSERT_TRUE(waitForOutput("SAVED Ctrl + Shift + K")) << output.toStdString();
    EXPECT_FALSE(output.contains("CAPTURE_REQUESTED"));
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+k"}));
    EXPECT_TRUE(waitForOutput("CAPTURE_REQUESTED")) << output.toStdString();
}

} // namespace
} // namespace vellomark
