#include "Capture/FloatingCapturePipelineController.h"
#include "Capture/MockAIClient.h"
#include "Capture/OCRReviewSheet.h"
#include "Confirmation/TaskConfirmationView.h"
#include "Core/CoreDataLocalStore.h"
#include "Platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

// End-to-end: the real Vellomark binary under a private X server, with the offline AI
// client. Known text is put on the screen, the hot key is pressed, the text is framed with
// the pointer, the review and the confirmation are accepted, and the tasks are found in
// the database.

namespace vellomark {
namespace {

const QSize kScreen(1600, 1000);
const QStringList kLines = {QStringLiteral("Buy milk tomorrow"), QStringLiteral("Call Ann at five")};

// Where `button` of a view laid out at `size` is, relative to the view.
QPoint centreOf(QWidget& view, QAbstractButton* button, QSize size)
{
    view.resize(size);
    view.show();
    QCoreApplication::processEvents();
    return button->mapTo(&view, button->rect().center());
}

class CaptureEndToEndTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override
    {
        if (!xvfb.isRunning()) {
            GTEST_SKIP() << "no X server: " << xvfb.error().toStdString();
        }
        QProcessEnvironment environment = xvfb.environment();
        environment.remove(QStringLiteral("XCTestConfigurationFilePath"));
        environment.insert(QStringLiteral("VELLOMARK_USE_MOCK_AI"), QStringLiteral("1"));
        app.setProcessEnvironment(environment);
        QObject::connect(&app, &QProcess::readyReadStandardError,
                         [this] { log += app.readAllStandardError(); });
        QObject::connect(&app, &QProcess::readyReadStandardOutput,
                         [this] { output += app.readAllStandardOutput(); });
        text.setProcessEnvironment(environment);
    }

    void TearDown() override
    {
        for (QProcess* process : {&app, &text}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(test::kGenerousWaitMs);
            }
        }
    }

    bool waitForLog(const char* line)
    {
        return test::waitUntil([&] { return log.contains(line) || app.state() == QProcess::NotRunning; }) &&
               log.contains(line);
    }

    int visibleVellomarkWindows() const
    {
        QByteArray found;
        xvfb.run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Vellomark$"}, &found);
        return static_cast<int>(found.trimmed().isEmpty() ? 0 : found.trimmed().split('\n').size());
    }

    bool xdotool(const QStringList& arguments) const
    {
        return xvfb.run(QStringLiteral("xdotool"), arguments) == 0;
    }

    bool click(QPoint point) const
    {
        return xdotool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
    }

    test::XvfbSession xvfb{test::XvfbSession::Options{kScreen.width(), kScreen.height(), false}};
    QProcess app;
    QProcess text;
    QByteArray log;
    QByteArray output;
};

TEST_F(CaptureEndToEndTest, HotKeyToStoredTasksWithTheOfflineClient)
{
    app.start(QStringLiteral(VELLOMARK_APP_PATH), {"--log-to-stderr", "--report-first-paint"});
    ASSERT_TRUE(test::waitUntil([&] {
        return output.contains("first-paint") || app.state() == QProcess::NotRunning;
    })) << log.toStdString();
    ASSERT_TRUE(waitForLog("event=capture_hotkey_registered")) << log.toStdString();

    text.start(QStringLiteral(VELLOMARK_CAPTURE_TEXT_PROBE_PATH),
               QStringList{"60", "60", "760", "220"} + kLines);
    ASSERT_TRUE(test::waitUntil([&] { return text.canReadLine() || text.state() == QProcess::NotRunning; }));
    ASSERT_EQ(text.readLine().trimmed(), QByteArray("READY"));

    const int windowsBefore = visibleVellomarkWindows();
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+space"}));
    ASSERT_TRUE(waitForLog("event=capture_started")) << log.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return visibleVellomarkWindows() > windowsBefore; }))
        << "the overlay is up";
    ASSERT_TRUE(xdotool({"mousemove", "64", "64", "mousedown", "1", "mousemove", "400", "200", "mousemove",
                         "816", "276", "mouseup", "1"}));
    ASSERT_TRUE(waitForLog("event=ocr_completed")) << log.toStdString();

    // Where the buttons are: the panel is centred on the screen, the review sheet in the panel.
    const QRect panel =
        FloatingCapturePipelineController::panelRect(FloatingCapturePipelineController::kReviewSize,
                                                     std::nullopt, {{1, QRect(QPoint(), kScreen), 1, true}});
    OCRReviewSheet sheet({QUuid::createUuid(), kLines.join('\n'), std::nullopt, false},
                         OCRReviewPresentationContext::floatingPanel, {});
    const QSize sheetSize = sheet.sizeHint();
    const QPoint sheetOrigin = panel.topLeft() + QPoint((panel.width() - sheetSize.width()) / 2,
                                                        (panel.height() - sheetSize.height()) / 2);
    const QPoint extract = sheetOrigin + centreOf(sheet, sheet.extractButton(), sheetSize);
    // The overlay has gone and the review panel is up.
    ASSERT_TRUE(test::waitUntil([&] { return visibleVellomarkWindows() == windowsBefore + 1; }));
    ASSERT_TRUE(click(extract));
    ASSERT_TRUE(waitForLog("event=confirm_modal_opened")) << log.toStdString();
    EXPECT_TRUE(log.contains("event=ai_extract_completed metadata_keys=duration_ms,needs_review_count"));

    TaskConfirmationView confirmation({QUuid::createUuid(), std::nullopt,
                                       MockAIClient::extract(kLines.join('\n')), false, kLines.join('\n')},
                                      {});
    const QPoint add = panel.topLeft() + centreOf(confirmation, confirmation.addButton(), panel.size());
    ASSERT_TRUE(click(add));
    ASSERT_TRUE(waitForLog("event=task_created")) << log.toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return visibleVellomarkWindows() == windowsBefore; }))
        << "the panel closes";

    const std::optional<TodoTaskList> stored =
        CoreDataLocalStore(QString(), false, std::make_shared<UserDefaults>(UserDefaults::standardFilePath()))
            .load();
    ASSERT_TRUE(stored.has_value());
    QStringList titles;
    for (const TodoTask& task : *stored) {
        titles << task.title;
    }
    EXPECT_TRUE(titles.filter(QStringLiteral("milk"), Qt::CaseInsensitive).size() == 1)
        << titles.join(" | ").toStdString();
    EXPECT_TRUE(titles.filter(QStringLiteral("Ann"), Qt::CaseInsensitive).size() == 1)
        << titles.join(" | ").toStdString();
    EXPECT_FALSE(log.contains("capture_pipeline_failed"));
}

} // namespace
} // namespace vellomark
