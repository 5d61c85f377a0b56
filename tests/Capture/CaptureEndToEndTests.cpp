#include "Capture/Core/MockAIClient.h"
#include "Capture/FloatingCapturePipelineController.h"
#include "Capture/OCRReviewSheet.h"
#include "Confirmation/TaskConfirmationView.h"
#include "Core/CoreDataLocalStore.h"
#include "Platform/SqliteDatabase.h"
#include "Platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <csignal>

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
        environment.insert(QStringLiteral("VELLOMARK_USE_MOCK_AI"), QStringLiteral("1"));
        app.setProcessEnvironment(environment);
        QObject::connect(&app, &QProcess::readyReadStandardError, [this] {
            const QByteArray read = app.readAllStandardError();
            log += read;
            sinceLaunch += read;
        });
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

    // Waits until the recognition models are in memory. The hot key starts loading them
    // while the region is framed, and the recognition's time limit counts from the release;
    // a sanitizer build on a busy machine can take longer than that limit to load them, so
    // the tests let go of the region only once they are loaded.
    bool waitForTheModels()
    {
        const auto last = [this](const char* event) { return sinceLaunch.lastIndexOf(event); };
        const auto settled = [&] {
            return last("event=ocr_models_loaded") > last("event=ocr_models_released") ||
                   last("event=ocr_models_unavailable") > last("event=ocr_models_loaded") ||
                   app.state() == QProcess::NotRunning;
        };
        return test::waitUntil(settled) &&
               last("event=ocr_models_loaded") >
                   std::max(last("event=ocr_models_released"), last("event=ocr_models_unavailable"));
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

    // Clicks `point` until the log shows `line`: a panel that has just come up may miss the
    // first click.
    bool clickUntilLogged(QPoint point, const char* line)
    {
        const qsizetype before = log.count(line);
        return test::waitUntil([&] {
                   click(point);
                   return test::waitUntil([&] { return log.count(line) > before; }, 3000) ||
                          app.state() == QProcess::NotRunning;
               }) &&
               log.count(line) > before;
    }

    // Starts the application and waits until its main window is drawn and its hot key taken.
    void launch()
    {
        log.clear();
        sinceLaunch.clear();
        output.clear();
        app.start(QStringLiteral(VELLOMARK_APP_PATH), {"--log-to-stderr", "--report-first-paint"});
        ASSERT_TRUE(test::waitUntil([&] {
            return output.contains("first-paint") || app.state() == QProcess::NotRunning;
        })) << log.toStdString();
        ASSERT_TRUE(waitForLog("event=capture_hotkey_registered")) << log.toStdString();
    }

    // Puts the known text on the screen, over the windows there.
    void showText()
    {
        if (text.state() != QProcess::NotRunning) {
            text.kill();
            text.waitForFinished(test::kGenerousWaitMs);
        }
        text.start(QStringLiteral(VELLOMARK_CAPTURE_TEXT_PROBE_PATH),
                   QStringList{"60", "60", "760", "220"} + kLines);
        ASSERT_TRUE(
            test::waitUntil([&] { return text.canReadLine() || text.state() == QProcess::NotRunning; }));
        ASSERT_EQ(text.readLine().trimmed(), QByteArray("READY"));
    }

    // Presses the hot key and waits for the selection overlay. Returns the number of
    // Vellomark windows on the screen before.
    int startCapture()
    {
        const int windowsBefore = visibleVellomarkWindows();
        EXPECT_TRUE(xdotool({"key", "ctrl+alt+space"}));
        EXPECT_TRUE(waitForLog("event=capture_started")) << log.toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return visibleVellomarkWindows() > windowsBefore; }))
            << "the overlay is up";
        return windowsBefore;
    }

    // Frames the known text in the running selection and waits for the review panel.
    void frameTextAndWaitForReview(int windowsBefore)
    {
        const qsizetype recognised = log.count("event=ocr_completed");
        ASSERT_TRUE(xdotool({"mousemove", "64", "64", "mousedown", "1", "mousemove", "400", "200",
                             "mousemove", "816", "276"}));
        ASSERT_TRUE(waitForTheModels()) << log.toStdString();
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
        ASSERT_TRUE(test::waitUntil([&] {
            return log.count("event=ocr_completed") > recognised || app.state() == QProcess::NotRunning;
        })) << log.toStdString();
        // The overlay has gone and the review panel is up.
        ASSERT_TRUE(test::waitUntil([&] { return visibleVellomarkWindows() == windowsBefore + 1; }));
    }

    // Frames the known text in the running selection with keys alone and waits until its
    // text is read. The crosshair starts in the middle of the screen (800, 500); Ctrl+arrows
    // move it 40 points and arrows 4, Shift with them frames the area from it, Return captures
    // it: the region (64, 64) to (816, 276), as the pointer frames it.
    void frameTextWithKeys()
    {
        const qsizetype recognised = log.count("event=ocr_completed");
        for (const auto& [key, times] : std::initializer_list<std::pair<const char*, int>>{
                 {"ctrl+Left", 18},
                 {"Left", 4},
                 {"ctrl+Up", 10},
                 {"Up", 9},
                 // Return before an area is framed captures nothing.
                 {"Return", 1},
                 {"ctrl+shift+Right", 18},
                 {"shift+Right", 8},
                 {"ctrl+shift+Down", 5},
                 {"shift+Down", 3}}) {
            ASSERT_TRUE(xdotool({"key", "--delay", "15", "--repeat", QString::number(times), key}));
        }
        ASSERT_TRUE(waitForTheModels()) << log.toStdString();
        ASSERT_TRUE(xdotool({"key", "Return"}));
        ASSERT_TRUE(test::waitUntil([&] {
            return log.count("event=ocr_completed") > recognised || app.state() == QProcess::NotRunning;
        })) << log.toStdString();
    }

    // Where the review panel shows the button `button` picks of its review sheet.
    static QPoint reviewButton(QAbstractButton* (OCRReviewSheet::*button)() const)
    {
        OCRReviewSheet sheet({QUuid::createUuid(), kLines.join('\n'), std::nullopt, false},
                             OCRReviewPresentationContext::floatingPanel, {});
        const QSize sheetSize = sheet.sizeHint();
        const QRect panel = reviewPanel();
        const QPoint sheetOrigin = panel.topLeft() + QPoint((panel.width() - sheetSize.width()) / 2,
                                                            (panel.height() - sheetSize.height()) / 2);
        return sheetOrigin + centreOf(sheet, (sheet.*button)(), sheetSize);
    }

    // Where the confirmation in the review panel shows its "Add" button.
    static QPoint confirmationAddButton()
    {
        TaskConfirmationView confirmation({QUuid::createUuid(), std::nullopt,
                                           MockAIClient::extract(kLines.join('\n')), false,
                                           kLines.join('\n')},
                                          {});
        return reviewPanel().topLeft() +
               centreOf(confirmation, confirmation.addButton(), reviewPanel().size());
    }

    // The panel is centred on the screen.
    static QRect reviewPanel()
    {
        return FloatingCapturePipelineController::panelRect(FloatingCapturePipelineController::kReviewSize,
                                                            std::nullopt,
                                                            {{1, QRect(QPoint(), kScreen), 1, true}});
    }

    // The surface and the selection hash of each completed capture, oldest first.
    static QList<std::pair<QString, QString>> completedSelections()
    {
        SqliteDatabase database(CoreDataLocalStore::defaultStorePath(), SqliteDatabase::Access::ReadOnly);
        SqliteStatement& rows = database.statement("SELECT surface, selectionHash FROM CaptureSessionRecord "
                                                   "WHERE status = 'COMPLETED' ORDER BY startedAt");
        QList<std::pair<QString, QString>> selections;
        while (rows.step()) {
            selections.append({rows.text(0).value_or(QString()), rows.text(1).value_or(QString())});
        }
        return selections;
    }

    static TodoTaskList storedTasks()
    {
        return CoreDataLocalStore(QString(), false,
                                  std::make_shared<UserDefaults>(UserDefaults::standardFilePath()))
            .load()
            .value_or(TodoTaskList());
    }

    static int storedTitlesContaining(const QString& word)
    {
        int count = 0;
        for (const TodoTask& task : storedTasks()) {
            count += task.title.contains(word, Qt::CaseInsensitive) ? 1 : 0;
        }
        return count;
    }

    test::XvfbSession xvfb{test::XvfbSession::Options{kScreen.width(), kScreen.height(), false}};
    QProcess app;
    QProcess text;
    QByteArray log;
    // Everything the application logged since it started; `log` may be cleared in between.
    QByteArray sinceLaunch;
    QByteArray output;
};

TEST_F(CaptureEndToEndTest, HotKeyToStoredTasksWithTheOfflineClient)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(showText());
    const int windowsBefore = startCapture();
    ASSERT_NO_FATAL_FAILURE(frameTextAndWaitForReview(windowsBefore));

    ASSERT_TRUE(click(reviewButton(&OCRReviewSheet::extractButton)));
    ASSERT_TRUE(waitForLog("event=confirm_modal_opened")) << log.toStdString();
    EXPECT_TRUE(log.contains("event=ai_extract_completed metadata_keys=duration_ms,needs_review_count"));

    ASSERT_TRUE(click(confirmationAddButton()));
    ASSERT_TRUE(waitForLog("event=task_created")) << log.toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return visibleVellomarkWindows() == windowsBefore; }))
        << "the panel closes";

    QStringList titles;
    for (const TodoTask& task : storedTasks()) {
        titles << task.title;
    }
    EXPECT_TRUE(titles.filter(QStringLiteral("milk"), Qt::CaseInsensitive).size() == 1)
        << titles.join(" | ").toStdString();
    EXPECT_TRUE(titles.filter(QStringLiteral("Ann"), Qt::CaseInsensitive).size() == 1)
        << titles.join(" | ").toStdString();
    EXPECT_FALSE(log.contains("capture_pipeline_failed"));
}

// Keys alone frame the known text: the crosshair starts in the middle of the screen (800, 500),
// Ctrl+arrows move it 40 points and arrows 4, Shift with them frames the area, Return captures
// it. The region is exactly the one the pointer frames from (64, 64) to (816, 276).
TEST_F(CaptureEndToEndTest, KeyboardAloneFramesExactlyTheRegionThePointerWould)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(showText());
    int windowsBefore = startCapture();
    ASSERT_NO_FATAL_FAILURE(frameTextAndWaitForReview(windowsBefore));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(test::waitUntil([&] { return visibleVellomarkWindows() == windowsBefore; }));

    windowsBefore = startCapture();
    ASSERT_NO_FATAL_FAILURE(frameTextWithKeys());
    ASSERT_TRUE(test::waitUntil([&] { return visibleVellomarkWindows() == windowsBefore + 1; }));

    const auto selections = completedSelections();
    ASSERT_EQ(selections.size(), 2);
    EXPECT_EQ(selections[1].second, selections[0].second);
    EXPECT_EQ(selections[1].first, QStringLiteral("hotkey"));
    EXPECT_FALSE(log.contains("capture_pipeline_failed"));
}

// The capture road inside the main window, from its menu by keys alone: Alt opens the menu
// bar, "Capture in Window" (the third item of the Vellomark menu) starts the capture, and the
// keys frame exactly what the pointer frames.
TEST_F(CaptureEndToEndTest, KeyboardAloneCapturesFromTheMainWindowsMenu)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    QByteArray found;
    xvfb.run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Vellomark$"}, &found);
    const QString mainWindow = QString::fromLatin1(found.trimmed().split('\n').value(0));
    ASSERT_FALSE(mainWindow.isEmpty());
    ASSERT_NO_FATAL_FAILURE(showText());
    int windowsBefore = startCapture();
    ASSERT_NO_FATAL_FAILURE(frameTextAndWaitForReview(windowsBefore));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(test::waitUntil([&] { return visibleVellomarkWindows() == windowsBefore; }));

    const qsizetype started = log.count("event=capture_started");
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", mainWindow}));
    ASSERT_TRUE(xdotool({"key", "--delay", "100", "alt", "Down", "Down", "Down", "Return"}));
    ASSERT_TRUE(test::waitUntil([&] { return log.count("event=capture_started") > started; }))
        << log.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return visibleVellomarkWindows() > windowsBefore; }))
        << "the overlay is up";
    ASSERT_NO_FATAL_FAILURE(frameTextWithKeys());

    const auto selections = completedSelections();
    ASSERT_EQ(selections.size(), 2);
    EXPECT_EQ(selections[1].second, selections[0].second);
    EXPECT_EQ(selections[1].first, QStringLiteral("capture_pipeline")) << "the capture page's road";
}

// A request to quit is not a request to close the floating panel: whatever it shows, every
// way of quitting ends the process at once, without the question about drafts. What was
// confirmed before is kept; the drafts of the open panel are not.
TEST_F(CaptureEndToEndTest, EveryQuitEndsTheProcessWithAFloatingPanelOpen)
{
    enum class Stage {
        selection,          // the capture overlay is up
        review,             // the review panel, reached through the capture
        confirmation,       // then "Review Text as Task"
        editedConfirmation, // and a draft's title typed into
        discardQuestion,    // and the panel's own close asked about the drafts
    };
    const auto signal = [this](int number) {
        return [this, number] { ::kill(static_cast<pid_t>(app.processId()), number); };
    };
    // Ctrl+Q with the panel (the newest Vellomark window, its id the highest) focused.
    const auto quitKey = [this] {
        QByteArray found;
        xvfb.run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Vellomark$"}, &found);
        quint32 panel = 0;
        for (const QByteArray& line : found.trimmed().split('\n')) {
            panel = std::max(panel, line.trimmed().toUInt());
        }
        xdotool({"windowfocus", "--sync", QString::number(panel)});
        xdotool({"key", "ctrl+q"});
    };
    const struct {
        const char* name;
        Stage stage;
        std::function<void()> quit;
        bool confirmFirst = false;
    } paths[] = {
        {"review, SIGTERM", Stage::review, signal(SIGTERM)},
        {"review, Ctrl+Q", Stage::review, quitKey},
        {"confirmation after a confirmed capture, SIGTERM", Stage::confirmation, signal(SIGTERM), true},
        {"edited confirmation, SIGINT", Stage::editedConfirmation, signal(SIGINT)},
        {"edited confirmation, Ctrl+Q", Stage::editedConfirmation, quitKey},
        {"discard question, SIGTERM", Stage::discardQuestion, signal(SIGTERM)},
        {"selection overlay, SIGTERM", Stage::selection, signal(SIGTERM)},
    };
    int confirmed = 0;
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NO_FATAL_FAILURE(showText());
        if (path.confirmFirst) {
            const int windowsBefore = startCapture();
            ASSERT_NO_FATAL_FAILURE(frameTextAndWaitForReview(windowsBefore));
            ASSERT_TRUE(
                clickUntilLogged(reviewButton(&OCRReviewSheet::useTextButton), "event=confirm_modal_opened"))
                << log.toStdString();
            ASSERT_TRUE(clickUntilLogged(confirmationAddButton(), "event=task_created")) << log.toStdString();
            ASSERT_TRUE(test::waitUntil([&] { return visibleVellomarkWindows() == windowsBefore; }));
            confirmed = storedTitlesContaining(QStringLiteral("milk"));
            ASSERT_GT(confirmed, 0);
            log.clear();
        }
        const int windowsBefore = startCapture();
        if (path.stage != Stage::selection) {
            ASSERT_NO_FATAL_FAILURE(frameTextAndWaitForReview(windowsBefore));
        }
        if (path.stage >= Stage::confirmation) {
            ASSERT_TRUE(
                clickUntilLogged(reviewButton(&OCRReviewSheet::useTextButton), "event=confirm_modal_opened"))
                << log.toStdString();
        }
        if (path.stage >= Stage::editedConfirmation) {
            xdotool({"key", "Tab", "type", "edited"});
        }
        if (path.stage == Stage::discardQuestion) {
            xdotool({"key", "Escape"});
            test::waitUntil([] { return false; }, 300); // the question comes up
        }
        path.quit();
        ASSERT_TRUE(app.waitForFinished(test::kGenerousWaitMs)) << log.toStdString();
        log += app.readAllStandardError();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << log.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << log.toStdString();
        EXPECT_FALSE(log.contains("Sanitizer")) << log.toStdString();
        EXPECT_EQ(storedTitlesContaining(QStringLiteral("milk")), confirmed)
            << "the confirmed task stays, the drafts go";
    }
}

} // namespace
} // namespace vellomark
