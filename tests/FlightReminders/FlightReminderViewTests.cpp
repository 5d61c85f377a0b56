/*
 * Checks how a flight is placed, timed, drawn and ended. The path, scale, title and frame are
 * tested as functions of progress or size, against figures worked out in the tables. FlightTest
 * then runs a whole view by hand: startFlight once, then tick for each frame of 1/60 s, with
 * callbacks gathered in a list and sounds in a fake output. Fixed pixel positions rest on the view
 * being 1280 wide and in its hold. The controller tests add the window around the view and its
 * replacement. The rest covers the aeroplane picture, banner details, provider icons and sample
 * frames.
 */
#include "Core/OutsideText.h"
#include "FlightReminders/Core/FlightSoundPlayer.h"
#include "FlightReminders/FlightReminderPanelController.h"
#include "FlightReminders/FlightReminderTestSupport.h"
#include "FlightReminders/FlightReminderView.h"
#include "UI/AgentProviderIconResolver.h"
#include "UI/LanguageSource.h"
#include "UI/PixelPlaneMark.h"
#include "support/AccessibleEventLog.h"
#include "support/FakeClock.h"
#include "support/FakeSoundOutput.h"
#include "support/MemoryLogSink.h"
#include "support/RenderOutput.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// Marks an x or y that a row leaves unchecked; no expected position in the table equals it.
constexpr double kNoValue = -1;

TEST(FlightReminderViewTest, PathHoldAndPrimaryActionFollowTheProgress)
{
    struct Row {
        double progress;
        double width;
        bool reduceMotion;
        double x;
        double y;
        double opacity;
        double actionOpacity;
        bool clickable;
    };
    // The lambda is called on the spot, so bobAt is a number: 182 + 5 sin(0.13 π), about 183.99.
    // The entry bobs by up to 5 around 182.
    const double bobAt = [](double p) { return 182 + 5 * std::sin(5.2 * M_PI * p); }(0.025);
    // At 1280 wide the centre is 0.52 × 1280 = 665.6. The entry slows down as a cube: at 0.025 it
    // has covered 1 - 0.9306³, about 0.194, of the way from -540, which gives x of about -305.9.
    // The exit speeds up as a square: 0.83 is halfway from 0.66 to 1, so a quarter of the way to
    // 1900, x = 974.2. The action reaches 0.433 at 0.386 and 0.467 at 0.388, on either side of the
    // 0.45 that makes it clickable.
    const Row rows[] = {
        // entry starts beyond the left edge
        {0, 1280, false, -540, 182, 0, 0, false},
        {0.01, 1280, false, kNoValue, kNoValue, 0.5, 0, false},
        {0.025, 1280, false, -540 + (665.6 + 540) * (1 - std::pow(1 - 0.025 / 0.36, 3)), bobAt, 1, 0, false},
        // hold at 0.52 W, no bob; the action fades in over 0.06 and is clickable above 0.45
        {0.36, 1280, false, 665.6, 182, 1, 0, false},
        {0.386, 1280, false, 665.6, 182, 1, 0.026 / 0.06, false},
        {0.388, 1280, false, 665.6, 182, 1, 0.028 / 0.06, true},
        {0.5, 1280, false, 665.6, 182, 1, 1, true},
        {0.632, 1280, false, 665.6, 182, 1, 0.028 / 0.06, true},
        {0.634, 1280, false, 665.6, 182, 1, 0.026 / 0.06, false},
        // exit from the centre towards W + 620, fading out after 0.94
        {0.66, 1280, false, 665.6, kNoValue, 1, 0, false},
        {0.83, 1280, false, 665.6 + (1900 - 665.6) * 0.25, kNoValue, 1, 0, false},
        {0.97, 1280, false, kNoValue, kNoValue, 0.5, 0, false},
        {1, 1280, false, 1900, kNoValue, 0, 0, false},
        {1, 640, false, 1260, kNoValue, 0, 0, false},
        // reduce motion: standing at the centre, fully shown, the action always there
        {0.1, 1000, true, 520, 182, 1, 1, true},
        {1, 1000, true, 520, 182, 1, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "p=" << row.progress << " W=" << row.width << " rm=" << row.reduceMotion);
        if (row.x != kNoValue) {
            EXPECT_NEAR(FlightReminderView::flightGroupX(row.progress, row.width, row.reduceMotion), row.x,
                        1e-6);
        }
        if (row.y != kNoValue) {
            EXPECT_NEAR(FlightReminderView::flightGroupY(row.progress, row.reduceMotion), row.y, 1e-6);
        }
        EXPECT_NEAR(FlightReminderView::flightOpacity(row.progress, row.reduceMotion), row.opacity, 1e-6);
        EXPECT_NEAR(FlightReminderView::primaryActionOpacity(row.progress, row.reduceMotion),
                    row.actionOpacity, 1e-6);
        EXPECT_EQ(FlightReminderView::isPrimaryActionClickable(row.progress, row.reduceMotion),
                  row.clickable);
    }
}

TEST(FlightReminderViewTest, ScaleTitleAndPanelFrameFollowTheScreen)
{
    // The scale fits width / 1180 held between 0.72 and 1: 944 gives 0.8, 640 would give 0.54 and
    // is raised to 0.72, and 2560 stays at 1.
    for (const auto& [width, scale] : std::vector<std::pair<double, double>>{
             {640, 0.72}, {849.6, 0.72}, {944, 0.8}, {1180, 1}, {2560, 1}}) {
        EXPECT_NEAR(FlightReminderView::groupScale(width), scale, 1e-9) << width;
    }
    // Eighteen characters pass unchanged. With nineteen, the first 18 are kept and three dots
    // follow, so the cut title is longer than the one it came from.
    EXPECT_EQ(FlightReminderView::bannerTitle(QStringLiteral("Eighteen chars ok!")),
              QStringLiteral("Eighteen chars ok!"));
    EXPECT_EQ(FlightReminderView::bannerTitle(QStringLiteral("Nineteen chars now!")),
              QStringLiteral("Nineteen chars now..."));
    // User-perceived characters: a flag is one.
    const QString flags = QString(QStringLiteral("\U0001F1E8\U0001F1F3")).repeated(19);
    // A flag is two code points and four QChars, so a cut after 18 QChars would end in the middle
    // of the fifth flag.
    EXPECT_EQ(FlightReminderView::bannerTitle(flags),
              QString(QStringLiteral("\U0001F1E8\U0001F1F3")).repeated(18) + "...");

    struct FrameRow {
        std::optional<QRect> area;
        QRect frame;
    };
    // The top lies 74 below the top of the area and the width is at least 640. The heights fit 42
    // % of the area held between 280 and 360: 800 gives 336, 600 would give 252 and 1000 would
    // give 420. With no area the frame is the one a 1280 × 800 area at the origin would get.
    const FrameRow frames[] = {
        {std::nullopt, QRect(0, 74, 1280, 336)},
        {QRect(0, 0, 600, 800), QRect(0, 74, 640, 336)},
        {QRect(100, 30, 1600, 600), QRect(100, 104, 1600, 280)},
        {QRect(0, 0, 1920, 1000), QRect(0, 74, 1920, 360)},
    };
    for (const FrameRow& row : frames) {
        EXPECT_EQ(FlightReminderPanelController::panelFrame(row.area), row.frame);
    }
}

// One flight on a view of its own, driven frame by frame.
class FlightTest : public ::testing::Test {
protected:
    // The callbacks and options point into the fixture (calls, sounds), so the view must not
    // outlive it; the tests keep it in a local. The size is set here because the path, the scale
    // and the pixel positions below depend on it.
    std::unique_ptr<FlightReminderView> makeView(bool reduceMotion, bool playSound = true,
                                                 bool drawsShadows = true)
    {
        FlightReminderActions actions;
        actions.presentation =
            FlightReminderPresentation(QStringLiteral("Done"), FlightReminderPresentation::Kind::Task,
                                       FlightReminderFlagTheme::Standard);
        actions.complete = [this](const QUuid& id) { calls << "complete:" + id.toString(); };
        actions.dismiss = [this](const QString& mode) { calls << "dismiss:" + mode; };
        FlightReminderView::Options options;
        options.logger = PrivacyLogger();
        options.playSound = playSound;
        options.reduceMotion = reduceMotion;
        options.drawsShadows = drawsShadows;
        options.sounds = &sounds;
        options.onDismiss = [this] { calls << "onDismiss"; };
        auto view = std::make_unique<FlightReminderView>(task, actions, std::move(options));
        view->resize(1280, 336);
        return view;
    }

    int hornCount() const
    {
        // Tells the horn from the engine by the size of its sound data: 47672 here, against
        // 1120184 for the record made at the start of a moving flight. A change to the horn's
        // sound can change this number.
        return static_cast<int>(std::count_if(output->records.begin(), output->records.end(),
                                              [](const auto& r) { return r->image.size() == 47672; }));
    }

    test::MemoryLogSink log;
    test::FakeClock clock;
    // sounds takes ownership of this object; the plain pointer is kept to read the records and
    // must not be deleted. It has to be declared before sounds, whose initialiser uses it.
    FakeSoundOutput* output = new FakeSoundOutput;
    FlightSoundPlayer sounds{std::unique_ptr<SoundOutput>(output), clock};
    TodoTask task = test::dueTask(QStringLiteral("Send the report"), std::nullopt, clock.now());
    QStringList calls;
};

TEST_F(FlightTest, MovingFlightSoundsTheHornOnceAtTheCentreAndEndsByItself)
{
    auto view = makeView(false);
    view->startFlight();
    // The flight starts a little way in: 0.145 s is 0.025 of a path that takes 0.145 / 0.025 = 5.8
    // s.
    EXPECT_NEAR(view->elapsed(), 0.145, 1e-12);
    EXPECT_NEAR(view->progress(), 0.025, 1e-12);
    EXPECT_TRUE(view->isFrameTimerActive());
    ASSERT_EQ(output->records.size(), 1);
    EXPECT_EQ(output->records.at(0)->image.size(), 1120184);
    EXPECT_EQ(log.lines().first(),
              QStringLiteral("event=flight_animation_started metadata_keys=reduce_motion,visual_lead_ms"));

    int ticks = 0;
    while (view->progress() < FlightReminderView::kCenterHoldStart) {
        // Checked before each tick, so a horn sounded too early fails here; the tick that reaches
        // the hold is the one that plays it.
        EXPECT_EQ(hornCount(), 0);
        view->tick();
        ++ticks;
    }
    EXPECT_EQ(hornCount(), 1);
    EXPECT_TRUE(view->didPlayCenterCue());
    EXPECT_TRUE(calls.isEmpty());
    // The limit on ticks turns a flight that does not end into a failed check instead of an
    // endless loop. The path is done at 5.8 s, but the flight stays until 6.35 s.
    while (!view->hasEnded() && ticks < 1000) {
        view->tick();
        ++ticks;
    }
    // 0.145 s + 373 frames of 1/60 s reach 6.35 s.
    EXPECT_EQ(ticks, 373);
    EXPECT_EQ(hornCount(), 1);
    EXPECT_EQ(calls, (QStringList{"dismiss:auto", "onDismiss"}));
    EXPECT_FALSE(view->isFrameTimerActive());
    view->tick();
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(FlightTest, ReduceMotionHornsAtOnceAndNeverPlaysTheEngine)
{
    auto view = makeView(true);
    view->startFlight();
    // Progress is 1 from the start, yet the action can be pressed: with reduced motion it does not
    // fade out with the path. The time still starts at 0 and ends the flight.
    EXPECT_EQ(view->progress(), 1);
    EXPECT_EQ(view->elapsed(), 0);
    ASSERT_EQ(output->records.size(), 1);
    EXPECT_EQ(hornCount(), 1);
    EXPECT_TRUE(FlightReminderView::isPrimaryActionClickable(view->progress(), true));
    EXPECT_FALSE(view->inputRegion().isEmpty());
    for (int i = 0; i < 400 && !view->hasEnded(); ++i) {
        view->tick();
    }
    EXPECT_EQ(output->records.size(), 1);
    EXPECT_EQ(calls, (QStringList{"dismiss:auto", "onDismiss"}));
}

TEST_F(FlightTest, SilentFlightMakesNoSoundAndPressingEndsIt)
{
    auto view = makeView(false, false);
    view->startFlight();
    // 200 frames bring the time to 0.145 + 200 / 60 = 3.48 s, a progress of 0.6. That is within
    // the hold, past the point of the horn, and the action can be pressed.
    for (int i = 0; i < 200; ++i) {
        view->tick();
    }
    EXPECT_TRUE(output->records.isEmpty());
    EXPECT_FALSE(view->didPlayCenterCue());
    EXPECT_FALSE(view->inputRegion().isEmpty());

    view->pressPrimaryAction();
    view->pressPrimaryAction();
    EXPECT_EQ(calls, (QStringList{"complete:" + task.id.toString(), "dismiss:primary_action", "onDismiss"}));
    EXPECT_FALSE(view->isFrameTimerActive());
    EXPECT_TRUE(view->inputRegion().isEmpty());
    for (int i = 0; i < 400; ++i) {
        view->tick();
    }
    EXPECT_EQ(calls.size(), 3);
}

TEST_F(FlightTest, WindowShapeIsTheSolidBannerAeroplaneAndAction)
{
    auto view = makeView(false, false);
    view->startFlight();
    // One frame adds about 0.0029 to the progress, so the loop stops barely past 0.05, where the
    // banner starts to unfurl.
    while (view->progress() < 0.05) {
        view->tick();
    }
    // The banner has not unfurled yet; the aeroplane flies in alone.
    const QRegion early = view->paintedRegion();
    EXPECT_FALSE(early.isEmpty());
    EXPECT_LT(early.boundingRect().width(), 330);

    // During the hold the group stands at x = 665.6 without bobbing, so the fixed points below are
    // valid for a view 1280 wide.
    while (view->progress() < 0.5) {
        view->tick();
    }
    const QRegion shape = view->paintedRegion();
    // Inside the aeroplane's body, where its blocks overlap; the banner's cloth; the action.
    EXPECT_TRUE(shape.contains(QPoint(858, 147)));
    EXPECT_TRUE(shape.contains(QPoint(406, 146)));
    EXPECT_TRUE(shape.contains(view->primaryActionRect().center().toPoint()));
    // The tow line's dashes (black at 0.34) belong to it, so they show without compositing;
    // the empty corners are left out. A dash is a run of such pixels along a row; single ones
    // elsewhere are the banner's soft edge.
    const QImage frame = view->renderFrame();
    // An opacity of 0.34 is an alpha of about 87 out of 255, with 3 either way for rounding. The
    // bounds check on x is needed because the callers look up to two pixels to each side.
    const auto isDash = [&frame](int x, int y) {
        if (x < 0 || x >= frame.width()) {
            return false;
        }
        const QRgb pixel = frame.pixel(x, y);
        return std::abs(qAlpha(pixel) - 87) <= 3 && qRed(pixel) == 0 && qGreen(pixel) == 0 &&
               qBlue(pixel) == 0;
    };
    int dashPixels = 0;
    int inShape = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            // True for the middle, the left end or the right end of a run of at least three dash
            // pixels.
            if (isDash(x, y) &&
                ((isDash(x - 1, y) && isDash(x + 1, y)) || (isDash(x + 1, y) && isDash(x + 2, y)) ||
                 (isDash(x - 1, y) && isDash(x - 2, y)))) {
                ++dashPixels;
                inShape += shape.contains(QPoint(x, y)) ? 1 : 0;
            }
        }
    }
    // Without this minimum the next check would pass with no dashes at all, since 0 >= 0. With 100
    // dash pixels at least 90 have to lie in the shape.
    EXPECT_GT(dashPixels, 40);
    EXPECT_GE(inShape, dashPixels * 9 / 10);
    EXPECT_FALSE(shape.contains(QPoint(2, 2)));
}

// Without compositing the flight draws no soft shadows: they would show as dark blots.
TEST_F(FlightTest, ShadowsOnlyWhereTheWindowBlendsWithTheDesktop)
{
    // Index 0 counts with shadows, index 1 without.
    int darkPixels[2] = {0, 0};
    for (const bool shadows : {true, false}) {
        auto view = makeView(false, false, shadows);
        view->startFlight();
        while (view->progress() < 0.5) {
            view->tick();
        }
        const QImage frame = view->renderFrame();
        const QRegion shape = view->paintedRegion();
        // Painted pixels outside the solid shape: shadows (and the faint edges of fades).
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                darkPixels[shadows ? 0 : 1] +=
                    qAlpha(frame.pixel(x, y)) > 8 && !shape.contains(QPoint(x, y)) ? 1 : 0;
            }
        }
    }
    EXPECT_GT(darkPixels[0], 2000) << "with shadows";
    EXPECT_LT(darkPixels[1], darkPixels[0] / 10) << "without";
}

TEST(FlightReminderPanelControllerTest, AnEarlierFlightNeverEndsOrReportsANewerOne)
{
    test::MemoryLogSink log;
    test::FakeClock clock;
    FlightReminderPanelController::Services services;
    services.soundOutput = std::make_unique<FakeSoundOutput>();
    services.prefersReducedMotion = [] { return false; };
    services.compositingAvailable = [] { return true; };
    FlightReminderPanelController controller(PrivacyLogger(), clock, std::move(services));
    QStringList dismissals;
    const auto actionsFor = [&](const QString& name) {
        FlightReminderActions actions;
        actions.dismiss = [&dismissals, name](const QString& mode) { dismissals << name + ":" + mode; };
        return actions;
    };
    const TodoTask first = test::dueTask(QStringLiteral("First"), std::nullopt, clock.now());
    const TodoTask second = test::dueTask(QStringLiteral("Second"), std::nullopt, clock.now());

    controller.show(first, actionsFor("first"), true, FlightReminderBannerStyle::Normal);
    // A QPointer turns null when its object is deleted, so the test can tell a hidden panel from a
    // deleted one.
    const QPointer<QWidget> firstPanel = controller.panel();
    const QPointer<FlightReminderView> firstView = controller.view();
    ASSERT_TRUE(firstPanel && firstView);
    EXPECT_TRUE(firstPanel->isVisible());
    EXPECT_TRUE(firstView->isFrameTimerActive());
    EXPECT_TRUE(firstPanel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(firstPanel->testAttribute(Qt::WA_ShowWithoutActivating));

    controller.show(second, actionsFor("second"), false, FlightReminderBannerStyle::Deadline);
    const QPointer<QWidget> secondPanel = controller.panel();
    ASSERT_NE(secondPanel, firstPanel);
    // The replaced flight is hidden at once, its frame timer stopped, and it was not told.
    ASSERT_TRUE(firstView);
    EXPECT_FALSE(firstPanel->isVisible());
    EXPECT_FALSE(firstView->isFrameTimerActive());
    // Even driven on by hand, the old flight reports nothing and leaves the new panel alone.
    for (int i = 0; i < 400; ++i) {
        firstView->tick();
    }
    EXPECT_EQ(controller.panel(), secondPanel);
    EXPECT_TRUE(secondPanel->isVisible());

    controller.view()->pressPrimaryAction();
    EXPECT_EQ(controller.panel(), nullptr);
    // Panels are deleted later, by an event that waits for the event loop. No loop runs here, so
    // the events are delivered by hand before the pointers are expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(firstPanel);
    EXPECT_FALSE(secondPanel);
    EXPECT_EQ(dismissals, (QStringList{"second:primary_action"}));
    controller.closeCurrentPanel();
    EXPECT_EQ(log.lines().filter("flight_panel_ordered_front").size(), 2);
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("event=flight_panel_ordered_front metadata_keys=duration_ms,screen_count")));
}

// A flight is announced to a screen reader as an alert with the task's whole title (the banner
// shows only its first 18 characters), in the interface language; its window bears that name.
// Disabled until the event log is seen to capture events under the offscreen platform.
TEST(FlightReminderPanelControllerTest, AFlightRaisesAnAlertWithItsWholeTitle)
{
    test::FakeClock clock;
    FlightReminderPanelController::Services services;
    services.soundOutput = std::make_unique<FakeSoundOutput>();
    services.prefersReducedMotion = [] { return true; };
    services.compositingAvailable = [] { return true; };
    FlightReminderPanelController controller(PrivacyLogger(), clock, std::move(services));
    // At 44 characters the title would be cut on the banner, so a name taken from the banner text
    // fails the comparison.
    const QString title = QStringLiteral("Renew the passport before the trip to Lisbon");
    // The language source is shared by the whole process, so the old value is put back at the end.
    const AppLanguage was = ui::LanguageSource::shared().language();
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        const QString heard = AppCopy{language}.pick("Reminder: ", "提醒：") + isolatedText(title);
        // Made anew in each round before show, so exactly the one alert of this flight is counted.
        test::AccessibleEventLog log;
        controller.show(test::dueTask(title, std::nullopt, clock.now()),
                        FlightReminderActions::forTask(QStringLiteral("Done"), AppCopy{language}), false,
                        FlightReminderBannerStyle::Normal);
        ASSERT_NE(controller.view(), nullptr);
        const QList<test::AccessibleEventLog::Entry> alerts = log.of(QAccessible::Alert);
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().role, QAccessible::AlertMessage);
        EXPECT_EQ(alerts.first().name, heard);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(controller.panel());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->role(), QAccessible::Window);
        EXPECT_EQ(window->text(QAccessible::Name), heard);
        controller.closeCurrentPanel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::LanguageSource::shared().setLanguage(was);
}

TEST(PixelPlaneMarkTest, LayoutFitsThePictureAndPlacesThePropeller)
{
    // The plane keeps its proportions and is as high as the area: 145 × 1.788 is about 259.25
    // wide, with 25.375 free on the left. The propeller measures 0.15 × 145 by 0.6 × 145, centred
    // at x = 25.375 + 0.961 × 259.25, about 274.5.
    const PixelPlaneMarkLayout flight(QSizeF(310, 145), PixelPlaneMarkVariant::Flight, true);
    EXPECT_NEAR(flight.planeRect.width(), 259.25, 0.01);
    EXPECT_NEAR(flight.planeRect.height(), 145, 1e-9);
    EXPECT_NEAR(flight.planeRect.center().x(), 155, 1e-9);
    ASSERT_TRUE(flight.propellerRect);
    EXPECT_NEAR(flight.propellerRect->width(), 21.75, 1e-9);
    EXPECT_NEAR(flight.propellerRect->height(), 87, 1e-9);
    EXPECT_NEAR(flight.propellerRect->center().x(),
                flight.planeRect.left() + 0.961 * flight.planeRect.width(), 1e-9);
    EXPECT_NEAR(flight.propellerRect->center().y(), 0.63 * 145, 1e-9);
    EXPECT_EQ(flight.propellerOpacity, 1.0);

    const PixelPlaneMarkLayout empty(QSizeF(0, 40), PixelPlaneMarkVariant::Flight, true);
    EXPECT_TRUE(empty.planeRect.isNull());
    EXPECT_FALSE(empty.propellerRect);
    EXPECT_FALSE(PixelPlaneMarkLayout(QSizeF(92, 54), PixelPlaneMarkVariant::Compact, false).propellerRect);
    // With the proportions of the Flight case the propeller would be 1.5 × 6 here, so both sides
    // are raised to the minimum.
    const PixelPlaneMarkLayout island(QSizeF(20, 10), PixelPlaneMarkVariant::StatusIsland, false);
    ASSERT_TRUE(island.propellerRect);
    EXPECT_EQ(island.propellerRect->size(), QSizeF(4, 8)); // never smaller than 4 × 8
    EXPECT_EQ(PixelPlaneMark::spinnerFrame(false, 123.4), 0);
    EXPECT_EQ(PixelPlaneMark::fallbackPropellerFrame(true, 0.15), 1);
}

TEST(PixelPlaneMarkTest, FallbackDrawsOnePointPerGridUnitCentred)
{
    QImage image(184, 54, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        PixelPlaneMark::paintFallback(painter, QRectF(0, 0, 184, 54), QColor::fromRgbF(0.18f, 0.42f, 1.0f),
                                      false, 0);
    }
    // 46 points free on the left; the tail's outline (4, 10, 9, 12) starts at x = 50.
    for (int x = 0; x < 46 + 4; ++x) {
        for (int y = 0; y < 54; ++y) {
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
        }
    }
    // Column 30 of the picture's grid is pixel 46 + 30 = 76, as the picture is centred: (184 - 92)
    // / 2 = 46.
    EXPECT_EQ(image.pixel(46 + 30, 24), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(46 + 30, 31), QColor::fromRgbF(0.48f, 0.86f, 1.0f).rgb()); // the window stripe
    EXPECT_EQ(image.pixel(46 + 57, 30), QColor::fromRgbF(0.18f, 0.42f, 1.0f).rgb()); // the tinted nose
}

TEST(FlightBannerTest, IconsOnlyOnAgentFlagsAndTowLineDashes)
{
    // The counts fit one dash for every full 12 units with at least six: 84 gives 7, 83 gives 6,
    // and 10 still gives 6.
    EXPECT_EQ(pixelTowLineDashCount(126), 10);
    EXPECT_EQ(pixelTowLineDashCount(84), 7);
    EXPECT_EQ(pixelTowLineDashCount(83), 6);
    EXPECT_EQ(pixelTowLineDashCount(10), 6);
    // Four providers are cut to three icons. Overlapping by 10 they take 64, which fits icons of
    // 28: 3 × 28 - 2 × 10. A single icon is larger, 40 in a frame of 42.
    const auto row = AgentFlagIconRow::forProviders(4);
    EXPECT_EQ(row.count, 3);
    EXPECT_EQ(row.spacing, -10);
    EXPECT_EQ(row.frame, QSizeF(64, 42));
    EXPECT_EQ(AgentFlagIconRow::forProviders(1).frame, QSizeF(42, 42));
    EXPECT_EQ(AgentFlagIconRow::forProviders(1).iconSize, 40);

    // The banner unfurls from 0.05 to 0.18 of the progress; 0.115 is the midpoint.
    const auto u = [](double p) { return FlightReminderAircraftGroup::sway(p).unfurl; };
    EXPECT_EQ(u(0), 0);
    EXPECT_EQ(u(0.05), 0);
    EXPECT_NEAR(u(0.115), 0.5, 1e-9);
    EXPECT_EQ(u(0.18), 1);
    EXPECT_EQ(u(0.9), 1);

    const FlightReminderPresentation standard(QStringLiteral("Done"),
                                              FlightReminderPresentation::Kind::AgentSuccess,
                                              FlightReminderFlagTheme::Standard, {AgentProvider::Codex});
    EXPECT_FALSE(FlightReminderView::outcomeBadge(standard));
    const FlightReminderPresentation warning(QStringLiteral("Open"),
                                             FlightReminderPresentation::Kind::AgentWarning,
                                             FlightReminderFlagTheme::Cursor, {AgentProvider::Cursor});
    EXPECT_EQ(FlightReminderView::outcomeBadge(warning), AgentFlagOutcomeBadge::Warning);
}

TEST(AgentProviderIconResolverTest, FallsBackToTheDrawnIconAndLooksUpOnce)
{
    int lookups = 0;
    AgentProviderIconResolver::Lookups lookups_;
    // No application is found by identifier, and by name just ChatGPT, so Claude Code falls
    // through to the drawn icon while Codex gets the 8 × 8 file icon. The size tells the two
    // sources apart.
    lookups_.applicationURL = [&](const QString&) -> std::optional<QString> {
        ++lookups;
        return std::nullopt;
    };
    lookups_.namedApplicationURL = [&](const QString& name) -> std::optional<QString> {
        ++lookups;
        return name == "ChatGPT" ? std::optional<QString>("/apps/chatgpt.desktop") : std::nullopt;
    };
    lookups_.fileIcon = [](const QString&) -> std::optional<QImage> {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    };
    lookups_.assetImage = &AgentProviderIconResolver::drawnIcon;
    AgentProviderIconResolver resolver(lookups_);

    const auto claude = resolver.image(AgentProvider::ClaudeCode);
    ASSERT_TRUE(claude);
    EXPECT_EQ(claude->size(), QSize(128, 128));
    const int afterFirst = lookups;
    EXPECT_EQ(afterFirst, 2); // one identifier, one name
    EXPECT_TRUE(resolver.image(AgentProvider::ClaudeCode));
    EXPECT_EQ(lookups, afterFirst);
    // An installed application's own icon comes first.
    EXPECT_EQ(resolver.image(AgentProvider::Codex)->size(), QSize(8, 8));

    // With no drawn icon either, the result is empty. That is remembered as well: the second call
    // for Cursor looks nothing up.
    lookups_.assetImage = [](const QString&) { return std::optional<QImage>(); };
    AgentProviderIconResolver nothing(lookups_);
    EXPECT_FALSE(nothing.image(AgentProvider::Cursor));
    const int before = lookups;
    EXPECT_FALSE(nothing.image(AgentProvider::Cursor));
    EXPECT_EQ(lookups, before);
}

} // namespace
} // namespace vellomark

namespace vellomark {
namespace {

// Frames of one flight at chosen moments, in both languages and for each kind of banner,
// written to VELLOMARK_RENDER_DIR for a person to look at.
TEST(FlightRenderTest, FlightFramesInBothLanguages)
{
    test::FakeClock clock;
    struct Flight {
        // The last two letters are the language and the rest names the picture: task-en at 0.1 is
        // written as flight-task-010-en.
        QString name;
        QString title;
        QString primaryTitle;
        FlightReminderBannerStyle style;
        FlightReminderPresentation::Kind kind;
        FlightReminderFlagTheme theme;
        QList<AgentProvider> providers;
        // In ascending order, since one view serves all moments of a flight and its progress moves
        // only forward.
        QList<double> moments;
    };
    const Flight flights[] = {
        {"task-en",
         "Send the quarterly report to the team",
         "Done",
         FlightReminderBannerStyle::Normal,
         FlightReminderPresentation::Kind::Task,
         FlightReminderFlagTheme::Standard,
         {},
         {0.1, 0.25, 0.5, 0.8}},
        {"task-zh",
         QStringLiteral("把季度报告发给团队负责人并确认"),
         QStringLiteral("完成"),
         FlightReminderBannerStyle::Normal,
         FlightReminderPresentation::Kind::Task,
         FlightReminderFlagTheme::Standard,
         {},
         {0.5}},
        {"deadline-en",
         "Pay rent",
         "Done",
         FlightReminderBannerStyle::Deadline,
         FlightReminderPresentation::Kind::Task,
         FlightReminderFlagTheme::Standard,
         {},
         {0.5}},
        {"agent-claude-en",
         "Refactor parser",
         "Open source agent",
         FlightReminderBannerStyle::AgentSuccess,
         FlightReminderPresentation::Kind::AgentSuccess,
         FlightReminderFlagTheme::ClaudeCode,
         {AgentProvider::ClaudeCode},
         {0.5}},
        {"agent-mixed-zh",
         QStringLiteral("3 个 Agent 任务"),
         QStringLiteral("打开 Agent 任务"),
         FlightReminderBannerStyle::AgentWarning,
         FlightReminderPresentation::Kind::AgentWarning,
         FlightReminderFlagTheme::MixedAgents,
         {AgentProvider::Cursor, AgentProvider::ClaudeCode, AgentProvider::Codex},
         {0.5}},
    };
    AgentProviderIconResolver::Lookups lookups;
    lookups.assetImage = &AgentProviderIconResolver::drawnIcon;
    // Declared outside the loop, as every view is given a pointer to it through its options.
    AgentProviderIconResolver icons(lookups);
    for (const Flight& flight : flights) {
        FlightReminderActions actions;
        actions.presentation =
            FlightReminderPresentation(flight.primaryTitle, flight.kind, flight.theme, flight.providers);
        FlightReminderView::Options options;
        options.playSound = false;
        options.bannerStyle = flight.style;
        options.icons = &icons;
        FlightReminderView view(test::dueTask(flight.title, std::nullopt, clock.now()), actions,
                                std::move(options));
        view.resize(1280, 336);
        view.startFlight();
        for (const double moment : flight.moments) {
            // Stops at the first frame at or past the moment, so the picture may be up to one
            // frame later than its name says.
            while (view.progress() < moment) {
                view.tick();
            }
            const QImage frame = view.renderFrame(2.0);
            // Something is drawn, and the corners stay see-through.
            EXPECT_EQ(qAlpha(frame.pixel(2, 2)), 0);
            EXPECT_FALSE(view.paintedRegion().isEmpty());
            const QString language = flight.name.right(2);
            test::writeRenderIfRequested(frame, QStringLiteral("flight-%1-%2-%3")
                                                    .arg(flight.name.chopped(3))
                                                    .arg(qRound(moment * 100), 3, 10, QLatin1Char('0'))
                                                    .arg(language));
        }
    }
}

} // namespace
} // namespace vellomark
