#include "Capture/Core/CaptureReviewActions.h"
#include "Capture/Core/HTTPAIClient.h"
#include "Capture/FloatingCaptureReviewFlowView.h"
#include "Capture/OCRPlainTextView.h"
#include "Capture/OCRReviewEditor.h"
#include "Capture/OCRReviewHistoryButton.h"
#include "Capture/OCRReviewSheet.h"
#include "Confirmation/TaskConfirmationView.h"
#include "Core/BackendExchangeError.h"
#include "Core/BackendRequest.h"
#include "Core/JsonCoding.h"
#include "FakeCaptureServices.h"
#include "UI/Colors.h"
#include "UI/TabularDigits.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkConfirmationDialog.h"
#include "UI/VellomarkModalShell.h"
#include "UI/VellomarkTheme.h"
#include "support/AwaitTask.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace vellomark;
using namespace vellomark::test;

namespace {

OCRReviewSession recognised(const QString& text, std::vector<double> confidences = {0.9})
{
    return {QUuid::createUuid(), text, ocrResult(text, std::move(confidences)), false};
}

// A sheet with recording callbacks; extraction answers with `extractionError` when set.
struct SheetHarness {
    explicit SheetHarness(OCRReviewSession session,
                          OCRReviewPresentationContext context = OCRReviewPresentationContext::floatingPanel)
    {
        OCRReviewSheetCallbacks callbacks;
        callbacks.onUseText = [this](const QString& text) { used << text; };
        callbacks.onExtractWithAI = [this](QString text) -> QCoro::Task<void> {
            extracted << text;
            const std::shared_ptr<Gate> held = gate;
            const std::optional<QString> error = extractionError;
            return [](std::shared_ptr<Gate> g, std::optional<QString> e) -> QCoro::Task<void> {
                if (g) {
                    co_await qCoro(g.get(), &Gate::opened);
                }
                if (e) {
                    throw VellomarkError::invalidAIResponse(*e);
                }
            }(held, error);
        };
        callbacks.onCancel = [this] { ++cancels; };
        sheet = std::make_unique<OCRReviewSheet>(std::move(session), context, std::move(callbacks), language);
        sheet->setDismissAction([this] { ++dismissals; });
    }

    ui::LanguageSource language;
    QStringList used;
    QStringList extracted;
    int cancels = 0;
    int dismissals = 0;
    std::shared_ptr<Gate> gate;
    std::optional<QString> extractionError;
    std::unique_ptr<OCRReviewSheet> sheet;
};

TEST(OCRReviewSheetTest, TheLimitOf12000CharactersDisablesOnlyExtraction)
{
    const QString emoji = QStringLiteral(u"👍🏽");
    const struct {
        QString text;
        bool tooLong;
    } cases[] = {
        {QString(12000, QLatin1Char('a')), false},
        {QString(11999, QLatin1Char('a')) + emoji, false}, // a cluster counts once
        {QString(12001, QLatin1Char('a')), true},
        {QStringLiteral("  ") + QString(11999, QLatin1Char('a')), true}, // surrounding spaces count
    };
    for (const auto& entry : cases) {
        SheetHarness h(recognised(QStringLiteral("x")));
        h.sheet->recordTextChange(entry.text);
        EXPECT_EQ(h.sheet->isTooLong(), entry.tooLong);
        EXPECT_EQ(h.sheet->tooLongLine()->isVisibleTo(h.sheet.get()), entry.tooLong);
        EXPECT_EQ(h.sheet->extractButton()->isEnabled(), !entry.tooLong);
        EXPECT_TRUE(h.sheet->useTextButton()->isEnabled());
        EXPECT_EQ(h.sheet->counter()->color(),
                  entry.tooLong ? ui::systemOrange() : VellomarkTheme::secondaryText());
    }
    SheetHarness h(recognised(QStringLiteral("x")));
    h.sheet->recordTextChange(QString(12001, QLatin1Char('a')));
    EXPECT_EQ(h.sheet->counter()->text(), QStringLiteral("12001 / 12000"));
    EXPECT_EQ(
        h.sheet->tooLongLine()->text(),
        QStringLiteral("Text is too long for AI extraction. Keep it under 12000 characters, or review it "
                       "locally as a task."));
    h.sheet->recordTextChange(QStringLiteral(" \n "));
    EXPECT_FALSE(h.sheet->extractButton()->isEnabled());
    EXPECT_FALSE(h.sheet->useTextButton()->isEnabled());
}

TEST(OCRReviewSheetTest, UndoAndRedoKeepTheLast100Steps)
{
    SheetHarness h(recognised(QStringLiteral("start")));
    OCRReviewSheet& sheet = *h.sheet;
    EXPECT_FALSE(sheet.undoButton()->isEnabled());
    for (int edit = 1; edit <= 101; ++edit) {
        sheet.recordTextChange(QStringLiteral("edit %1").arg(edit));
    }
    EXPECT_EQ(sheet.undoTextStack().size(), 100);
    while (!sheet.undoTextStack().isEmpty()) {
        sheet.undoTextChange();
    }
    // The oldest step was dropped: the text after the first edit, not the opening text.
    EXPECT_EQ(sheet.text(), QStringLiteral("edit 1"));
    EXPECT_EQ(sheet.editor()->text(), QStringLiteral("edit 1"));
    EXPECT_EQ(sheet.redoTextStack().size(), 100);
    sheet.redoTextChange();
    EXPECT_EQ(sheet.text(), QStringLiteral("edit 2"));
    EXPECT_TRUE(sheet.redoButton()->isEnabled());

    sheet.recordTextChange(sheet.text()); // the same text records nothing
    EXPECT_EQ(sheet.undoTextStack().size(), 1);
    sheet.recordTextChange(QStringLiteral("typed"));
    EXPECT_TRUE(sheet.redoTextStack().isEmpty());
    EXPECT_FALSE(sheet.redoButton()->isEnabled());
}

TEST(OCRReviewSheetTest, TypingInTheEditorIsOneStepPerChange)
{
    SheetHarness h(recognised(QStringLiteral("ab")));
    OCRPlainTextView* view = h.sheet->editor()->textView();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, QStringLiteral("cd"));
    EXPECT_EQ(h.sheet->text(), QStringLiteral("abcd"));
    EXPECT_EQ(h.sheet->undoTextStack(), (QStringList{"ab", "abc"}));
    // Pasted styled text arrives as plain text, one step.
    auto* styled = new QMimeData;
    styled->setHtml(QStringLiteral("<b>bold</b>"));
    styled->setText(QStringLiteral("bold"));
    QGuiApplication::clipboard()->setMimeData(styled);
    view->moveCursor(QTextCursor::End);
    view->paste();
    EXPECT_EQ(h.sheet->text(), QStringLiteral("abcdbold"));
    EXPECT_EQ(h.sheet->undoTextStack().size(), 3);
}

TEST(OCRReviewSheetTest, LowConfidenceWarningBelow055Only)
{
    const struct {
        std::optional<std::vector<double>> confidences;
        bool warns;
    } cases[] = {{std::vector<double>{0.55, 0.9}, false},
                 {std::vector<double>{0.9, 0.549}, true},
                 {std::vector<double>{}, false},
                 {std::nullopt, false}};
    for (const auto& entry : cases) {
        OCRReviewSession session{QUuid::createUuid(), QStringLiteral("text"), std::nullopt,
                                 !entry.confidences};
        if (entry.confidences) {
            session.ocrResult = ocrResult(QStringLiteral("text"), *entry.confidences);
        }
        SheetHarness h(session);
        EXPECT_EQ(h.sheet->showsLowConfidenceWarning(), entry.warns);
        EXPECT_EQ(h.sheet->lowConfidenceLine()->isVisibleTo(h.sheet.get()), entry.warns);
    }
}

TEST(OCRReviewSheetTest, WaysOutHandTheTrimmedTextAndDismissOnlyAsASheet)
{
    for (const auto context :
         {OCRReviewPresentationContext::floatingPanel, OCRReviewPresentationContext::sheet}) {
        SheetHarness h(recognised(QStringLiteral("  Call Ann\n")), context);
        h.sheet->useTextButton()->click();
        h.sheet->cancelButton()->click();
        h.sheet->extractButton()->click();
        EXPECT_EQ(h.used, QStringList{"Call Ann"});
        EXPECT_EQ(h.extracted, QStringList{"Call Ann"});
        EXPECT_EQ(h.cancels, 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(h.dismissals, context == OCRReviewPresentationContext::sheet ? 3 : 0);
    }
}

TEST(OCRReviewSheetTest, ExtractionShowsItsProgressAndItsFailure)
{
    SheetHarness h(recognised(QStringLiteral("Call Ann")));
    h.gate = std::make_shared<Gate>();
    h.extractionError = QStringLiteral("The backend is unavailable.");
    h.sheet->extractButton()->click();
    EXPECT_TRUE(h.sheet->isExtracting());
    EXPECT_EQ(h.sheet->extractButton()->text(), QStringLiteral("Extracting"));
    EXPECT_FALSE(h.sheet->extractButton()->isEnabled());
    EXPECT_FALSE(h.sheet->useTextButton()->isEnabled());
    EXPECT_TRUE(h.sheet->cancelButton()->isEnabled());
    h.gate->open();
    ASSERT_TRUE(waitUntil([&] { return !h.sheet->isExtracting(); }));
    EXPECT_EQ(h.sheet->aiError(), QStringLiteral("The backend is unavailable."));
    EXPECT_EQ(h.sheet->errorLine()->maxLines(), 2);
    EXPECT_TRUE(h.sheet->extractButton()->isEnabled());
    EXPECT_TRUE(h.sheet->useTextButton()->isEnabled());
    h.gate.reset();
    h.extractionError.reset();
    h.sheet->extractButton()->click();
    EXPECT_FALSE(h.sheet->aiError().has_value());
}

TEST(OCRReviewSheetTest, TextsFollowTheLanguageAndTheKindOfText)
{
    SheetHarness h({QUuid::createUuid(), QString(), std::nullopt, true});
    EXPECT_EQ(h.sheet->shell()->fields().title, QStringLiteral("Review Pasted Text"));
    EXPECT_EQ(h.sheet->shell()->fields().headerSystemImage, QStringLiteral("doc.text"));
    EXPECT_TRUE(h.sheet->editor()->isPlaceholderVisible());
    h.language.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(h.sheet->shell()->fields().title, QStringLiteral(u"检查粘贴文本"));
    EXPECT_EQ(h.sheet->shell()->fields().headerBadge, QStringLiteral(u"本地文本"));
    EXPECT_EQ(h.sheet->extractButton()->text(), QStringLiteral(u"提取任务"));
    h.sheet->recordTextChange(QStringLiteral(" "));
    EXPECT_FALSE(h.sheet->editor()->isPlaceholderVisible());
}

TEST(OCRReviewEditorTest, GutterCountsLogicalLines)
{
    const struct {
        QString text;
        int lines;
    } cases[] = {{QString(), 1},
                 {QStringLiteral("a"), 1},
                 {QStringLiteral("a\nb\nc"), 3},
                 {QStringLiteral("a\nb\nc\n"), 4},
                 {QStringLiteral("a\r\nb"), 3},
                 {QStringLiteral(u"a\u2028b"), 2}};
    for (const auto& entry : cases) {
        EXPECT_EQ(OCRReviewEditor::lineCount(entry.text), entry.lines) << entry.text.toStdString();
    }
    OCRReviewEditor editor(QStringLiteral("Paste Text"), 282);
    QStringList edits;
    QObject::connect(&editor, &OCRReviewEditor::edited, [&](const QString& text) { edits << text; });
    editor.setText(QStringLiteral("from outside"));
    EXPECT_TRUE(edits.isEmpty());
    EXPECT_FALSE(editor.isPlaceholderVisible());
}

// Each number sits beside the first display line of its line, after a line that wraps, after
// an empty line and once the text has scrolled.
TEST(OCRReviewEditorTest, LineNumbersSitBesideTheirLines)
{
    OCRReviewEditor editor(QString(), 200);
    editor.resize(420, 200);
    editor.show();
    QStringList lines{QStringLiteral("Buy milk"), QStringLiteral("Call the bank about the card ").repeated(6),
                      QString(), QStringLiteral(u"有空给牙医打电话")};
    for (int i = 0; i < 12; ++i) {
        lines << QStringLiteral("Line %1").arg(i + 5);
    }
    editor.setText(lines.join(QLatin1Char('\n')));
    QCoreApplication::processEvents();
    OCRPlainTextView* view = editor.textView();
    const auto check = [&] {
        const auto places = editor.lineNumberPlaces();
        EXPECT_GE(places.size(), 4);
        const QPoint origin = view->viewport()->mapTo(&editor, QPoint(0, 0));
        for (const auto& [number, place] : places) {
            const QTextCursor start(view->document()->findBlockByNumber(number - 1));
            const QRectF line = QRectF(view->cursorRect(start)).translated(origin);
            EXPECT_NEAR(place.center().y(), line.center().y(), 1.5) << number;
        }
        return places;
    };
    const auto top = check();
    ASSERT_FALSE(top.isEmpty());
    EXPECT_EQ(top.first().first, 1);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const auto scrolled = check();
    ASSERT_FALSE(scrolled.isEmpty());
    EXPECT_GT(scrolled.first().first, 1);
    EXPECT_EQ(scrolled.last().first, 16);
}

// The review flow in its panel: the two stages and what each records.
class ReviewFlowTest : public IsolatedHomeTest {
protected:
    std::unique_ptr<FloatingCaptureReviewFlowView> makeFlow(const QString& text)
    {
        return std::make_unique<FloatingCaptureReviewFlowView>(
            recognised(text), CaptureReviewActions(world.services().review), [this] { ++closes; }, language);
    }

    MemoryLogSink log;
    FakeCaptureWorld world{std::make_shared<UserDefaults>(UserDefaults::standardFilePath())};
    ui::LanguageSource language;
    int closes = 0;
};

TEST_F(ReviewFlowTest, SuccessfulExtractionRecordsItsEventsInOrderAndOpensTheConfirmation)
{
    TaskCandidate first = titled(QStringLiteral("Send report"));
    first.priority = TodoTaskPriority::High;
    first.needsReview = true;
    world.ai.script = {extraction({first, titled(QStringLiteral("Call Ann"))})};
    auto flow = makeFlow(QStringLiteral("Send report\nCall Ann"));
    flow->reviewSheet()->extractButton()->click();
    ASSERT_TRUE(waitUntil([&] { return flow->confirmationSession().has_value(); }));
    EXPECT_FALSE(flow->reviewSession().has_value());
    EXPECT_EQ(world.ai.texts, QStringList{"Send report\nCall Ann"});
    EXPECT_EQ(world.telemetry.summary(),
              (QStringList{"ai_extract_started source,text_length",
                           "ai_extract_completed duration_ms,needs_review_count,schema_valid,task_count",
                           "confirm_modal_opened task_count"}));
    EXPECT_EQ(world.telemetry.events[1].properties.at("needs_review_count"), TelemetryProperty::numeric(1));
    EXPECT_EQ(flow->confirmationSession()->sourceText, QStringLiteral("Send report\nCall Ann"));

    flow->confirmationView()->addButton()->click();
    EXPECT_EQ(world.tasks.tasks().size(), 2);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(world.telemetry.summary().last(), QStringLiteral("task_created count,source"));
    EXPECT_EQ(world.telemetry.events.back().properties.at("count"), TelemetryProperty::numeric(2));
}

TEST_F(ReviewFlowTest, TheSheetSaysWhenAndWhyTasksWereExtractedOnThisComputer)
{
    const struct {
        ExtractionPlace place;
        std::optional<QString> english;
        std::optional<QString> chinese;
    } cases[] = {
        {ExtractionPlace::Backend, std::nullopt, std::nullopt},
        {ExtractionPlace::ThisComputerWithoutBackend,
         QStringLiteral("Extracted on this computer: no backend address is set up."),
         QStringLiteral(u"已在本机提取：未设置后端地址。")},
        {ExtractionPlace::ThisComputerOnRequest,
         QStringLiteral("Extracted on this computer: VELLOMARK_USE_MOCK_AI=1 is set."),
         QStringLiteral(u"已在本机提取：已设置 VELLOMARK_USE_MOCK_AI=1。")},
    };
    for (const auto& c : cases) {
        world.ai.place = c.place;
        world.ai.script = {extraction({titled(QStringLiteral("Send report"))})};
        language.setLanguage(AppLanguage::English);
        auto flow = makeFlow(QStringLiteral("Send report"));
        flow->reviewSheet()->extractButton()->click();
        ASSERT_TRUE(waitUntil([&] { return flow->confirmationView() != nullptr; }));
        EXPECT_EQ(flow->confirmationSession()->extractionPlace, c.place);
        const auto subtitle = [&] { return flow->confirmationView()->shell()->fields().subtitle; };
        EXPECT_EQ(subtitle(), c.english);
        language.setLanguage(AppLanguage::Chinese);
        EXPECT_EQ(subtitle(), c.chinese);
    }
}

TEST_F(ReviewFlowTest, FailedExtractionKeepsTheReviewWithTheClientsMessage)
{
    world.ai.script = {VellomarkError::invalidAIResponse(QStringLiteral("AI response could not be read."))};
    auto flow = makeFlow(QStringLiteral("  Send report "));
    flow->reviewSheet()->extractButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !flow->reviewSheet()->isExtracting(); }));
    EXPECT_EQ(flow->reviewSheet()->aiError(), QStringLiteral("AI response could not be read."));
    EXPECT_EQ(flow->lastOCRTextForRetry(), QStringLiteral("Send report"));
    EXPECT_EQ(world.telemetry.summary(),
              (QStringList{"ai_extract_started source,text_length", "ai_extract_completed success"}));
    EXPECT_EQ(closes, 0);
}

TEST_F(ReviewFlowTest, AnAnswerWithoutATaskTitleIsToldInTheInterfaceLanguage)
{
    const std::pair<AppLanguage, QString> cases[] = {
        {AppLanguage::English, QStringLiteral("Task title is required.")},
        {AppLanguage::Chinese, QStringLiteral(u"任务标题不能为空。")}};
    for (const auto& [interfaceLanguage, shown] : cases) {
        language.setLanguage(interfaceLanguage);
        world.ai.script = {VellomarkError::invalidAIResponse(QStringLiteral("Task title is required."),
                                                             VellomarkError::Cause::TaskTitleMissing)};
        auto flow = makeFlow(QStringLiteral("Send report"));
        flow->reviewSheet()->extractButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !flow->reviewSheet()->isExtracting(); }));
        EXPECT_EQ(flow->reviewSheet()->aiError(), shown);
    }
}

TEST_F(ReviewFlowTest, FailedExchangesAreToldInTheInterfaceLanguage)
{
    using Reason = BackendTransportError::Reason;
    const struct {
        const char* name;
        std::exception_ptr failure;
        QString english;
        QString chinese;
    } cases[] = {
        {"refused",
         std::make_exception_ptr(BackendTransportError(Reason::Failed, QNetworkReply::ConnectionRefusedError,
                                                       QStringLiteral("Connection refused"))),
         QStringLiteral(
             "The backend cannot be reached. Check the network and the backend address, then try again."),
         QStringLiteral(u"无法连接后端。请检查网络和后端地址后重试。")},
        {"timed out",
         std::make_exception_ptr(BackendTransportError(Reason::TimedOut, QNetworkReply::TimeoutError,
                                                       QStringLiteral("The request timed out."))),
         QStringLiteral("The backend did not answer in time. Try again later."),
         QStringLiteral(u"后端未及时响应，请稍后重试。")},
        {"session refused",
         std::make_exception_ptr(BackendExchangeError(401, HTTPAIClient::kUnavailableMessage)),
         QStringLiteral("The backend did not accept the session. Store a new session and try again."),
         QStringLiteral(u"后端未接受当前会话。请保存新的会话后重试。")},
        {"server error",
         std::make_exception_ptr(BackendExchangeError(502, HTTPAIClient::kUnavailableMessage)),
         QStringLiteral("AI service is unavailable. Please try again later."),
         QStringLiteral(u"AI 服务暂时不可用，请稍后重试。")},
        {"status below 200",
         std::make_exception_ptr(BackendExchangeError(199, HTTPAIClient::kUnavailableMessage)),
         QStringLiteral("AI service is unavailable. Please try again later."),
         QStringLiteral(u"AI 服务暂时不可用，请稍后重试。")},
        {"not HTTP",
         std::make_exception_ptr(BackendExchangeError(std::nullopt, HTTPAIClient::kNoHTTPResponseMessage)),
         QStringLiteral("AI service did not return an HTTP response."),
         QStringLiteral(u"AI 服务未返回 HTTP 响应。")},
        {"nonsense", std::make_exception_ptr(JsonDecodingError("the data is not an object")),
         QStringLiteral("The backend's answer could not be read. Try again later."),
         QStringLiteral(u"无法读取后端的回复，请稍后重试。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const AppLanguage shown : {AppLanguage::English, AppLanguage::Chinese}) {
            world.settings.updateLanguage(shown);
            world.ai.script = {c.failure};
            auto flow = makeFlow(QStringLiteral("Send report"));
            flow->reviewSheet()->extractButton()->click();
            ASSERT_TRUE(waitUntil([&] { return !flow->reviewSheet()->isExtracting(); }));
            EXPECT_EQ(flow->reviewSheet()->aiError(), shown == AppLanguage::English ? c.english : c.chinese);
        }
    }
    // A cancellation is still the user's and passes unchanged.
    world.ai.script = {std::make_exception_ptr(BackendTransportError(
        Reason::Cancelled, QNetworkReply::OperationCanceledError, QStringLiteral("cancelled")))};
    CaptureReviewActions actions(world.services().review);
    EXPECT_THROW(awaitTask(actions.extract(QStringLiteral("Send report"), {}, false)), BackendTransportError);
}

TEST_F(ReviewFlowTest, DiscardAndFeedbackAreLoggedAndCancelRecordsNothing)
{
    auto flow = makeFlow(QStringLiteral("Send report"));
    flow->reviewSheet()->useTextButton()->click();
    ASSERT_NE(flow->confirmationView(), nullptr);
    EXPECT_EQ(world.telemetry.events.back().properties.at("source"), TelemetryProperty::publicText("ocr"));
    flow->confirmationView()->recognitionErrorButton()->click();
    EXPECT_EQ(log.lines(), QStringList{"event=ai_feedback metadata_keys=reason"});
    EXPECT_EQ(closes, 0);
    flow->confirmationView()->cancelButton()->click();
    ASSERT_NE(flow->confirmationView()->discardDialog(), nullptr);
    flow->confirmationView()->discardDialog()->destructiveButton()->click();
    EXPECT_EQ(log.lines().last(), QStringLiteral("event=confirm_modal_discarded metadata_keys="));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(world.tasks.tasks().isEmpty());

    log.clear();
    world.telemetry.events.clear();
    auto other = makeFlow(QStringLiteral("x"));
    other->reviewSheet()->cancelButton()->click();
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(world.telemetry.events.empty());
}

TEST_F(ReviewFlowTest, LocalSummaryFollowsTheLanguageAtTheMomentOfReview)
{
    CaptureReviewActions actions(world.services().review);
    world.settings.updateLanguage(AppLanguage::Chinese);
    const TaskConfirmationSession session =
        actions.makeLocalConfirmation(QStringLiteral(" Call Ann "), {}, true);
    EXPECT_EQ(session.extractionResult.summary, QStringLiteral(u"文本已在本地检查。加入今日前请确认。"));
    EXPECT_EQ(session.extractionResult.tasks.size(), 1);
    EXPECT_TRUE(session.extractionResult.tasks.first().tags.contains(QStringLiteral("manual_text")));
    EXPECT_THROW(actions.makeLocalConfirmation(QStringLiteral(" \n"), {}, false), VellomarkError);
    // Extraction of blank text fails with the no-text message and records nothing.
    try {
        awaitTask(actions.extract(QStringLiteral("   "), {}, false));
        ADD_FAILURE();
    } catch (const VellomarkError& error) {
        EXPECT_EQ(error.message(), QStringLiteral(u"所选区域未识别到文字。可以使用粘贴文本继续。"));
    }
    EXPECT_TRUE(world.telemetry.events.empty());
    EXPECT_TRUE(world.ai.texts.isEmpty());
}

} // namespace
