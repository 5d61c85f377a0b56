/*
 * Checks screen region selection from the request to the returned region or error. The coordinator
 * asks for permission, snapshots the screens and opens a session with one overlay per screen; the
 * test then sends mouse and key events straight to an overlay and awaits the task. Overlay
 * positions count down from the top of their screen, while returned bounds count up from the
 * bottom of the primary screen, so many expected values are flipped. The first overlay is up when
 * the call returns for a hot key capture, and the others follow on a later event loop turn, so
 * tests that need both must wait.
 */
#include "Capture/CaptureOverlayView.h"
#include "Capture/Core/CaptureFlowText.h"
#include "Capture/ScreenCaptureCoordinator.h"
#include "Capture/ScreenCaptureSelectionSession.h"
#include "support/AccessibilityAudit.h"
#include "support/AwaitTask.h"
#include "support/FakeScreenRecordingPermission.h"
#include "support/FakeScreenSnapshotSource.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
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
    // RGB32 stores each pixel in 32 bits, which is what lets a scan line be written as an array of
    // QRgb below.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The low byte repeats every 256 pixels: x = 640 gives red 128. A crop that is off by
            // a few pixels still shows, and the tag tells which screen the pixels came from.
            row[x] = qRgb(x & 0xFF, y & 0xFF, tag);
        }
    }
    return image;
}

std::vector<CaptureOverlayView*> overlayWindows()
{
    std::vector<CaptureOverlayView*> views;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A closed overlay stays among the top-level widgets until its deferred deletion, so
        // visibility decides whether it counts as up.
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
    // Null until that screen's overlay is shown. Callers wait for both overlays before asking for
    // one that may come later.
    return nullptr;
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF position, Qt::MouseButtons buttons)
{
    // The button is the one that changed, while the buttons argument is the state after the event:
    // a release therefore passes NoButton. Positions stay fractional, which the tests of sizes and
    // edges rely on.
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    // sendEvent delivers at once and returns after the handler has run, so the effects can be
    // checked on the next line.
    QApplication::sendEvent(widget, &event);
}

void drag(QWidget* widget, QPointF from, QPointF to)
{
    // Press, two moves and release, as from a hand. With equal end points it becomes a click
    // without a drag, which one of the cancelling cases uses.
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        // Each repeat is a press of its own without a release, so ten times means ten steps of the
        // crosshair.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(widget, &event);
    }
}

void pressTab(QWidget* widget, bool backwards = false)
{
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab, so walking
    // backwards has to send that key.
    QKeyEvent event(QEvent::KeyPress, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                    backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// What a selection came to. finish() sets exactly one of the two, so a test can assert on either
// without catching exceptions itself.
struct Outcome {
    std::optional<CapturedRegion> region;
    std::optional<VellomarkError> error;
};

Outcome finish(QCoro::Task<CapturedRegion>& task)
{
    try {
        // The task is moved from here, so it can be finished once, and isReady() has to be asked
        // before. Exceptions of other types pass through and fail the test.
        return {test::awaitTask(std::move(task)), std::nullopt};
    } catch (const VellomarkError& error) {
        return {std::nullopt, error};
    }
}

// The English text, which is also what a default AppCopy{} produces in these tests.
const QString kCancelled = QStringLiteral("Capture was cancelled.");

class ScreenCaptureSelectionTest : public ::testing::Test {
protected:
    ScreenCaptureSelectionTest()
    {
        // A 1440x900 primary at twice the pixel density, and a 1920x1080 screen to its right.
        screens->setScreens(
            {{1, QRect(0, 0, 1440, 900), 2, true}, {2, QRect(1440, 0, 1920, 1080), 1, false}});
        // The primary's image is 2880x1800, twice its 1440x900 points, so one point covers two
        // pixels each way. The tags 1 and 2 equal the display IDs.
        screens->setImage(1, patternImage(QSize(2880, 1800), 1));
        screens->setImage(2, patternImage(QSize(1920, 1080), 2));
        // On the primary screen, so its overlay comes first and overlayWindows()[0] is the
        // primary's unless a test moves the pointer.
        screens->setCursorPosition(QPoint(100, 100));
    }
    ~ScreenCaptureSelectionTest() override
    {
        // A test that stopped early leaves its selection open: cancel it. Overlays are
        // deleted on a later turn; let that happen before the next test.
        for (auto* view : overlayWindows()) {
            // The list was taken before the loop. Cancelling through one overlay ends the whole
            // selection, and the other pointers stay valid because deletion waits for a later
            // turn.
            pressKey(view, Qt::Key_Escape);
        }
        test::waitUntil([] { return overlayWindows().empty(); });
        QApplication::processEvents();
    }

    // One 600x400 screen, all white.
    void useOneWhiteScreen()
    {
        // With a single screen of 400 points and density 1, overlay points equal pixels, and white
        // makes the red channel a direct measure of the dimming.
        screens->setScreens({{1, QRect(0, 0, 600, 400), 1, true}});
        QImage white(600, 400, QImage::Format_RGB32);
        white.fill(Qt::white);
        screens->setImage(1, white);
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
        auto task = coordinator.startSelectionCapture(AppCopy{AppLanguage::Chinese}, CaptureOrigin::hotKey);
        EXPECT_TRUE(overlayWindows().empty());
        const Outcome outcome = finish(task);
        ASSERT_TRUE(outcome.error.has_value());
        // Cancellation carries this same kind, so the kind alone cannot tell the two failures
        // apart; that is why kindOf() is checked as well.
        EXPECT_EQ(outcome.error->kind(), VellomarkError::Kind::PermissionRequired);
        // In the interface language, and recognised as the permission's failure by its cause.
        EXPECT_EQ(outcome.error->message(), QStringLiteral(u"Vellomark 需要屏幕录制权限才能截取所选区域。"));
        EXPECT_EQ(CaptureFlowText::kindOf(std::make_exception_ptr(*outcome.error)),
                  CaptureFlowText::FailureKind::NeedsScreenAccess);
        // After the second call the count is 2: an earlier refusal is not remembered, and a single
        // call does not ask twice.
        EXPECT_EQ(permission->requestCount(), call);
    }
    // Permission is checked before any screen is read.
    EXPECT_EQ(screens->snapshotCount(), 0);
}

TEST_F(ScreenCaptureSelectionTest, NoCapturableScreenFailsAtOnce)
{
    // Both an empty list and a list of screens without a display ID leave nothing to capture. The
    // second shows that having a geometry is not enough.
    const std::vector<std::vector<ScreenDescription>> cases{
        {},
        {{std::nullopt, QRect(0, 0, 800, 600), 1, true}, {std::nullopt, QRect(800, 0, 800, 600), 1, false}},
    };
    for (const auto& screenList : cases) {
        screens->setScreens(screenList);
        auto task = coordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
        const Outcome outcome = finish(task);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->message(), QStringLiteral("No active screen was found for capture."));
        auto chinese =
            coordinator.startSelectionCapture(AppCopy{AppLanguage::Chinese}, CaptureOrigin::hotKey);
        const Outcome chineseOutcome = finish(chinese);
        ASSERT_TRUE(chineseOutcome.error.has_value());
        EXPECT_EQ(chineseOutcome.error->message(), QStringLiteral(u"没有找到可截图的屏幕。"));
        EXPECT_TRUE(overlayWindows().empty());
        // A failed start must not leave a session registered.
        EXPECT_EQ(ScreenCaptureSelectionSession::activeSessionCount(), 0);
    }
}

TEST_F(ScreenCaptureSelectionTest, OverlayUnderThePointerComesFirstAndFocusedTheOthersOnTheNextTurn)
{
    // x = 2000 lies between 1440 and 3360, on the secondary screen, so display 2 must come first
    // although it is not the primary.
    screens->setCursorPosition(QPoint(2000, 500));
    auto task = coordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
    auto shown = overlayWindows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->display().id, 2u);
    EXPECT_EQ(shown[0]->geometry(), QRect(1440, 0, 1920, 1080));
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == shown[0]; }));
    // Every screen was read before the first overlay went up.
    EXPECT_EQ(screens->snapshotCount(), 2);
    EXPECT_EQ(ScreenCaptureSelectionSession::activeSessionCount(), 1);

    ASSERT_TRUE(test::waitUntil([] { return overlayWindows().size() == 2; }));
    // The overlay that appears later must not take the keyboard from the one under the pointer, or
    // Escape and the arrow keys would go to the wrong screen.
    EXPECT_EQ(QApplication::focusWidget(), shown[0]);
    // One Escape on either overlay ends the selection for all screens, so both must be gone when
    // the task finishes.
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
        // Counted before forwarding, so the number is what was on screen at the moment of reading.
        // Anything above 0 would mean the snapshot could contain an overlay.
        overlaysAtSnapshot.push_back(overlayWindows().size());
        return screens_->snapshot(displayID);
    }
    // Held until the test lets the screen settle.
    void whenScreenSettled(QObject*, std::function<void()> read) override { pendingRead = std::move(read); }
    std::vector<std::size_t> overlaysAtSnapshot;
    // Empty unless a capture asked to wait. Calling it stands for the screen having settled.
    std::function<void()> pendingRead;

private:
    std::shared_ptr<FakeScreenSnapshotSource> screens_;
};

TEST_F(ScreenCaptureSelectionTest, ScreensAreReadBeforeAnyOverlayIsShownAndNeverAgain)
{
    auto watched = std::make_shared<WatchedScreens>(screens);
    ScreenCaptureCoordinator watchedCoordinator(watched, permission);
    auto task = watchedCoordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
    ASSERT_TRUE(test::waitUntil([] { return overlayWindows().size() == 2; }));
    drag(overlayFor(1), QPointF(10, 10), QPointF(60, 60));
    EXPECT_TRUE(finish(task).region.has_value());
    // One entry per snapshot, so the comparison checks two things: no overlay was up at either
    // reading, and no third reading followed during the drag.
    EXPECT_EQ(watched->overlaysAtSnapshot, (std::vector<std::size_t>{0, 0}));
}

// The hot key's capture reads the screens before its first overlay is up, without waiting;
// one asked for from a window of ours reads nothing until the screen has settled.
TEST_F(ScreenCaptureSelectionTest, OnlyACaptureFromOurOwnWindowsWaitsForTheScreenToSettle)
{
    auto watched = std::make_shared<WatchedScreens>(screens);
    ScreenCaptureCoordinator watchedCoordinator(watched, permission);
    {
        auto task = watchedCoordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
        // Checked without running the event loop: both screens have been read by the time the call
        // returns.
        EXPECT_EQ(watched->overlaysAtSnapshot, (std::vector<std::size_t>{0, 0}));
        ASSERT_EQ(overlayWindows().size(), 1u);
        EXPECT_FALSE(watched->pendingRead);
        pressKey(overlayWindows().front(), Qt::Key_Escape);
        EXPECT_TRUE(finish(task).error.has_value());
    }
    ASSERT_TRUE(test::waitUntil([] { return overlayWindows().empty(); }));

    // Drops the two entries of the hot key capture, so that the list can show that nothing is read
    // while the second one waits.
    watched->overlaysAtSnapshot.clear();
    auto task = watchedCoordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::ownWindow);
    ASSERT_TRUE(test::waitUntil([&] { return static_cast<bool>(watched->pendingRead); }));
    // Gives anything queued the chance to run. Without it, the two checks below could pass merely
    // because the work had not had its turn.
    QApplication::processEvents();
    EXPECT_TRUE(watched->overlaysAtSnapshot.empty());
    EXPECT_TRUE(overlayWindows().empty());
    // Takes the callback out of the member before running it, so the member is already empty
    // during the call and a callback stored meanwhile would not be overwritten.
    std::exchange(watched->pendingRead, nullptr)();
    EXPECT_EQ(watched->overlaysAtSnapshot, (std::vector<std::size_t>{0, 0}));
    ASSERT_TRUE(test::waitUntil([] { return overlayWindows().size() == 2; }));
    drag(overlayFor(1), QPointF(10, 10), QPointF(60, 60));
    EXPECT_TRUE(finish(task).region.has_value());
}

TEST_F(ScreenCaptureSelectionTest, EscapeBeforeTheOtherOverlaysAppearLeavesNoStrayOverlay)
{
    auto task = coordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
    auto shown = overlayWindows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->display().id, 1u);
    // The second overlay is still due on a later turn. Cancelling now has to call that off as
    // well, and the processEvents() further down gives it the chance to appear wrongly.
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
    auto task = coordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
    ASSERT_TRUE(test::waitUntil([] { return overlayWindows().size() == 2; }));
    CaptureOverlayView* primary = overlayFor(1);
    ASSERT_NE(primary, nullptr);
    // Dragged from bottom-right to top-left.
    drag(primary, QPointF(110.5, 80), QPointF(10.25, 20));
    // The rectangle is normalised whichever way the drag went: x from 10.25 to 110.5 and y from 20
    // to 80.
    EXPECT_EQ(primary->selectionRect(), QRectF(10.25, 20, 100.25, 60));

    const Outcome outcome = finish(task);
    ASSERT_TRUE(outcome.region.has_value());
    // Desktop y counts up from the bottom of the 900 point primary: the lower edge of the area is
    // at 80, so y = 900 - 80 = 820.
    EXPECT_EQ(outcome.region->bounds, QRectF(10.25, 820, 100.25, 60));
    EXPECT_EQ(outcome.region->displayID, 1u);
    ASSERT_TRUE(outcome.region->image.has_value());
    // Twice the pixels: x 20.5..221 -> 20..221, y 40..160.
    const QImage& image = *outcome.region->image;
    // Edges round outwards so that no partly covered pixel is lost: 221 - 20 = 201 wide and 160 -
    // 40 = 120 high. The last pixel is therefore column 220, row 159.
    EXPECT_EQ(image.size(), QSize(201, 120));
    EXPECT_EQ(image.pixel(0, 0), qRgb(20, 40, 1));
    EXPECT_EQ(image.pixel(200, 119), qRgb(220, 159, 1));
    EXPECT_TRUE(overlayWindows().empty());
    EXPECT_EQ(ScreenCaptureSelectionSession::activeSessionCount(), 0);
}

// The keyboard alone frames an area: the crosshair starts in the middle of the screen, the
// arrow keys move it (Ctrl for larger steps), Shift with them frames the area, and Return
// captures exactly the area shown, on the overlay that has the keyboard.
TEST_F(ScreenCaptureSelectionTest, KeyboardFramedAreaIsCapturedExactly)
{
    const struct {
        const char* name;
        quint32 display;
        int key;
        // The shown rectangle is in overlay points from the top left, and the bounds are in
        // desktop space. For the primary, y = 900 - (250 + 40) = 610; for the secondary, x = 1440
        // + 560 = 2000 and y = 900 - (340 + 40) = 520.
        QRectF shown;
        QRectF bounds;
        QSize pixels;
        QRgb first;
    } cases[] = {
        // Primary 1440x900: the crosshair starts at (720, 450); 10 large steps left and 5 up
        // take it to (320, 250); Shift frames 2 large and 3 small steps right, 1 large down.
        {"primary, Return", 1, Qt::Key_Return, QRectF(320, 250, 92, 40), QRectF(320, 610, 92, 40),
         QSize(184, 80), qRgb(640 & 0xFF, 500 & 0xFF, 1)},
        // Secondary 1920x1080 at desktop (1440, -180): starts at (960, 540).
        {"secondary, Enter", 2, Qt::Key_Enter, QRectF(560, 340, 92, 40), QRectF(2000, 520, 92, 40),
         QSize(92, 40), qRgb(560 & 0xFF, 340 & 0xFF, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = coordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
        ASSERT_TRUE(test::waitUntil([] { return overlayWindows().size() == 2; }));
        CaptureOverlayView* view = overlayFor(c.display);
        ASSERT_NE(view, nullptr);
        // A large step is 40 points and a small one 4. Ten large steps take 720 to 320, and the
        // framed width is 2 * 40 + 3 * 4 = 92.
        pressKey(view, Qt::Key_Left, Qt::ControlModifier, 10);
        pressKey(view, Qt::Key_Up, Qt::ControlModifier, 5);
        // Moving the crosshair without Shift must not start an area, however far it goes.
        EXPECT_TRUE(view->selectionRect().isEmpty());
        pressKey(view, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, 2);
        pressKey(view, Qt::Key_Right, Qt::ShiftModifier, 3);
        pressKey(view, Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier, 1);
        EXPECT_EQ(view->selectionRect(), c.shown);
        // Framing alone does not end the selection; Return or Enter has to follow.
        EXPECT_FALSE(task.isReady());
        pressKey(view, c.key);
        const Outcome outcome = finish(task);
        ASSERT_TRUE(outcome.region.has_value());
        EXPECT_EQ(outcome.region->displayID, c.display);
        EXPECT_EQ(outcome.region->bounds, c.bounds);
        ASSERT_TRUE(outcome.region->image.has_value());
        EXPECT_EQ(outcome.region->image->size(), c.pixels);
        EXPECT_EQ(outcome.region->image->pixel(0, 0), c.first);
        // The next case starts its own selection and counts overlays, so none of this one's may
        // still be visible.
        EXPECT_TRUE(test::waitUntil([] { return overlayWindows().empty(); }));
    }
}

// The keyboard's area is drawn as a dragged one: the screen around it dimmed, the area clear.
// Plain arrow keys then move the whole area.
TEST_F(ScreenCaptureSelectionTest, KeyboardAreaIsDrawnLikeADraggedOneAndMovesWhole)
{
    useOneWhiteScreen();
    auto task = coordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
    CaptureOverlayView* view = overlayWindows()[0];
    // Renders the overlay anew on each call, so the value reflects the state after the last key.
    // On a white screen, 255 means not dimmed.
    const auto level = [&](QPoint at) { return qRed(view->grab().toImage().pixel(at)); };

    EXPECT_LT(level(QPoint(200, 180)), 80);             // the prompt card
    pressKey(view, Qt::Key_Up, Qt::ControlModifier, 3); // crosshair (300, 80)
    ASSERT_TRUE(view->keyboardFraming().has_value());
    EXPECT_EQ(view->keyboardFraming()->point, QPointF(300, 80));
    EXPECT_TRUE(view->selectionRect().isEmpty());
    // The crosshair takes the prompt card's place: the middle of the screen shows, dimmed.
    EXPECT_NEAR(level(QPoint(200, 180)), 255 * 0.66, 2);
    EXPECT_GT(level(QPoint(300, 180)), 200); // its vertical line
    pressKey(view, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, 4);
    pressKey(view, Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier, 2);
    // Four large steps right and two down from (300, 80) put the free corner at (460, 160), with
    // the crosshair's old place as the fixed corner.
    EXPECT_EQ(view->selectionRect(), QRectF(300, 80, 160, 80));
    // With an area shown the surroundings are dimmed by 28 %, a little less than the 34 % before
    // framing.
    EXPECT_NEAR(level(QPoint(5, 5)), 255 * 0.72, 2);
    EXPECT_EQ(level(QPoint(380, 140)), 255);
    // The loupe shows the free corner, as it shows the pointer while dragging.
    EXPECT_EQ(view->dragCurrent(), QPointF(460, 160));

    pressKey(view, Qt::Key_Left, Qt::NoModifier, 5);
    pressKey(view, Qt::Key_Down, Qt::ControlModifier, 10); // stops at the bottom edge
    // Five small steps left take x from 300 to 280. Ten large steps down would reach y = 480, but
    // the area keeps its height and stops at 400 - 80 = 320.
    EXPECT_EQ(view->selectionRect(), QRectF(280, 320, 160, 80));
    pressKey(view, Qt::Key_Return);
    const Outcome outcome = finish(task);
    ASSERT_TRUE(outcome.region.has_value());
    // The area rests on the bottom edge of the screen, which is y = 0 in desktop space.
    EXPECT_EQ(outcome.region->bounds, QRectF(280, 0, 160, 80));
}

// Return captures nothing but the area shown: with no area (or one too small to capture) it
// says so on the screen and to a screen reader, and the selection stays open.
TEST_F(ScreenCaptureSelectionTest, ReturnWithoutAFramedAreaCapturesNothingAndSaysSo)
{
    const std::pair<AppLanguage, QString> languages[] = {
        {AppLanguage::English,
         QStringLiteral("No area is framed yet: hold Shift and press the arrow keys first.")},
        {AppLanguage::Chinese, QStringLiteral(u"尚未框选区域：请先按住 Shift 再按方向键。")}};
    for (const auto& [language, notice] : languages) {
        auto task = coordinator.startSelectionCapture(AppCopy{language}, CaptureOrigin::hotKey);
        ASSERT_TRUE(test::waitUntil([] { return overlayWindows().size() == 2; }));
        CaptureOverlayView* view = overlayFor(1);
        // A negative key stands for the same key with Shift. The three lists run on one open
        // overlay, so their effects add up: no key at all, a plain move, and then an area 0 wide
        // and 4 high, too small to capture.
        for (const auto& keys : {std::vector<int>{}, std::vector<int>{Qt::Key_Left},
                                 std::vector<int>{Qt::Key_Right, -Qt::Key_Down}}) {
            for (const int key : keys) {
                pressKey(view, std::abs(key), key < 0 ? Qt::ShiftModifier : Qt::NoModifier);
            }
            pressKey(view, Qt::Key_Return);
            pressKey(view, Qt::Key_Enter);
            QApplication::processEvents();
            // Both Return and Enter were pressed; neither may finish the task or close an overlay.
            EXPECT_FALSE(task.isReady());
            EXPECT_EQ(overlayWindows().size(), 2u);
            EXPECT_TRUE(view->showsNoAreaNotice());
            EXPECT_TRUE(view->showsKeyboardHelp());
            QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(view);
            // The notice takes the place of the dialog's value, where a framed area is otherwise
            // announced, so a screen reader gets the same answer as the screen.
            EXPECT_EQ(dialog->text(QAccessible::Value), notice);
        }
        // The next key that frames takes the notice away.
        pressKey(view, Qt::Key_Down, Qt::ShiftModifier, 3);
        EXPECT_FALSE(view->showsNoAreaNotice());
        pressKey(view, Qt::Key_Escape);
        EXPECT_TRUE(finish(task).error.has_value());
    }
}

// Tab walks from the screen area to "Cancel (Esc)" and the help circle and round again; Return
// or Space press the one with the ring; arrow keys give the keyboard back to the area.
TEST_F(ScreenCaptureSelectionTest, TabReachesTheCancelButtonAndTheHelpCircle)
{
    using Focus = CaptureOverlayView::KeyboardFocus;
    auto task = coordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
    ASSERT_TRUE(test::waitUntil([] { return overlayWindows().size() == 2; }));
    CaptureOverlayView* view = overlayFor(1);
    EXPECT_EQ(view->keyboardFocus(), Focus::area);
    pressTab(view);
    EXPECT_EQ(view->keyboardFocus(), Focus::cancel);
    pressTab(view);
    EXPECT_EQ(view->keyboardFocus(), Focus::help);
    pressTab(view);
    EXPECT_EQ(view->keyboardFocus(), Focus::area);
    // Walking backwards from the area wraps round to the help circle, the last stop.
    pressTab(view, true);
    EXPECT_EQ(view->keyboardFocus(), Focus::help);

    // The ring is on the help circle, so Return presses that instead of capturing. Each press
    // toggles the instructions: Return shows them and Space hides them again.
    pressKey(view, Qt::Key_Return);
    EXPECT_TRUE(view->showsKeyboardHelp());
    pressKey(view, Qt::Key_Space);
    EXPECT_FALSE(view->showsKeyboardHelp());
    pressKey(view, Qt::Key_Right);
    EXPECT_EQ(view->keyboardFocus(), Focus::area);
    EXPECT_FALSE(task.isReady());

    // One Tab from the area reaches the cancel button, where Return now cancels, although on the
    // area it would capture.
    pressTab(view);
    pressKey(view, Qt::Key_Return);
    const Outcome outcome = finish(task);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->message(), kCancelled);
}

// A screen reader finds the overlay as a dialog named for the selection and described by the
// instructions shown and the keyboard's, holding the two buttons, in either language.
TEST_F(ScreenCaptureSelectionTest, OverlayIsANamedDialogWithItsInstructionsAndButtons)
{
    const struct {
        AppLanguage language;
        QString name;
        QStringList described;
        QString cancel;
        QString help;
        QString framed;
    } cases[] = {
        {AppLanguage::English,
         QStringLiteral("Select Screen Area"),
         {QStringLiteral("Drag to select screen area"), QStringLiteral("Esc to cancel"),
          QStringLiteral("Shift with the arrow keys frames an area"),
          QStringLiteral("Return captures the area")},
         QStringLiteral("Cancel (Esc)"),
         QStringLiteral("Keyboard Help"),
         QStringLiteral("Area 8 x 8 from %1, %2")},
        {AppLanguage::Chinese,
         QStringLiteral(u"框选屏幕区域"),
         {QStringLiteral(u"拖拽框选屏幕区域"), QStringLiteral(u"Esc 取消"),
          QStringLiteral(u"按住 Shift 再按方向键"), QStringLiteral(u"回车截取该区域")},
         QStringLiteral(u"取消 (Esc)"),
         QStringLiteral(u"键盘帮助"),
         QStringLiteral(u"区域 8 x 8，起点 %1, %2")},
    };
    // One screen at the origin: overlayWindows()[0] is the only overlay, and the screen
    // coordinates of an accessible rectangle equal the overlay's own.
    screens->setScreens({{1, QRect(0, 0, 1440, 900), 1, true}});
    for (const auto& c : cases) {
        auto task = coordinator.startSelectionCapture(AppCopy{c.language}, CaptureOrigin::hotKey);
        CaptureOverlayView* view = overlayWindows()[0];
        QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(view);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->role(), QAccessible::Dialog);
        EXPECT_EQ(dialog->text(QAccessible::Name), c.name);
        for (const QString& part : c.described) {
            EXPECT_TRUE(dialog->text(QAccessible::Description).contains(part)) << part.toStdString();
        }
        // Found by role and exact name, so a missing, doubled or untranslated button fails the
        // size checks below before the lists are indexed.
        const auto cancel = test::findAccessible(view, QAccessible::Button, c.cancel);
        const auto help = test::findAccessible(view, QAccessible::Button, c.help);
        ASSERT_EQ(cancel.size(), 1);
        ASSERT_EQ(help.size(), 1);
        // Entry 2 is the instruction about Shift and the arrow keys. The help button carries it
        // too, so it can be heard without opening the help.
        EXPECT_TRUE(help[0].iface->text(QAccessible::Description).contains(c.described[2]));
        EXPECT_EQ(cancel[0].iface->rect(), view->overlayLayout().cancelControlRect().toAlignedRect());
        EXPECT_TRUE(test::auditAccessibleTree(view).isEmpty())
            << test::describeProblems(test::auditAccessibleTree(view)).toStdString();

        // The button with the ring is the one a screen reader hears as focused.
        QApplication::setActiveWindow(view);
        view->setFocus();
        ASSERT_TRUE(view->hasFocus());
        pressTab(view);
        EXPECT_TRUE(cancel[0].iface->state().focused);
        EXPECT_FALSE(help[0].iface->state().focused);
        EXPECT_EQ(dialog->focusChild(), cancel[0].iface);
        pressTab(view);
        EXPECT_TRUE(help[0].iface->state().focused);
        // Its press action shows the keyboard instructions; the cancel button's cancels.
        help[0].iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(view->showsKeyboardHelp());

        // The area framed so far is the dialog's value.
        pressKey(view, Qt::Key_Right, Qt::ShiftModifier, 2);
        pressKey(view, Qt::Key_Down, Qt::ShiftModifier, 2);
        // The middle of the 1440x900 overlay, (720, 450), is where framing starts, so the English
        // value reads "Area 8 x 8 from 720, 450".
        const QPointF start = CaptureOverlayKeyboardFraming::centredIn(QRectF(view->rect())).point;
        EXPECT_EQ(dialog->text(QAccessible::Value), c.framed.arg(start.x()).arg(start.y()));
        cancel[0].iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        const Outcome outcome = finish(task);
        ASSERT_TRUE(outcome.error.has_value());
    }
}

TEST_F(ScreenCaptureSelectionTest, SelectionPastTheScreenEdgeKeepsItsBoundsAndCropsThePixels)
{
    screens->setCursorPosition(QPoint(2000, 10));
    auto task = coordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
    CaptureOverlayView* secondary = overlayWindows()[0];
    ASSERT_EQ(secondary->display().id, 2u);
    // The drag ends outside the 1920x1080 screen, at x = 2000 and y = 1150, as when the button is
    // held while the pointer leaves it.
    drag(secondary, QPointF(1900, 1000), QPointF(2000, 1150));
    const Outcome outcome = finish(task);
    ASSERT_TRUE(outcome.region.has_value());
    // The secondary screen's frame is (1440, -180) in desktop space.
    EXPECT_EQ(outcome.region->bounds, QRectF(3340, -250, 100, 150));
    ASSERT_TRUE(outcome.region->image.has_value());
    // Only pixels that exist are returned: 1920 - 1900 = 20 across and 1080 - 1000 = 80 down, so
    // the image is smaller than the bounds.
    EXPECT_EQ(outcome.region->image->size(), QSize(20, 80));
    EXPECT_EQ(outcome.region->image->pixel(0, 0), qRgb(1900 & 0xFF, 1000 & 0xFF, 2));
}

TEST_F(ScreenCaptureSelectionTest, UnreadableScreenGivesARegionWithoutImage)
{
    // A null image stands for a screen that could not be read. The overlay still opens and the
    // selection still succeeds, so callers must check the image before using it.
    screens->setImage(1, QImage());
    auto task = coordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
    drag(overlayWindows()[0], QPointF(10, 10), QPointF(60, 60));
    const Outcome outcome = finish(task);
    ASSERT_TRUE(outcome.region.has_value());
    // The lower edge is at 60, so y = 900 - 60 = 840; the bounds do not depend on the snapshot.
    EXPECT_EQ(outcome.region->bounds, QRectF(10, 840, 50, 50));
    EXPECT_FALSE(outcome.region->image.has_value());
}

TEST_F(ScreenCaptureSelectionTest, EveryWayOfCancellingGivesTheCancellationMessage)
{
    // A named gesture that has to end in a cancellation. The name goes into the failure messages,
    // since the cases share one loop.
    struct Case {
        const char* name;
        std::function<void(CaptureOverlayView*)> act;
    };
    const Case cases[] = {
        {"escape", [](CaptureOverlayView* view) { pressKey(view, Qt::Key_Escape); }},
        {"cancel control",
         [](CaptureOverlayView* view) {
             const QPointF inside = view->overlayLayout().cancelControlRect().center();
             // The press alone cancels; no release is sent.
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
            auto task = coordinator.startSelectionCapture(AppCopy{language}, CaptureOrigin::hotKey);
            auto shown = overlayWindows();
            ASSERT_FALSE(shown.empty()) << c.name;
            c.act(shown[0]);
            const Outcome outcome = finish(task);
            ASSERT_TRUE(outcome.error.has_value()) << c.name;
            EXPECT_EQ(outcome.error->kind(), VellomarkError::Kind::PermissionRequired) << c.name;
            EXPECT_EQ(outcome.error->message(), message) << c.name;
            // Callers recognise a cancellation through kindOf(), because its error kind is the one
            // a missing permission has too. A new language needs its message recognised there.
            EXPECT_EQ(CaptureFlowText::kindOf(std::make_exception_ptr(*outcome.error)),
                      CaptureFlowText::FailureKind::Cancelled)
                << c.name;
            EXPECT_TRUE(overlayWindows().empty()) << c.name;
        }
    }
    // Exactly 8 by 8 points is enough.
    auto task = coordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
    drag(overlayWindows()[0], QPointF(40, 40), QPointF(48, 48));
    EXPECT_TRUE(finish(task).region.has_value());
}

TEST_F(ScreenCaptureSelectionTest, OverlayDimsTheFrozenScreenAndLeavesTheSelectionClear)
{
    useOneWhiteScreen();
    auto task = coordinator.startSelectionCapture(AppCopy{}, CaptureOrigin::hotKey);
    CaptureOverlayView* view = overlayWindows()[0];
    // Grabs the widget afresh for each reading, so no explicit repaint is needed between an event
    // and its check.
    const auto level = [&](QPoint at) { return qRed(view->grab().toImage().pixel(at)); };

    // Before a drag: dimmed by 34 % all over, the card in the middle.
    EXPECT_NEAR(level(QPoint(5, 5)), 255 * 0.66, 2);
    EXPECT_LT(level(QPoint(300, 156)), 80);

    sendMouse(view, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, QPointF(300, 250), Qt::LeftButton);
    EXPECT_NEAR(level(QPoint(5, 5)), 255 * 0.72, 2);
    EXPECT_EQ(level(QPoint(200, 200)), 255); // the selection shows the screen as it is
    // No release has been sent, so this is the live rectangle of a drag still under way, from
    // (100, 100) to (300, 250).
    EXPECT_EQ(view->selectionRect(), QRectF(100, 100, 200, 150));
    EXPECT_EQ(view->dragCurrent(), QPointF(300, 250));

    // A new press starts over.
    sendMouse(view, QEvent::MouseButtonPress, QPointF(50, 60), Qt::LeftButton);
    // The earlier area must be dropped at the press and not at the first move, or the old
    // rectangle would stay on screen under the new start.
    EXPECT_TRUE(view->selectionRect().isEmpty());
    EXPECT_EQ(view->dragStart(), QPointF(50, 60));
    pressKey(view, Qt::Key_A); // other keys do nothing
    EXPECT_FALSE(task.isReady());
    pressKey(view, Qt::Key_Escape);
    EXPECT_TRUE(finish(task).error.has_value());
}

} // namespace
