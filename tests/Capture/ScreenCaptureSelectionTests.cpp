#include "Capture/CaptureFlowText.h"
#include "Capture/CaptureOverlayView.h"
#include "Capture/ScreenCaptureCoordinator.h"
#include "Capture/ScreenCaptureSelectionSession.h"
#include "support/AwaitTask.h"
#include "support/FakeScreenRecordingPermission.h"
#include "support/FakeScreenSnapshotSource.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCoroTask>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

// An image whose every pixel tells where it is: red = x, green = y (low bytes), blue = a tag.
QImage patternImage(QSize size, int tag)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            row[x] = qRgb(x & 0xFF, y & 0xFF, tag);
        }
    }
    return image;
}

std::vector<CaptureOverlayView*> overlayWindows()
{
    std::vector<CaptureOverlayView*> views;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* view = qobject_cast<CaptureOverlayView*>(widget); view && view->isVisible()) {
            views.push_back(view);
        }
    }
    return views;
}

CaptureOverlayView* overlayFor(quint32 displayID)
{
    for (auto* view : overlayWindows()) {
        if (view->display().id == displayID) {
            return view;
        }
    }
    return nullptr;
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF position, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void drag(QWidget* widget, QPointF from, QPointF to)
{
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void pressKey(QWidget* widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

struct Outcome {
    std::optional<CapturedRegion> region;
    std::optional<VellomarkError> error;
};

Outcome finish(QCoro::Task<CapturedRegion>& task)
{
    try {
        return {test::awaitTask(std::move(task)), std::nullopt};
    } catch (const VellomarkError& error) {
        return {std::nullopt, error};
    }
}

const QString kCancelled = QStringLiteral("Capture was cancelled.");

class ScreenCaptureSelectionTest : public ::testing::Test {
protected:
    ScreenCaptureSelectionTest()
    {
        // A 1440x900 primary at twice the pixel density, and a 1920x1080 screen to its right.
        screens->setScreens(
            {{1, QRect(0, 0, 1440, 900), 2, true}, {2, QRect(1440, 0, 1920, 1080), 1, false}});
        screens->setImage(1, patternImage(QSize(2880, 1800), 1));
        screens->setImage(2, patternImage(QSize(1920, 1080), 2));
        screens->setCursorPosition(QPoint(100, 100));
    }
    ~ScreenCaptureSelectionTest() override
    {
        // A test that stopped early leaves its selection open: cancel it. Overlays are
        // deleted on a later turn; let that happen before the next test.
        for (auto* view : overlayWindows()) {
            pressKey(view, Qt::Key_Escape);
        }
        test::waitUntil([] { return overlayWindows().empty(); });
        QApplication::processEvents();
    }

    std::shared_ptr<FakeScreenSnapshotSource> screens = std::make_shared<FakeScreenSnapshotSource>();
    std::shared_ptr<test::FakeScreenRecordingPermission> permission =
        std::make_shared<test::FakeScreenRecordingPermission>();
    ScreenCaptureCoordinator coordinator{screens, permission};
};

TEST_F(ScreenCaptureSelectionTest, MissingPermissionIsRequestedOncePerCallAndFailsWithoutOverlays)
{
    permission->setGranted(false);
    for (int call = 1; call <= 2; ++call) {
        auto task = coordinator.startSelectionCapture(AppCopy{AppLanguage::Chinese});
        EXPECT_TRUE(overlayWindows().empty());
        const Outcome outcome = finish(task);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->kind(), VellomarkError::Kind::PermissionRequired);
        // In the interface language, and recognised as the permission's failure by its cause.
        EXPECT_EQ(outcome.error->message(), QStringLiteral(u"Vellomark 需要屏幕录制权限才能截取所选区域。"));
        EXPECT_EQ(CaptureFlowText::kindOf(std::make_exception_ptr(*outcome.error)),
                  CaptureFlowText::FailureKind::NeedsScreenAccess);
        EXPECT_EQ(permission->requestCount(), call);
    }
    EXPECT_EQ(screens->snapshotCount(), 0);
}

TEST_F(ScreenCaptureSelectionTest, NoCapturableScreenFailsAtOnce)
{
    const std::vector<std::vector<ScreenDescription>> cases{
        {},
        {{std::nullopt, QRect(0, 0, 800, 600), 1, true}, {std::nullopt, QRect(800, 0, 800, 600), 1, false}},
    };
    for (const auto& screenList : cases) {
        screens->setScreens(screenList);
        auto task = coordinator.startSelectionCapture(AppCopy{});
        const Outcome outcome = finish(task);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->message(), QStringLiteral("No active screen was found for capture."));
        auto chinese = coordinator.startSelectionCapture(AppCopy{AppLanguage::Chinese});
        const Outcome chineseOutcome = finish(chinese);
        ASSERT_TRUE(chineseOutcome.error.has_value());
        EXPECT_EQ(chineseOutcome.error->message(), QStringLiteral(u"没有找到可截图的屏幕。"));
        EXPECT_TRUE(overlayWindows().empty());
        EXPECT_EQ(ScreenCaptureSelectionSession::activeSessionCount(), 0);
    }
}

TEST_F(ScreenCaptureSelectionTest, OverlayUnderThePointerComesFirstAndFocusedTheOthersOnTheNextTurn)
{
    screens->setCursorPosition(QPoint(2000, 500));
    auto task = coordinator.startSelectionCapture(AppCopy{});
    auto shown = overlayWindows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->display().id, 2u);
    EXPECT_EQ(shown[0]->geometry(), QRect(1440, 0, 1920, 1080));
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == shown[0]; }));
    // Every screen was read before the first overlay went up.
    EXPECT_EQ(screens->snapshotCount(), 2);
    EXPECT_EQ(ScreenCaptureSelectionSession::activeSessionCount(), 1);

    ASSERT_TRUE(test::waitUntil([] { return overlayWindows().size() == 2; }));
    EXPECT_EQ(QApplication::focusWidget(), shown[0]);
    pressKey(shown[0], Qt::Key_Escape);
    const Outcome outcome = finish(task);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->message(), kCancelled);
    EXPECT_TRUE(overlayWindows().empty());
    EXPECT_EQ(ScreenCaptureSelectionSession::activeSessionCount(), 0);
}

// Forwards to the fake and notes how many overlays were up at each snapshot.
class WatchedScreens final : public ScreenSnapshotSource {
public:
    explicit WatchedScreens(std::shared_ptr<FakeScreenSnapshotSource> screens) : screens_(std::move(screens))
    {
    }
    std::vector<ScreenDescription> screens() const override { return screens_->screens(); }
    QPoint cursorPosition() const override { return screens_->cursorPosition(); }
    QImage snapshot(quint32 displayID) override
    {
        overlaysAtSnapshot.push_back(overlayWindows().size());
        return screens_->snapshot(displayID);
    }
    std::vector<std::size_t> overlaysAtSnapshot;

private:
    std::shared_ptr<FakeScreenSnapshotSource> screens_;
};

TEST_F(ScreenCaptureSelectionTest, ScreensAreReadBeforeAnyOverlayIsShownAndNeverAgain)
{
    auto watched = std::make_shared<WatchedScreens>(screens);
    ScreenCaptureCoordinator watchedCoordinator(watched, permission);
    auto task = watchedCoordinator.startSelectionCapture(AppCopy{});
    ASSERT_TRUE(test::waitUntil([] { return overlayWindows().size() == 2; }));
    drag(overlayFor(1), QPointF(10, 10), QPointF(60, 60));
    EXPECT_TRUE(finish(task).region.has_value());
    EXPECT_EQ(watched->overlaysAtSnapshot, (std::vector<std::size_t>{0, 0}));
}

TEST_F(ScreenCaptureSelectionTest, EscapeBeforeTheOtherOverlaysAppearLeavesNoStrayOverlay)
{
    auto task = coordinator.startSelectionCapture(AppCopy{});
    auto shown = overlayWindows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->display().id, 1u);
    pressKey(shown[0], Qt::Key_Escape);
    // A mouse-up that arrives after the cancellation changes nothing.
    sendMouse(shown[0], QEvent::MouseButtonRelease, QPointF(50, 50), Qt::NoButton);
    const Outcome outcome = finish(task);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->message(), kCancelled);
    QApplication::processEvents();
    EXPECT_TRUE(overlayWindows().empty());
}

TEST_F(ScreenCaptureSelectionTest, DragReturnsDesktopBoundsAndTheSnapshotPixels)
{
    auto task = coordinator.startSelectionCapture(AppCopy{});
    ASSERT_TRUE(test::waitUntil([] { return overlayWindows().size() == 2; }));
    CaptureOverlayView* primary = overlayFor(1);
    ASSERT_NE(primary, nullptr);
    // Dragged from bottom-right to top-left.
    drag(primary, QPointF(110.5, 80), QPointF(10.25, 20));
    EXPECT_EQ(primary->selectionRect(), QRectF(10.25, 20, 100.25, 60));

    const Outcome outcome = finish(task);
    ASSERT_TRUE(outcome.region.has_value());
    EXPECT_EQ(outcome.region->bounds, QRectF(10.25, 820, 100.25, 60));
    EXPECT_EQ(outcome.region->displayID, 1u);
    ASSERT_TRUE(outcome.region->image.has_value());
    // Twice the pixels: x 20.5..221 -> 20..221, y 40..160.
    const QImage& image = *outcome.region->image;
    EXPECT_EQ(image.size(), QSize(201, 120));
    EXPECT_EQ(image.pixel(0, 0), qRgb(20, 40, 1));
    EXPECT_EQ(image.pixel(200, 119), qRgb(220, 159, 1));
    EXPECT_TRUE(overlayWindows().empty());
    EXPECT_EQ(ScreenCaptureSelectionSession::activeSessionCount(), 0);
}

// Return or Enter on any overlay takes the whole screen under the pointer; with the pointer
// on no screen, the screen of the overlay that got the key.
TEST_F(ScreenCaptureSelectionTest, ReturnOrEnterTakesTheWholeScreenUnderThePointer)
{
    const struct {
        QPoint cursor;
        int key;
        quint32 pressedOn;
        quint32 expected;
        QSize pixels;
        int tag;
    } cases[] = {
        {QPoint(2000, 500), Qt::Key_Return, 1, 2, QSize(1920, 1080), 2},
        {QPoint(100, 100), Qt::Key_Enter, 2, 1, QSize(2880, 1800), 1},
        {QPoint(100, 1000), Qt::Key_Return, 2, 2, QSize(1920, 1080), 2},
    };
    for (const auto& entry : cases) {
        screens->setCursorPosition(entry.cursor);
        auto task = coordinator.startSelectionCapture(AppCopy{});
        ASSERT_TRUE(test::waitUntil([] { return overlayWindows().size() == 2; }));
        CaptureOverlayView* pressed = overlayFor(entry.pressedOn);
        ASSERT_NE(pressed, nullptr);
        const QRectF frame = overlayFor(entry.expected)->display().frame;
        pressKey(pressed, entry.key);
        const Outcome outcome = finish(task);
        ASSERT_TRUE(outcome.region.has_value()) << entry.expected;
        EXPECT_EQ(outcome.region->displayID, entry.expected);
        EXPECT_EQ(outcome.region->bounds, frame);
        ASSERT_TRUE(outcome.region->image.has_value());
        EXPECT_EQ(outcome.region->image->size(), entry.pixels);
        EXPECT_EQ(outcome.region->image->pixel(0, 0), qRgb(0, 0, entry.tag));
        EXPECT_TRUE(test::waitUntil([] { return overlayWindows().empty(); }));
    }
}

TEST_F(ScreenCaptureSelectionTest, SelectionPastTheScreenEdgeKeepsItsBoundsAndCropsThePixels)
{
    screens->setCursorPosition(QPoint(2000, 10));
    auto task = coordinator.startSelectionCapture(AppCopy{});
    CaptureOverlayView* secondary = overlayWindows()[0];
    ASSERT_EQ(secondary->display().id, 2u);
    drag(secondary, QPointF(1900, 1000), QPointF(2000, 1150));
    const Outcome outcome = finish(task);
    ASSERT_TRUE(outcome.region.has_value());
    // The secondary screen's frame is (1440, -180) in desktop space.
    EXPECT_EQ(outcome.region->bounds, QRectF(3340, -250, 100, 150));
    ASSERT_TRUE(outcome.region->image.has_value());
    EXPECT_EQ(outcome.region->image->size(), QSize(20, 80));
    EXPECT_EQ(outcome.region->image->pixel(0, 0), qRgb(1900 & 0xFF, 1000 & 0xFF, 2));
}

TEST_F(ScreenCaptureSelectionTest, UnreadableScreenGivesARegionWithoutImage)
{
    screens->setImage(1, QImage());
    auto task = coordinator.startSelectionCapture(AppCopy{});
    drag(overlayWindows()[0], QPointF(10, 10), QPointF(60, 60));
    const Outcome outcome = finish(task);
    ASSERT_TRUE(outcome.region.has_value());
    EXPECT_EQ(outcome.region->bounds, QRectF(10, 840, 50, 50));
    EXPECT_FALSE(outcome.region->image.has_value());
}

TEST_F(ScreenCaptureSelectionTest, EveryWayOfCancellingGivesTheCancellationMessage)
{
    struct Case {
        const char* name;
        std::function<void(CaptureOverlayView*)> act;
    };
    const Case cases[] = {
        {"escape", [](CaptureOverlayView* view) { pressKey(view, Qt::Key_Escape); }},
        {"cancel control",
         [](CaptureOverlayView* view) {
             const QPointF inside = view->overlayLayout().cancelControlRect().center();
             sendMouse(view, QEvent::MouseButtonPress, inside, Qt::LeftButton);
         }},
        {"click without drag",
         [](CaptureOverlayView* view) { drag(view, QPointF(40, 40), QPointF(40, 40)); }},
        {"too narrow", [](CaptureOverlayView* view) { drag(view, QPointF(40, 40), QPointF(47.9, 140)); }},
        {"too low", [](CaptureOverlayView* view) { drag(view, QPointF(40, 40), QPointF(140, 47)); }},
        {"horizontal line", [](CaptureOverlayView* view) { drag(view, QPointF(40, 40), QPointF(400, 40)); }},
    };
    // The message is in the interface language, and the capture roads still take it for a
    // cancellation in both.
    const std::pair<AppLanguage, QString> languages[] = {
        {AppLanguage::English, kCancelled}, {AppLanguage::Chinese, QStringLiteral(u"截图已取消。")}};
    for (const auto& [language, message] : languages) {
        for (const auto& c : cases) {
            auto task = coordinator.startSelectionCapture(AppCopy{language});
            auto shown = overlayWindows();
            ASSERT_FALSE(shown.empty()) << c.name;
            c.act(shown[0]);
            const Outcome outcome = finish(task);
            ASSERT_TRUE(outcome.error.has_value()) << c.name;
            EXPECT_EQ(outcome.error->kind(), VellomarkError::Kind::PermissionRequired) << c.name;
            EXPECT_EQ(outcome.error->message(), message) << c.name;
            EXPECT_EQ(CaptureFlowText::kindOf(std::make_exception_ptr(*outcome.error)),
                      CaptureFlowText::FailureKind::Cancelled)
                << c.name;
            EXPECT_TRUE(overlayWindows().empty()) << c.name;
        }
    }
    // Exactly 8 by 8 points is enough.
    auto task = coordinator.startSelectionCapture(AppCopy{});
    drag(overlayWindows()[0], QPointF(40, 40), QPointF(48, 48));
    EXPECT_TRUE(finish(task).region.has_value());
}

TEST_F(ScreenCaptureSelectionTest, OverlayDimsTheFrozenScreenAndLeavesTheSelectionClear)
{
    screens->setScreens({{1, QRect(0, 0, 600, 400), 1, true}});
    QImage white(600, 400, QImage::Format_RGB32);
    white.fill(Qt::white);
    screens->setImage(1, white);
    auto task = coordinator.startSelectionCapture(AppCopy{});
    CaptureOverlayView* view = overlayWindows()[0];
    const auto level = [&](QPoint at) { return qRed(view->grab().toImage().pixel(at)); };

    // Before a drag: dimmed by 34 % all over, the card in the middle.
    EXPECT_NEAR(level(QPoint(5, 5)), 255 * 0.66, 2);
    EXPECT_LT(level(QPoint(300, 156)), 80);

    sendMouse(view, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, QPointF(300, 250), Qt::LeftButton);
    EXPECT_NEAR(level(QPoint(5, 5)), 255 * 0.72, 2);
    EXPECT_EQ(level(QPoint(200, 200)), 255); // the selection shows the screen as it is
    EXPECT_EQ(view->selectionRect(), QRectF(100, 100, 200, 150));
    EXPECT_EQ(view->dragCurrent(), QPointF(300, 250));

    // A new press starts over.
    sendMouse(view, QEvent::MouseButtonPress, QPointF(50, 60), Qt::LeftButton);
    EXPECT_TRUE(view->selectionRect().isEmpty());
    EXPECT_EQ(view->dragStart(), QPointF(50, 60));
    pressKey(view, Qt::Key_A); // other keys do nothing
    EXPECT_FALSE(task.isReady());
    pressKey(view, Qt::Key_Escape);
    EXPECT_TRUE(finish(task).error.has_value());
}

} // namespace
