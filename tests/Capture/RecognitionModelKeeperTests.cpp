/*
 * Drives the keeper that loads text recognition models before they are needed and releases them
 * once they have been idle. The first fixture works on the keeper directly. Loads and releases run
 * on a worker, whose results come back through the event loop, so tests move the fake clock and
 * then wait for the keeper to settle before they count engine calls. The second fixture puts the
 * same keeper behind the capture controller and the capture page, sharing one fake engine with the
 * recognition service, so a load started by a capture is the one its recognition uses.
 */
#include "Capture/CapturePipelineView.h"
#include "Capture/FloatingCapturePanel.h"
#include "Capture/FloatingCapturePipelineController.h"
#include "Capture/FloatingCaptureProgressView.h"
#include "Capture/FloatingCaptureReviewFlowView.h"
#include "Capture/OCRReviewSheet.h"
#include "Capture/RecognitionModelKeeper.h"
#include "Capture/VisionOCRService.h"
#include "FakeCaptureServices.h"
#include "support/FakeClock.h"
#include "support/FakeTextRecognitionEngine.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vellomark;
using namespace vellomark::test;
using namespace std::chrono_literals;

namespace {

// Five minutes as 300000 milliseconds. The keepers built here and the clock steps use the same
// value, so advancing by kIdle lands exactly on the release and kIdle - 1s stops just short of it.
constexpr auto kIdle =
    std::chrono::duration_cast<std::chrono::milliseconds>(RecognitionModelKeeper::kReleaseAfterIdle);

class RecognitionModelKeeperTest : public ::testing::Test {
protected:
    // Whatever the worker finished has been taken in on this thread.
    bool settledLoaded()
    {
        // Both halves are needed: loaded alone could be read while work is still under way, and
        // not busy alone is also true before anything was asked for.
        return waitUntil([this] { return !keeper.isBusy() && keeper.isLoaded(); });
    }
    bool settledReleased()
    {
        // True for a fresh keeper as well, so it proves a release only after settledLoaded() has
        // passed.
        return waitUntil([this] { return !keeper.isBusy() && !keeper.isLoaded(); });
    }

    // Members are built in this order and destroyed in reverse: the keeper goes first, while its
    // clock, its engine and the log sink still exist.
    MemoryLogSink log;
    FakeClock clock;
    std::shared_ptr<FakeModelEngine> engine = std::make_shared<FakeModelEngine>();
    RecognitionModelKeeper keeper{engine, clock, kIdle, PrivacyLogger()};
};

TEST_F(RecognitionModelKeeperTest, LoadsOnlyWhenACaptureIsNearAndReleasesAfterTheIdleTime)
{
    EXPECT_EQ(RecognitionModelKeeper::kReleaseAfterIdle, 5min);
    // Nothing is loaded at start, however long the application runs without a capture.
    clock.advance(24h);
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->loads, 0);
    EXPECT_FALSE(keeper.isLoaded());

    keeper.prepare();
    ASSERT_TRUE(settledLoaded());
    // A second call while the models are in place must not start another load; the count below
    // stays at 1 and the log holds a single line.
    keeper.prepare();
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->loads, 1);
    EXPECT_EQ(log.lines(), QStringList{"event=ocr_models_loaded metadata_keys="});

    // Each sign of a coming capture counts the idle time again.
    clock.advance(kIdle - 1s);
    // The timer restarts here. The release comes 4:59 + 4:59 + 0:01 after the first load, so a
    // timer still counting from the first prepare() would have fired during the next step.
    keeper.prepare();
    clock.advance(kIdle - 1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->releases, 0);
    clock.advance(1s);
    ASSERT_TRUE(settledReleased());
    EXPECT_EQ(engine->releases, 1);
    EXPECT_FALSE(engine->loaded);
    EXPECT_EQ(log.lines().last(), QStringLiteral("event=ocr_models_released metadata_keys="));

    // After a release the next capture loads them again.
    keeper.prepare();
    ASSERT_TRUE(settledLoaded());
    EXPECT_EQ(engine->loads, 2);
    EXPECT_TRUE(engine->loaded);
}

TEST_F(RecognitionModelKeeperTest, ARunningCaptureKeepsTheModelsAndTheIdleTimeCountsFromItsEnd)
{
    {
        // The hold lives until the end of this inner block. Its destructor marks the end of the
        // capture, and the idle time starts there. Taking the hold is enough to start the load.
        const RecognitionModelKeeper::Hold capture = keeper.hold();
        ASSERT_TRUE(settledLoaded());
        // The user takes their time over the region.
        clock.advance(kIdle * 3);
        QCoreApplication::processEvents();
        EXPECT_EQ(engine->releases, 0);
        // A second road's capture page opening meanwhile changes nothing.
        keeper.prepare();
        clock.advance(kIdle * 2);
        QCoreApplication::processEvents();
        EXPECT_EQ(engine->releases, 0);
    }
    clock.advance(kIdle - 1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->releases, 0);
    clock.advance(1s);
    ASSERT_TRUE(settledReleased());
    EXPECT_EQ(engine->loads, 1);
    EXPECT_EQ(engine->releases, 1);
}

TEST_F(RecognitionModelKeeperTest, ACaptureDuringARunningReleaseLoadsTheModelsAgainAfterIt)
{
    keeper.prepare();
    ASSERT_TRUE(settledLoaded());
    // Keeps the fake's release from finishing, so the test can act while the worker is in the
    // middle of it.
    engine->setHoldReleases(true);
    clock.advance(kIdle);
    ASSERT_TRUE(waitUntil([this] { return engine->releasing.load(); }));

    keeper.prepare();
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->loads, 1); // not beside the release
    engine->setHoldReleases(false);
    // The first wait shows that the request made during the release was remembered and reached the
    // engine; the second that the keeper has taken in the result.
    ASSERT_TRUE(waitUntil([this] { return engine->loads == 2; }));
    ASSERT_TRUE(settledLoaded());
    EXPECT_TRUE(engine->loaded);
    EXPECT_EQ(engine->releases, 1);
}

TEST_F(RecognitionModelKeeperTest, ModelsThatCannotBeLoadedAreTriedAgainByTheNextCapture)
{
    engine->failLoads = true;
    keeper.prepare();
    // settledLoaded() cannot be used for a load that fails, so this waits for the attempt to be
    // counted and the keeper to be idle.
    ASSERT_TRUE(waitUntil([this] { return engine->loads == 1 && !keeper.isBusy(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(keeper.isLoaded());
    EXPECT_EQ(engine->loads, 1); // no retry loop
    EXPECT_EQ(log.lines(), QStringList{"event=ocr_models_unavailable metadata_keys="});
    // Nothing was loaded, so a full idle period must not lead to a release call.
    clock.advance(kIdle);
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->releases, 0);

    engine->failLoads = false;
    keeper.prepare();
    ASSERT_TRUE(settledLoaded());
    EXPECT_EQ(engine->loads, 2);
}

TEST_F(RecognitionModelKeeperTest, AHoldOutlivingItsKeeperIsHarmless)
{
    // A separate keeper on the shared engine and clock, held by pointer so that it can be
    // destroyed before the hold it gave out.
    auto shortLived = std::make_unique<RecognitionModelKeeper>(engine, clock, kIdle, PrivacyLogger());
    RecognitionModelKeeper::Hold capture = shortLived->hold();
    RecognitionModelKeeper::Hold moved = std::move(capture);
    ASSERT_TRUE(waitUntil([this] { return engine->loaded.load(); }));
    shortLived.reset();
    // Assigning an empty hold ends the old one after its keeper is gone. It must neither reach
    // into the destroyed keeper nor leave a timer on the clock, which pendingCount() checks.
    moved = RecognitionModelKeeper::Hold();
    clock.advance(kIdle * 2);
    EXPECT_EQ(clock.pendingCount(), 0);
}

// The capture roads: the hot key's request and the capture page start the load before the
// region is framed, and a recognition that comes before the models waits behind the
// progress panel.
class CaptureRoadModelsTest : public IsolatedHomeTest {
protected:
    CaptureRoadModelsTest()
    {
        engine->lines = {line({QStringLiteral("Buy"), QStringLiteral("milk")})};
        screens->described = {{1, QRect(0, 0, 1600, 1000), 1, true}};
    }
    // Widgets dropped with deleteLater() are destroyed here, while the services they were given
    // are still alive as members of the fixture.
    ~CaptureRoadModelsTest() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    CapturePipelineServices services()
    {
        CapturePipelineServices result = world.services();
        // Replaces the world's recognition with the real service on the fake engine. It shares
        // that engine with the keeper, so the counts cover both.
        result.recognition = &recognition;
        result.recognitionModels = &keeper;
        return result;
    }

    FakeCaptureWorld world{std::make_shared<UserDefaults>(UserDefaults::standardFilePath())};
    std::shared_ptr<FakeModelEngine> engine = std::make_shared<FakeModelEngine>();
    VisionOCRService recognition{engine, world.clock};
    RecognitionModelKeeper keeper{engine, world.clock, kIdle, PrivacyLogger()};
    std::shared_ptr<FixedScreens> screens = std::make_shared<FixedScreens>();
    ui::LanguageSource language;
};

TEST_F(CaptureRoadModelsTest, TheHotKeyLoadsWhileTheRegionIsFramedAndTheProgressPanelWaitsForTheModels)
{
    FloatingCapturePipelineController controller(services(), screens, language);
    auto framed = std::make_shared<Gate>();
    // The selection first waits at the gate and then yields a region, so the test decides when
    // framing ends.
    world.selection.script = {framed, capturedRegion(1)};
    engine->setHoldLoads(true);

    controller.start(QStringLiteral("hotkey"));
    ASSERT_TRUE(waitUntil([this] { return engine->loading.load(); }));
    EXPECT_EQ(controller.panel(), nullptr); // still framing

    // Released before the models are in place: the progress panel shows, as for any
    // recognition, until the text is read.
    framed->open();
    ASSERT_TRUE(waitUntil([&] {
        return controller.panel() != nullptr &&
               qobject_cast<FloatingCaptureProgressView*>(controller.panel()->content()) != nullptr;
    }));
    EXPECT_TRUE(controller.isRunning());
    engine->setHoldLoads(false);
    ASSERT_TRUE(waitUntil([&] { return !controller.isRunning(); }));
    auto* flow = qobject_cast<FloatingCaptureReviewFlowView*>(controller.panel()->content());
    ASSERT_NE(flow, nullptr);
    ASSERT_NE(flow->reviewSheet(), nullptr);
    EXPECT_EQ(flow->reviewSheet()->text(), QStringLiteral("Buy milk"));
    // One load for the whole run: the recognition waited for the load begun by start() and did not
    // begin its own.
    EXPECT_EQ(engine->loads, 1);
    EXPECT_EQ(engine->recognitions, 1);

    // The idle time counts from the end of the run.
    world.clock.advance(kIdle);
    ASSERT_TRUE(waitUntil([this] { return engine->releases == 1; }));
}

TEST_F(CaptureRoadModelsTest, OpeningTheCapturePageLoadsTheModels)
{
    CapturePipelineView page(services(), 0, language);
    // Building the page is not a sign of a coming capture; only showing it is, so the count must
    // still be 0 after pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->loads, 0);
    page.show();
    ASSERT_TRUE(waitUntil([this] { return keeper.isLoaded(); }));
    EXPECT_EQ(engine->loads, 1);
    EXPECT_EQ(page.status(), CapturePipelineView::Status::idle);
}

} // namespace
