/*
 * Checks how a capture review moves between its stages, without any window. A test scripts the
 * fake AI, begins a review, then sends its text either by extract, which is asynchronous and
 * throws its failure, or by useText, which answers at once and returns it. The confirmationOpened
 * signal fills `opened`, so a test can tell a confirmation that really opened from a mere change
 * of stage. The sessions, the text kept for a retry, the telemetry and the log are read
 * afterwards.
 */
#include "Capture/Core/CaptureFlowText.h"
#include "Capture/Core/CaptureReviewFlow.h"
#include "Core/VellomarkError.h"
#include "FakeCaptureServices.h"
#include "support/AwaitTask.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace vellomark;
using namespace vellomark::test;

namespace {

TaskExtractionResult oneTask(const QString& title)
{
    TaskCandidate candidate;
    candidate.title = title;
    return {{candidate}, QStringLiteral("summary"), std::nullopt, std::nullopt};
}

class CaptureReviewFlowTest : public IsolatedHomeTest {
protected:
    CaptureReviewFlowTest()
    {
        // The constructor body runs after all members are built, so the flow can be connected here
        // although it is declared below. value(0) gives a default candidate for an empty task
        // list, so a confirmation without tasks would still add an entry.
        QObject::connect(&flow, &CaptureReviewFlow::confirmationOpened,
                         [this](const TaskConfirmationSession& session, bool local) {
                             opened << session.extractionResult.tasks.value(0).title +
                                           (local ? QStringLiteral(" (local)") : QString());
                         });
    }

    OCRReviewSession review(const QString& text = QStringLiteral("Send the report"))
    {
        return {QUuid::createUuid(), text, std::nullopt, false};
    }

    // Runs the extraction of `text` and gives what it threw, if anything.
    std::exception_ptr extract(const QString& text)
    {
        // The failure becomes a value, so a test can go on to check the state it left behind. A
        // null pointer means success.
        try {
            awaitTask(flow.extract(text));
        } catch (...) {
            return std::current_exception();
        }
        return {};
    }

    MemoryLogSink log;
    FakeCaptureWorld world{std::make_shared<UserDefaults>(UserDefaults::standardFilePath())};
    // Holds raw pointers into `world`, so it is declared after it and destroyed before it.
    CaptureReviewFlow flow{CaptureReviewActions(world.services().review)};
    QStringList opened;
};

TEST_F(CaptureReviewFlowTest, AnExtractionOpensTheConfirmationOnce)
{
    world.ai.script = {oneTask(QStringLiteral("Send report"))};
    flow.beginReview(review());
    EXPECT_EQ(flow.stage(), CaptureReviewFlow::Stage::Reviewing);
    EXPECT_EQ(extract(QStringLiteral("  Send the report \n")), nullptr);
    EXPECT_EQ(world.ai.texts, QStringList{QStringLiteral("Send the report")}) << "the text goes trimmed";
    EXPECT_EQ(opened, QStringList{QStringLiteral("Send report")});
    EXPECT_EQ(flow.stage(), CaptureReviewFlow::Stage::Confirming);
    EXPECT_EQ(flow.reviewSession(), std::nullopt);
    ASSERT_TRUE(flow.confirmationSession().has_value());
    EXPECT_EQ(flow.textForRetry(), std::nullopt);
    // A summary entry is the event followed by its property names. The extraction reports the task
    // count alone; the floating panel's text road adds a source.
    EXPECT_EQ(world.telemetry.summary().count(QStringLiteral("confirm_modal_opened task_count")), 1)
        << world.telemetry.summary().join(QLatin1Char('|')).toStdString();
}

TEST_F(CaptureReviewFlowTest, AFailedExtractionKeepsTheTextAndTheReview)
{
    world.ai.script = {VellomarkError::invalidAIResponse(QStringLiteral("bad answer"))};
    flow.beginReview(review());
    const std::exception_ptr failure = extract(QStringLiteral(" Send the report "));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(CaptureFlowText::describe(failure, AppCopy{}).message, QStringLiteral("bad answer"));
    // What was sent is what is kept, so the spaces around the input are gone.
    EXPECT_EQ(flow.textForRetry(), QStringLiteral("Send the report"));
    EXPECT_EQ(flow.stage(), CaptureReviewFlow::Stage::Reviewing);
    EXPECT_TRUE(flow.reviewSession().has_value());
    EXPECT_TRUE(opened.isEmpty());

    // The failure used up its script entry but left the review open, so extraction runs again
    // without another beginReview.
    world.ai.script = {oneTask(QStringLiteral("Send report"))};
    EXPECT_EQ(extract(QStringLiteral("Send the report")), nullptr);
    EXPECT_EQ(flow.textForRetry(), std::nullopt) << "a step that succeeds forgets it";
}

TEST_F(CaptureReviewFlowTest, AnEmptyTextFailsAtOnceWithTheNoTextCause)
{
    flow.beginReview(review());
    // Trimming leaves nothing, so the call ends before the AI is asked, and no text is kept for a
    // retry.
    const std::exception_ptr failure = extract(QStringLiteral(" \n "));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(CaptureFlowText::kindOf(failure), CaptureFlowText::FailureKind::OfferPasteText);
    EXPECT_TRUE(world.ai.texts.isEmpty());
    EXPECT_EQ(flow.stage(), CaptureReviewFlow::Stage::Reviewing);
    EXPECT_EQ(flow.textForRetry(), std::nullopt);
}

// An answer that comes after the user left the review, or started another, changes nothing.
TEST_F(CaptureReviewFlowTest, AnAnswerForAReviewLeftOrReplacedIsDropped)
{
    const struct {
        const char* name;
        // Runs while the AI's answer is held back; `stage` is what must still stand after the
        // answer has come.
        std::function<void(CaptureReviewFlow&)> meanwhile;
        CaptureReviewFlow::Stage stage;
    } cases[] = {
        {"left", [](CaptureReviewFlow& f) { f.leave(); }, CaptureReviewFlow::Stage::Idle},
        {"replaced", [this](CaptureReviewFlow& f) { f.beginReview(review(QStringLiteral("Another text"))); },
         CaptureReviewFlow::Stage::Reviewing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A late failure must be swallowed just as a late result is, so both are tried.
        for (bool fails : {false, true}) {
            opened.clear();
            world.ai.gate = std::make_shared<Gate>();
            world.ai.script = {fails
                                   ? FakeAI::Answer(VellomarkError::invalidAIResponse(QStringLiteral("late")))
                                   : FakeAI::Answer(oneTask(QStringLiteral("Late")))};
            flow.beginReview(review());
            bool finished = false;
            std::exception_ptr failure;
            // The captures live in the closure, not in the coroutine's frame, so `watch` has to
            // stay alive until `finished` is set.
            auto watch = [&]() -> QCoro::Task<void> {
                try {
                    auto extraction = flow.extract(QStringLiteral("Send the report"));
                    co_await std::move(extraction);
                } catch (...) {
                    failure = std::current_exception();
                }
                finished = true;
            };
            auto running = watch();
            // The fake notes the text before it waits, so a text here means that the call is held
            // at the gate. Opening the gate any earlier would go unheard.
            ASSERT_TRUE(waitUntil([&] { return world.ai.texts.size() > 0; }));
            EXPECT_EQ(flow.stage(), CaptureReviewFlow::Stage::Extracting);
            c.meanwhile(flow);
            world.ai.gate->open();
            ASSERT_TRUE(waitUntil([&] { return finished; }));
            EXPECT_EQ(failure, nullptr) << "nothing reaches the review that is gone";
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(flow.stage(), c.stage);
            EXPECT_EQ(flow.textForRetry(), std::nullopt);
            world.ai.gate.reset();
            // Left in place, this round's text would let the next round's wait pass without its
            // own call.
            world.ai.texts.clear();
        }
    }
}

TEST_F(CaptureReviewFlowTest, TheLocalRoadOpensAtOnceOrKeepsTheTextAndLogsTheKind)
{
    flow.beginReview(review());
    EXPECT_EQ(flow.useText(QStringLiteral("Water the plants")), nullptr);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().endsWith(QStringLiteral(" (local)")));
    EXPECT_EQ(flow.stage(), CaptureReviewFlow::Stage::Confirming);

    opened.clear();
    flow.beginReview(review());
    const std::exception_ptr failure = flow.useText(QStringLiteral("  "));
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(opened.isEmpty());
    // Unlike extract, the local road keeps blank text too, and exactly as it was given.
    EXPECT_EQ(flow.textForRetry(), QStringLiteral("  "));
    EXPECT_EQ(flow.stage(), CaptureReviewFlow::Stage::Reviewing);
    EXPECT_TRUE(log.contains(QStringLiteral("event=capture_text_review_failed metadata_keys=error_type")));
    // The log names the metadata keys; this wording must not get into it.
    EXPECT_FALSE(log.contains(QStringLiteral("Text is required")));
}

} // namespace
