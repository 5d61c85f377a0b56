/*
 * Checks text recognition from the order of its attempts up to reading rendered screenshots. The
 * first tests script a fake engine's answers, so attempts, errors and the time limit can be
 * followed one by one; later ones put a scripted program, then the real Tesseract engine, behind
 * the same service. Time comes from a fake clock that moves when a test advances it, so a test
 * first waits until the engine is busy and then lets the limit pass. Results and errors both
 * arrive through the awaited task. Block boxes are fractions of the image measured from its
 * bottom-left corner, which is why the box checks turn them back into pixels.
 */
#include "Capture/Core/CaptureFlowText.h"
#include "Capture/OCRImagePreparation.h"
#include "Capture/VisionOCRService.h"
#include "Core/VellomarkError.h"
#include "Platform/TextRecognitionModule.h"
#include "Platform/TextRecognitionProcess.h"
#include "support/AwaitTask.h"
#include "support/FakeClock.h"
#include "support/FakeTextRecognitionEngine.h"
#include "support/MemoryLogSink.h"
#include "support/RenderedText.h"
#include "support/ScriptedRecognitionProgram.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

using namespace vellomark;
using test::FakeTextRecognitionEngine;
using test::line;

namespace {

// Both sentences are written out here instead of being taken from the service, so a changed
// wording fails a test.
const QString kEnglishTimeout =
    QStringLiteral("OCR did not finish in time. Use Paste Text to continue without waiting.");
const QString kChineseTimeout = QStringLiteral("OCR 未及时完成。可以使用粘贴文本继续。");

// Plain white, so that text in a result can come only from the scripted answer. The default 200 by
// 100 size is built into the numbers expected below, such as the scaled width and the box
// fractions.
QImage paper(int width = 200, int height = 100)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TextRecognitionFailure failure(TextRecognitionFailure::Kind kind)
{
    return {kind, "scripted"};
}

// Awaits the task and turns a thrown VellomarkError into a value; a normal result gives nullopt,
// and other exception types pass through to the test. The task is moved from, so checks such as
// isReady() have to come before this call.
std::optional<VellomarkError> errorOf(QCoro::Task<OCRResult>& task)
{
    try {
        test::awaitTask(std::move(task));
    } catch (const VellomarkError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// The attempts stop at the first one that finds text. A failed attempt and an empty one both lead
// to the next, and an error reaches the caller only when all three attempts failed.
TEST(VisionOCRServiceChainTest, AttemptsRunCheapestFirstUntilOneFindsText)
{
    // The order is pinned first because the loop at the end of this test matches request i with
    // configuration i.
    EXPECT_EQ(VisionOCRService::recognitionConfigurations(),
              (std::vector<OCRRecognitionConfiguration>{{TextLayoutMode::SingleBlock, 1},
                                                        {TextLayoutMode::SparseText, 1},
                                                        {TextLayoutMode::SingleBlock, 2}}));
    using Kind = TextRecognitionFailure::Kind;
    using Answers = std::vector<FakeTextRecognitionEngine::Answer>;
    // A case fills either text or error and leaves the other empty, which decides whether
    // returning or throwing passes.
    struct Case {
        const char* name;
        Answers answers;
        // The expected text, or the expected error message.
        std::optional<QString> text;
        std::optional<QString> error;
        std::size_t attempts;
    };
    // Answers are used in order, and a case may script fewer than its attempts: an attempt without
    // a scripted answer finds no text. So "empty, error, empty" scripts two answers and expects
    // three requests, and its one error does not spoil the empty result. The last two cases differ
    // in which kind of failure comes last, and that one picks the message.
    const std::vector<Case> cases{
        {"first finds text", Answers{std::vector{line({"Hello"})}}, QStringLiteral("Hello"), {}, 1},
        {"error then text",
         Answers{failure(Kind::Failed), std::vector{line({"Second"})}},
         QStringLiteral("Second"),
         {},
         2},
        {"empty everywhere", Answers{}, QString(), {}, 3},
        {"empty, error, empty",
         Answers{std::vector<RecognizedLine>{}, failure(Kind::Failed)},
         QString(),
         {},
         3},
        {"every attempt fails: the last error counts",
         Answers{failure(Kind::Failed), failure(Kind::Failed), failure(Kind::Unavailable)},
         {},
         VisionOCRService::unavailableMessage(),
         3},
        {"engine unavailable then broken",
         Answers{failure(Kind::Unavailable), failure(Kind::Unavailable), failure(Kind::Failed)},
         {},
         VisionOCRService::engineFailureMessage(),
         3},
    };
    for (const auto& c : cases) {
        // A new engine for each case, so that requests() counts this case's attempts alone.
        FakeTextRecognitionEngine engine;
        for (const auto& answer : c.answers) {
            engine.push(answer);
        }
        try {
            const auto result = VisionOCRService::recognizeTextSynchronously(engine, paper(), {});
            ASSERT_TRUE(result.has_value()) << c.name;
            ASSERT_TRUE(c.text.has_value()) << c.name;
            EXPECT_EQ(result->text, *c.text) << c.name;
        } catch (const VellomarkError& error) {
            ASSERT_TRUE(c.error.has_value()) << c.name << ": " << error.what();
            // Both failures carry the same kind, so the message is what tells an unavailable
            // engine from a broken one.
            EXPECT_EQ(error.kind(), VellomarkError::Kind::PermissionRequired) << c.name;
            EXPECT_EQ(error.message(), *c.error) << c.name;
        }
        const auto requests = engine.requests();
        // Stops here on a wrong count, since the loop below uses the request number as an index
        // into the three configurations.
        ASSERT_EQ(requests.size(), c.attempts) << c.name;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const auto expected = VisionOCRService::recognitionConfigurations()[i];
            // Prepares the same paper again with the attempt's scale and expects the engine to
            // have received an identical image. The content rectangle leaves out the margin, so at
            // extra scale 2 it is 400 pixels wide although the image is wider.
            const auto prepared = prepareImageForRecognition(paper(), expected.extraScale);
            EXPECT_EQ(requests[i].layout, expected.layout) << c.name;
            EXPECT_EQ(prepared.content.width(), qRound(200 * expected.extraScale)) << c.name;
            EXPECT_EQ(requests[i].image, prepared.image) << c.name;
            // The resolution grows with the enlargement: 96 at scale 1 and 192 at scale 2. 200
            // pixels at 96 and 400 at 192 are the same length, so the enlarged text keeps its
            // stated size.
            EXPECT_EQ(requests[i].pixelsPerInch, qRound(96 * expected.extraScale)) << c.name;
        }
    }
}

// A null image ends in an error before any attempt, unlike a blank image, which is read and gives
// empty text.
TEST(VisionOCRServiceChainTest, NoImageMeansNothingCouldBeAttempted)
{
    FakeTextRecognitionEngine engine;
    try {
        VisionOCRService::recognizeTextSynchronously(engine, QImage(), {});
        FAIL() << "no error";
    } catch (const VellomarkError& error) {
        EXPECT_EQ(error, VellomarkError::permissionRequired(
                             QStringLiteral("Vellomark could not recognize text in the selected region.")));
    }
    EXPECT_TRUE(engine.requests().empty());
}

TEST(VisionOCRServiceChainTest, OwnMessagesNeverReadAsAUserCancellation)
{
    for (const auto& message :
         {VisionOCRService::timeoutMessage(AppLanguage::English),
          VisionOCRService::timeoutMessage(AppLanguage::Chinese), VisionOCRService::noRecognitionMessage(),
          VisionOCRService::engineFailureMessage(), VisionOCRService::unavailableMessage()}) {
        EXPECT_FALSE(message.contains(QStringLiteral("cancelled"), Qt::CaseInsensitive))
            << message.toStdString();
    }
    // The tests below compare thrown errors with these constants, so this ties the constants to
    // the service's own messages.
    EXPECT_EQ(VisionOCRService::timeoutMessage(AppLanguage::English), kEnglishTimeout);
    EXPECT_EQ(VisionOCRService::timeoutMessage(AppLanguage::Chinese), kChineseTimeout);
}

TEST(VisionOCRServiceTimeLimitTest, ResultWithinTheLimitPassesThrough)
{
    test::FakeClock clock;
    // The test keeps its own share of the engine to script it and to look at its counters while
    // the service uses it.
    auto engine = std::make_shared<FakeTextRecognitionEngine>();
    // The engine sees the paper inside a margin.
    const QPoint origin = prepareImageForRecognition(paper()).content.topLeft();
    engine->push(std::vector{line({"Pay", "rent"}, 0.8, QRect(origin, QSize(100, 50)))});
    VisionOCRService service(engine, clock);
    auto task = service.recognizeText(paper(), AppLanguage::English);
    const OCRResult result = test::awaitTask(std::move(task));
    EXPECT_EQ(result.text, QStringLiteral("Pay rent"));
    ASSERT_EQ(result.blocks.size(), 1u);
    // The scripted box covers 100 by 50 pixels at the top left of the 200 by 100 paper. As
    // fractions that is half the width and half the height, and its lower edge lies 1 - 50/100 =
    // 0.5 above the bottom, so y is 0.5 and not 0. The margin must have been taken off first, or x
    // would not be 0.
    EXPECT_EQ(result.blocks[0].boundingBox, QRectF(0, 0.5, 0.5, 0.5));
    EXPECT_EQ(clock.pendingCount(), 0); // the limit's timer is gone
}

TEST(VisionOCRServiceTimeLimitTest, SlowEngineIsStoppedAtTheLimitWithTheLanguagesMessage)
{
    for (const auto language : {AppLanguage::English, AppLanguage::Chinese}) {
        test::FakeClock clock;
        auto engine = std::make_shared<FakeTextRecognitionEngine>();
        // This answer keeps the run going until the engine is asked to stop.
        engine->push(FakeTextRecognitionEngine::Block{});
        VisionOCRService service(engine, clock);
        auto task = service.recognizeText(paper(), language);
        // The clock may move only once the engine is running. Otherwise the limit could pass
        // before the request reached it, and the counts of stopped runs and requests below would
        // not hold.
        ASSERT_TRUE(test::waitUntil([&] { return engine->running.load(); }));
        // One millisecond short of the 8 second limit. Pending events are processed before the
        // check, so a time-out that came too early would have had its chance to finish the task.
        clock.advance(std::chrono::milliseconds(7999));
        QCoreApplication::processEvents();
        EXPECT_FALSE(task.isReady());
        clock.advance(std::chrono::milliseconds(1));
        const auto error = errorOf(task);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, VellomarkError::operationTimedOut(
                              language == AppLanguage::Chinese ? kChineseTimeout : kEnglishTimeout));
        // The engine was told to stop and did.
        EXPECT_TRUE(test::waitUntil([&] { return engine->stoppedRuns == 1; }));
        // The stop ends the whole chain: the two remaining attempts are not started.
        EXPECT_EQ(engine->requests().size(), 1u);
    }
}

TEST(VisionOCRServiceTimeLimitTest, TimeOutArrivesOnTimeEvenWhileTheEngineCannotStopAndItsResultIsDropped)
{
    test::FakeClock clock;
    auto engine = std::make_shared<FakeTextRecognitionEngine>();
    // With true, the run goes on after the stop request until release() is called, and then still
    // delivers "late".
    engine->push(FakeTextRecognitionEngine::Block{true, {line({"late"})}});
    engine->push(std::vector{line({"fresh"})});
    VisionOCRService service(engine, clock);
    auto task = service.recognizeText(paper(), AppLanguage::English);
    ASSERT_TRUE(test::waitUntil([&] { return engine->running.load(); }));
    clock.advance(std::chrono::seconds(8));
    const auto error = errorOf(task);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), VellomarkError::Kind::OperationTimedOut);
    EXPECT_TRUE(engine->running); // the caller did not wait for the engine

    engine->release();
    // The blocked run has to be over before the next recognition starts. That one then takes the
    // second scripted answer, and reading "fresh" shows that "late" was not handed to the wrong
    // caller.
    ASSERT_TRUE(test::waitUntil([&] { return engine->finishedBlockedRuns == 1; }));
    auto next = service.recognizeText(paper(), AppLanguage::English);
    EXPECT_EQ(test::awaitTask(std::move(next)).text, QStringLiteral("fresh"));
}

TEST(VisionOCRServiceTimeLimitTest, CallersStopEndsTheRecognitionWithTheTimeOutMessage)
{
    test::FakeClock clock;
    auto engine = std::make_shared<FakeTextRecognitionEngine>();
    engine->push(FakeTextRecognitionEngine::Block{});
    VisionOCRService service(engine, clock);
    // The clock is not advanced in this test, so the caller's stop is the one thing that can end
    // the run. It comes out as the same time-out error as the service's own limit.
    std::stop_source callerLimit;
    auto task = service.recognizeText(paper(), AppLanguage::English, callerLimit.get_token());
    ASSERT_TRUE(test::waitUntil([&] { return engine->running.load(); }));
    callerLimit.request_stop();
    const auto error = errorOf(task);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error,
              VellomarkError::operationTimedOut(kEnglishTimeout, VellomarkError::Cause::RecognitionTimedOut));
    EXPECT_TRUE(test::waitUntil([&] { return engine->stoppedRuns == 1; }));
}

// The engine failure is given in the interface's language; the unavailable engine's sentence
// is English in both.
TEST(VisionOCRServiceTimeLimitTest, EngineErrorsReachTheCallerAsTheirLanguagesSay)
{
    // Pairs each kind of failure with the function that builds the expected error. The lambda
    // drops the language because unavailable() takes none.
    const std::pair<TextRecognitionFailure::Kind, std::function<VellomarkError(AppLanguage)>> failures[] = {
        {TextRecognitionFailure::Kind::Failed, &VisionOCRService::engineFailure},
        {TextRecognitionFailure::Kind::Unavailable,
         [](AppLanguage) { return VisionOCRService::unavailable(); }}};
    for (const auto& [kind, message] : failures) {
        for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
            // The sink has to exist before the recognition runs in order to catch the entry
            // checked below.
            test::MemoryLogSink log;
            auto engine = std::make_shared<FakeTextRecognitionEngine>();
            // One failure for each of the three attempts. With two, the third attempt would find
            // no text and the outcome would be an empty result instead of an error.
            for (int i = 0; i < 3; ++i) {
                engine->push(failure(kind));
            }
            test::FakeClock clock;
            VisionOCRService service(engine, clock);
            auto task = service.recognizeText(paper(), language);
            const auto error = errorOf(task);
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(*error, message(language));
            EXPECT_TRUE(log.contains(QStringLiteral("event=ocr_attempt_failed metadata_keys=layout")));
        }
    }
    // Makes sure the loop over languages tests something: with equal sentences, a service that
    // ignored the language would pass it.
    EXPECT_NE(VisionOCRService::engineFailureMessage(AppLanguage::Chinese),
              VisionOCRService::engineFailureMessage(AppLanguage::English));
}

// The recognition process is a real program here, one that hangs as a stopped or broken
// process does: the time limit ends the capture and the process, and the next capture
// reads with a fresh one.
TEST(VisionOCRServiceProcessTest, AHungRecognitionProcessTimesOutIsEndedAndTheNextCaptureReads)
{
    test::ScriptedRecognitionProgram program("stall");
    test::FakeClock clock;
    VisionOCRService service(program.engine(), clock);
    auto task = service.recognizeText(paper(), AppLanguage::English);
    // Waits until the program has noted the request, so that the clock runs out on a process that
    // is already working on it.
    ASSERT_TRUE(test::waitUntil([&] { return program.noted("recognize"); }));
    clock.advance(std::chrono::seconds(8));
    const auto error = errorOf(task);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, VellomarkError::operationTimedOut(kEnglishTimeout));
    ASSERT_EQ(program.started().size(), 1);
    const pid_t hung = program.started().first();
    // The time-out reaches the caller without waiting for the process to end, so its end is polled
    // for and not expected at once.
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(hung); })) << "killed and reaped";

    program.setScript("answer Pay rent");
    auto next = service.recognizeText(paper(), AppLanguage::English);
    EXPECT_EQ(test::awaitTask(std::move(next)).text, QStringLiteral("Pay rent"));
    // Two starts in all, the hung process and the one that read "Pay rent", so the second capture
    // did not reuse the first process.
    EXPECT_EQ(program.started().size(), 2);
}

TEST(VisionOCRServiceProcessTest, AMissingRecognitionProgramSaysSoAndOffersPasteText)
{
    const QString missing = QStringLiteral("/nonexistent/vellomark-text-recognition");
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        test::FakeClock clock;
        VisionOCRService service(std::make_shared<TextRecognitionProcess>(missing), clock);
        auto task = service.recognizeText(paper(), language);
        // Caught here and not through errorOf, because kindOf() is given std::current_exception(),
        // which holds the error only inside the handler.
        try {
            test::awaitTask(std::move(task));
            // ADD_FAILURE lets the loop go on to the second language, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no error";
        } catch (const VellomarkError& error) {
            // The same English sentence in both interface languages.
            EXPECT_EQ(error, VellomarkError::permissionRequired(
                                 QStringLiteral("Text recognition is unavailable on this computer. Use "
                                                "Paste Text to continue."),
                                 VellomarkError::Cause::RecognitionUnavailable));
            EXPECT_EQ(CaptureFlowText::kindOf(std::current_exception()),
                      CaptureFlowText::FailureKind::OfferPasteText);
        }
    }
}

namespace {

// The real engine, held in the middle of its run until the caller asks it to stop, so that
// the stop arrives while the engine is reading whatever the machine's speed. Reports how
// the run ended.
class PausedTesseract final : public TextRecognitionEngine {
public:
    std::optional<std::vector<RecognizedLine>> recognize(const TextRecognitionRequest& request,
                                                         const std::function<bool()>& shouldCancel) override
    {
        int asked = 0;
        // Stands in for the caller's own question and passes its answer on. Only the second call
        // waits, so the engine has begun its run by the time it is held.
        const std::function<bool()> cancel = [&] {
            // The engine asks once before it starts and then while it reads.
            if (++asked == 2) {
                pausedMidRun = true;
                // Without this bound, a stop that did not arrive would hang the run for good; with
                // it, the engine reads on to the end and the test fails on its checks.
                QDeadlineTimer bound(test::kGenerousWaitMs);
                while (!shouldCancel() && !bound.hasExpired()) {
                    QThread::msleep(1);
                }
            }
            return shouldCancel();
        };
        auto lines = TextRecognitionModule::shared()->recognize(request, cancel);
        // No value means that the run was cancelled. An empty list would mean that it finished and
        // found nothing.
        stopped = !lines.has_value();
        // Set last, so that a test which has seen finished can rely on stopped.
        finished = true;
        return lines;
    }
    // Atomic because the test polls these from its own thread while the engine runs on another.
    std::atomic<bool> pausedMidRun = false;
    std::atomic<bool> stopped = false;
    std::atomic<bool> finished = false;
};

struct RecognitionCase {
    const char* script;
    QStringList lines;
    int pixelSize;
    bool dark;
    // Largest character error rate accepted (white space not counted).
    double maximumErrorRate;
};

const QStringList kEnglish{QStringLiteral("Review the pull request before Friday at 5 PM"),
                           QStringLiteral("Call Alex about invoice #4821 and the refund")};
const QStringList kChinese{QStringLiteral("明天下午三点和设计团队开会"),
                           QStringLiteral("记得给妈妈打电话问候生日快乐")};
const QStringList kMixed{QStringLiteral("Submit the Q3 report 提交季度报告 by Friday"),
                         QStringLiteral("Review PR #128 并回复所有评论")};

// GoogleTest finds this function through the argument's namespace, so it has to stay beside the
// type. Failures then show a case as "english 10 px light" and not as raw bytes.
void PrintTo(const RecognitionCase& c, std::ostream* os)
{
    *os << c.script << ' ' << c.pixelSize << " px " << (c.dark ? "dark" : "light");
}

// The real engine may take many seconds on a busy machine: its time limit never passes
// here, because the service's clock stands still. Limits are tested on a fake clock.
class RealTesseractTest : public ::testing::Test {
protected:
    // Runs once before the first test of each suite built on this fixture, not before each test.
    static void SetUpTestSuite() { ASSERT_TRUE(TextRecognitionModule::shared()->loadModels()); }

    // Declared before the service because members are built in this order and the service is
    // handed the clock; in the reverse order of destruction the service goes first.
    test::FakeClock stillClock;
    VisionOCRService service{TextRecognitionModule::shared(), stillClock};
};

class TesseractRecognitionTest : public RealTesseractTest,
                                 public ::testing::WithParamInterface<RecognitionCase> {};

} // namespace

TEST_P(TesseractRecognitionTest, ReadsRenderedScreenText)
{
    const RecognitionCase& c = GetParam();
    const auto rendered = test::renderTextImage({c.lines, c.pixelSize, c.dark});
    auto task = service.recognizeText(rendered.image, AppLanguage::English);
    const OCRResult result = test::awaitTask(std::move(task));

    EXPECT_LE(test::characterErrorRate(result.text, rendered.text), c.maximumErrorRate)
        << result.text.toStdString() << " | expected " << rendered.text.toStdString();
    // Words are separated as written: no spaces inside Chinese, one between English words.
    EXPECT_FALSE(result.text.contains(QStringLiteral("  ")));
    // Must hold before the loop, which pairs block i with rendered line i.
    ASSERT_EQ(result.blocks.size(), rendered.lineBoxes.size()) << result.text.toStdString();
    const QSizeF size = rendered.image.size();
    for (std::size_t i = 0; i < result.blocks.size(); ++i) {
        const OCRTextBlock& block = result.blocks[i];
        EXPECT_GT(block.confidence, 0.5) << block.text.toStdString();
        EXPECT_LE(block.confidence, 1.0);
        // Back to pixels from the top-left: the block lies on its rendered line.
        const QRectF box = block.boundingBox;
        // Box fractions count y from the bottom, while the rendered lines count from the top, so
        // the top edge is 1 - y - height. On an image 100 pixels high, y 0.75 and height 0.25 give
        // a top of 0 and a height of 25 pixels.
        const QRectF pixels(box.x() * size.width(), (1 - box.y() - box.height()) * size.height(),
                            box.width() * size.width(), box.height() * size.height());
        const QRectF expected = rendered.lineBoxes[i];
        EXPECT_TRUE(expected.adjusted(-4, -4, 4, 4).contains(pixels.center())) << i;
        // Together these catch a box that covers only some of the line's words and one that
        // spreads over the neighbouring line.
        EXPECT_GT(pixels.width(), expected.width() * 0.8) << i;
        EXPECT_LT(pixels.height(), expected.height() * 1.5) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(RenderedText, TesseractRecognitionTest,
                         ::testing::Values(RecognitionCase{"english", kEnglish, 10, false, 0.03},
                                           RecognitionCase{"english", kEnglish, 12, true, 0.0},
                                           RecognitionCase{"english", kEnglish, 16, false, 0.0},
                                           RecognitionCase{"english", kEnglish, 32, true, 0.0},
                                           RecognitionCase{"chinese", kChinese, 10, true, 0.08},
                                           RecognitionCase{"chinese", kChinese, 14, false, 0.04},
                                           RecognitionCase{"chinese", kChinese, 24, true, 0.04},
                                           RecognitionCase{"mixed", kMixed, 11, false, 0.05},
                                           RecognitionCase{"mixed", kMixed, 20, true, 0.05},
                                           RecognitionCase{"mixed", kMixed, 32, false, 0.05}),
                         [](const auto& info) {
                             // Builds names such as "english_10px_light". GoogleTest needs them
                             // unique and made of letters, digits and underscores, so two cases
                             // with the same script, size and shade cannot stand side by side.
                             return std::string(info.param.script) + "_" +
                                    std::to_string(info.param.pixelSize) +
                                    (info.param.dark ? "px_dark" : "px_light");
                         });

using TesseractRecognitionEdgeTest = RealTesseractTest;

// All attempts come back empty here, which counts as a finished reading without text.
TEST_F(TesseractRecognitionEdgeTest, BlankRegionGivesEmptyTextNotAnError)
{
    auto task = service.recognizeText(paper(400, 200), AppLanguage::English);
    const OCRResult result = test::awaitTask(std::move(task));
    EXPECT_TRUE(result.text.isEmpty());
    EXPECT_TRUE(result.blocks.empty());
}

namespace {

// A block's box in pixels of an image of `size`, top-left origin.
QRectF pixelBox(const OCRTextBlock& block, QSizeF size)
{
    const QRectF box = block.boundingBox;
    return {box.x() * size.width(), (1 - box.y() - box.height()) * size.height(), box.width() * size.width(),
            box.height() * size.height()};
}

} // namespace

TEST_F(TesseractRecognitionEdgeTest, TextTouchingEveryEdgeOfATightSelectionIsReadWhole)
{
    struct Case {
        const char* name;
        test::TextImageSpec spec;
    };
    const Case cases[] = {
        {"chinese 20 px light", {kChinese, 20, false}},        {"chinese 20 px dark", {kChinese, 20, true}},
        {"english 16 px light", {kEnglish, 16, false}},        {"mixed 24 px dark", {kMixed, 24, true}},
        {"mixed 11 px light (enlarged)", {kMixed, 11, false}},
    };
    // Taken by value, since cropToInk is switched on for each case and the array is const.
    for (Case c : cases) {
        c.spec.cropToInk = true;
        const auto rendered = test::renderTextImage(c.spec);
        auto task = service.recognizeText(rendered.image, AppLanguage::English);
        const OCRResult result = test::awaitTask(std::move(task));

        // A rate of 0.05 still lets one of the 27 Chinese characters go missing, so the first and
        // last characters are checked on their own below.
        EXPECT_LE(test::characterErrorRate(result.text, rendered.text), 0.05)
            << c.name << ": " << result.text.toStdString();
        // The characters in the corners are there.
        EXPECT_TRUE(result.text.startsWith(rendered.text.front()))
            << c.name << ": " << result.text.toStdString();
        EXPECT_TRUE(result.text.endsWith(rendered.text.back()))
            << c.name << ": " << result.text.toStdString();

        // The boxes describe the selection, not the image the engine read: they reach its
        // edges and no further.
        ASSERT_EQ(result.blocks.size(), rendered.lineBoxes.size()) << c.name;
        const QSizeF size = rendered.image.size();
        // Starts as a null rectangle; uniting it with the first box gives that box, so the
        // starting point at 0, 0 does not stretch the result.
        QRectF all;
        for (std::size_t i = 0; i < result.blocks.size(); ++i) {
            const QRectF box = result.blocks[i].boundingBox;
            EXPECT_TRUE(QRectF(0, 0, 1, 1).contains(box)) << c.name << ' ' << i;
            const QRectF pixels = pixelBox(result.blocks[i], size);
            EXPECT_TRUE(QRectF(rendered.lineBoxes[i]).adjusted(-4, -4, 4, 4).contains(pixels.center()))
                << c.name << ' ' << i;
            all |= pixels;
        }
        // The check inside the loop keeps each box from reaching past the selection, and these
        // four keep the boxes together from falling short of it by more than 2 pixels. For a
        // selection 300 pixels wide, the right edge must lie at 298 or beyond.
        EXPECT_LE(all.left(), 2) << c.name;
        EXPECT_LE(all.top(), 2) << c.name;
        EXPECT_GE(all.right(), size.width() - 2) << c.name;
        EXPECT_GE(all.bottom(), size.height() - 2) << c.name;
    }
}

TEST_F(TesseractRecognitionEdgeTest, ShortChineseTaskLinesComeBackExactly)
{
    // Three short task lines as a screenshot shows them, at the text sizes of ordinary and
    // doubled screens, framed loosely or cut tightly. Each line comes back character for
    // character, with no space inside the Chinese, none lost and none split. Large and dense
    // Chinese characters are what a page layout analysis erases as rules or skips as
    // pictures: the first line lost its first character, later lines went missing, and the
    // fallback read the lines in scattered pieces.
    const QStringList chinese{QStringLiteral("有空给牙医打电话"), QStringLiteral("明天下午三点开会"),
                              QStringLiteral("周五之前交房租")};
    const QStringList mixed{QStringLiteral("有空给牙医打电话"), QStringLiteral("明天下午三点开会"),
                            QStringLiteral("Buy milk at 5pm")};
    struct Case {
        const char* name;
        // A reference to one of the two lists above, which therefore have to outlive the cases.
        const QStringList& lines;
        int pixelSize;
        bool dark;
        // Cut to the ink, as a selection dragged tightly around the text.
        bool tight;
    };
    const Case cases[] = {
        {"chinese 13 px dark, tight", chinese, 13, true, true},
        {"chinese 16 px light", chinese, 16, false, false},
        {"chinese 18 px light", chinese, 18, false, false},
        {"chinese 22 px light, tight", chinese, 22, false, true},
        {"chinese 26 px dark", chinese, 26, true, false},
        {"chinese 36 px light", chinese, 36, false, false},
        {"mixed 16 px light", mixed, 16, false, false},
        {"mixed 22 px light", mixed, 22, false, false},
        {"mixed 30 px light, tight", mixed, 30, false, true},
        {"mixed 36 px light", mixed, 36, false, false},
    };
    for (const auto& c : cases) {
        test::TextImageSpec spec{c.lines, c.pixelSize, c.dark};
        spec.cropToInk = c.tight;
        const auto rendered = test::renderTextImage(spec);
        auto task = service.recognizeText(rendered.image, AppLanguage::Chinese);
        const OCRResult result = test::awaitTask(std::move(task));
        // Compares the whole text, spaces and line breaks included, which is stricter than an
        // error rate that leaves out white space.
        EXPECT_EQ(result.text, rendered.text) << c.name << ": " << result.text.toStdString();
        EXPECT_EQ(result.blocks.size(), rendered.lineBoxes.size()) << c.name;
    }
}

TEST_F(TesseractRecognitionEdgeTest, TimeLimitReachedMidRunStopsTheEngine)
{
    QStringList lines;
    for (int i = 0; i < 20; ++i) {
        // arg() replaces both %1 markers with the same number, so the English and the Chinese half
        // of a line agree.
        lines << QStringLiteral("Line %1 of a long document 长文档的第 %1 行").arg(i);
    }
    const auto rendered = test::renderTextImage({lines, 18, false});
    // This test needs a clock that it can advance, so it builds its own service beside the
    // fixture's, whose clock stands still.
    test::FakeClock clock;
    auto engine = std::make_shared<PausedTesseract>();
    VisionOCRService limited(engine, clock);
    auto task = limited.recognizeText(rendered.image, AppLanguage::English);
    // From here the engine is held inside its run, so advancing the clock brings the stop in the
    // middle of the reading and not before or after it.
    ASSERT_TRUE(test::waitUntil([&] { return engine->pausedMidRun.load(); }));
    clock.advance(std::chrono::milliseconds(qRound(VisionOCRService::kTimeLimitSeconds * 1000)));
    const auto error = errorOf(task);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, VellomarkError::operationTimedOut(kEnglishTimeout));
    // The engine's run ends without a result: it was stopped, not left to finish.
    ASSERT_TRUE(test::waitUntil([&] { return engine->finished.load(); }));
    EXPECT_TRUE(engine->stopped);

    // The shared engine reads the next image normally.
    auto next = service.recognizeText(test::renderTextImage({{QStringLiteral("Still working")}, 20}).image,
                                      AppLanguage::English);
    EXPECT_EQ(test::awaitTask(std::move(next)).text, QStringLiteral("Still working"));
}
