/*
 * Drives one flight from being shown to being dismissed and paints each of its frames. Showing the
 * view starts a single-shot timer; each timeout advances the elapsed time and progress, announces
 * the frame and arms the next one. The static path functions turn progress into position, opacity
 * and clickability, and painting, the input region and the window shape all read them, so what is
 * seen and what can be clicked come from the same state. The flight finishes by time, by a press
 * on the primary action or by being hidden, and `ended_` keeps it from ticking or reporting after
 * that.
 */
#include "FlightReminders/FlightReminderView.h"

#include "Core/OutsideText.h"
#include "Core/TextMetrics.h"
#include "FlightReminders/Core/FlightSoundPlayer.h"
#include "UI/Accessibility.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QAccessible>
#include <QCursor>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellomark {
namespace {

// The pacing step in milliseconds of real time; tick() adds the matching step in seconds,
// kFrameInterval, to the flight's own time.
constexpr double kFrameMilliseconds = 1000.0 / 60.0;
// Room around the aircraft group's 920 × 220 frame for what sticks out of it (the bobbing
// aeroplane, shadows) when a frame's changed area is worked out.
constexpr double kGroupMargin = 48;
constexpr double kPrimaryActionPadding = 14;
constexpr double kPrimaryActionSymbolSize = 13;
constexpr double kPrimaryActionSpacing = 6;

// Used both to measure the title in the constructor and to draw it in paintFrame(), so the
// capsule's width fits its text. Changing the font in only one of those places would break that.
QFont primaryActionFont()
{
    return ui::systemFont(13, ui::FontWeight::bold);
}

QString primaryActionSymbol(FlightReminderPresentation::Kind kind)
{
    return kind == FlightReminderPresentation::Kind::Task ? QStringLiteral("checkmark")
                                                          : QStringLiteral("arrow.up.forward.app");
}

} // namespace

// The title and text width are worked out from the members, not from the parameters, which have
// been moved from by then. This relies on `task_` and `actions_` being declared before
// `shownTitle_` and `primaryActionTextWidth_`.
FlightReminderView::FlightReminderView(TodoTask task, FlightReminderActions actions, Options options,
                                       QWidget* parent)
    : QWidget(parent), task_(std::move(task)), actions_(std::move(actions)), options_(std::move(options)),
      shownTitle_(isolatedText(bannerTitle(task_.title))),
      primaryActionTextWidth_(
          QFontMetricsF(primaryActionFont()).horizontalAdvance(actions_.presentation.primaryTitle()))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // A screen reader hears the flight as an alert with the task's whole title (the banner cuts
    // it), in the interface language.
    ui::AccessibleTraits traits;
    traits.role = QAccessible::AlertMessage;
    traits.name = [this] { return announcement(); };
    ui::setAccessibleTraits(this, std::move(traits));
    // Single-shot because the wait differs from frame to frame; scheduleNextFrame() works out each
    // one.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        tick();
        // tick() may have ended the flight, or a listener may have restarted or stopped it. An
        // active timer means the next frame is already arranged, and an invalid `pacing_` means
        // stopFrameTimer() ran. Reading members here after an end is possible because the
        // controller deletes the panel with deleteLater(), not at once.
        if (!ended_ && timer_.isActive() == false && pacing_.isValid()) {
            scheduleNextFrame();
        }
    });
}

FlightReminderView::~FlightReminderView()
{
    timer_.stop();
}

// Gives the x of the group's centre in three stages: a cubic ease-out from -540, a hold at 0.52 of
// the width, and a quadratic ease-in to 620 beyond the right edge. For a width of 1280 the hold is
// at 665.6; progress 0.18 is halfway through the entry, so x = -540 + 1205.6 × 0.875 ≈ 515, and
// progress 1 gives 1900.
double FlightReminderView::flightGroupX(double progress, double width, bool reduceMotion)
{
    const double centre = 0.52 * width;
    if (reduceMotion) {
        return centre;
    }
    if (progress < kCenterHoldStart) {
        const double t = std::clamp(progress / kCenterHoldStart, 0.0, 1.0);
        return -540 + (centre + 540) * (1 - std::pow(1 - t, 3));
    }
    if (progress < kCenterHoldEnd) {
        return centre;
    }
    const double t = std::clamp((progress - kCenterHoldEnd) / (1 - kCenterHoldEnd), 0.0, 1.0);
    return centre + (width + 620 - centre) * t * t;
}

// The centre bobs at most 5 points either side of 182, through 2.6 waves over the whole progress
// range, and stays level during the hold.
double FlightReminderView::flightGroupY(double progress, bool reduceMotion)
{
    if (reduceMotion || (progress >= kCenterHoldStart && progress < kCenterHoldEnd)) {
        return 182;
    }
    return 182 + 5 * std::sin(5.2 * std::numbers::pi * progress);
}

// Fades in up to 0.02 and out from 0.94, so 0.97 gives 0.5. A flight starts at 0.025, past the
// fade-in, and is fully opaque from its first frame. At progress 1 the result is 0, so the group
// is no longer painted while the dismissal delay runs.
double FlightReminderView::flightOpacity(double progress, bool reduceMotion)
{
    if (reduceMotion) {
        return 1;
    }
    if (progress < 0.02) {
        return progress / 0.02;
    }
    if (progress > 0.94) {
        return std::max(0.0, (1 - progress) / 0.06);
    }
    return 1;
}

// Ramps up over the first 0.06 of the hold and down over the last 0.06: 0.39 gives 0.5, 0.42 to
// 0.60 gives 1, and both ends of the hold give 0.
double FlightReminderView::primaryActionOpacity(double progress, bool reduceMotion)
{
    if (reduceMotion) {
        return 1;
    }
    if (progress >= kCenterHoldStart && progress <= kCenterHoldEnd) {
        return std::min({1.0, (progress - kCenterHoldStart) / 0.06, (kCenterHoldEnd - progress) / 0.06});
    }
    return 0;
}

// With motion, the 0.45 threshold leaves a clickable span from about 0.387 to 0.633 of the
// progress, or roughly 2.24 s to 3.67 s of flight time.
bool FlightReminderView::isPrimaryActionClickable(double progress, bool reduceMotion)
{
    return primaryActionOpacity(progress, reduceMotion) > 0.45;
}

// A width of 640 would give 0.54 and is raised to 0.72; 1280 is lowered to 1.
double FlightReminderView::groupScale(double width)
{
    return std::clamp(width / 1180, 0.72, 1.0);
}

// Counts and cuts by grapheme, so a combined character is not split. A title of 18 stays whole;
// one of 19 becomes its first 18 plus the three dots.
QString FlightReminderView::bannerTitle(const QString& title)
{
    if (graphemeCount(title) <= kMaxTitleLength) {
        return title;
    }
    return graphemePrefix(title, kMaxTitleLength) + QStringLiteral("...");
}

std::optional<AgentFlagOutcomeBadge>
FlightReminderView::outcomeBadge(const FlightReminderPresentation& presentation)
{
    if (presentation.flagTheme() == FlightReminderFlagTheme::Standard) {
        return std::nullopt;
    }
    switch (presentation.kind()) {
    case FlightReminderPresentation::Kind::Task:
        return std::nullopt;
    case FlightReminderPresentation::Kind::AgentSuccess:
        return AgentFlagOutcomeBadge::Success;
    case FlightReminderPresentation::Kind::AgentWarning:
        // Leaves the switch for the return below it, which also gives the function a result for a
        // value outside the listed kinds.
        break;
    }
    return AgentFlagOutcomeBadge::Warning;
}

void FlightReminderView::startFlight()
{
    // A restart must drop the pending frame and the old time base first, or the previous run's
    // timeout would still be due.
    stopFrameTimer();
    ended_ = false;
    didPlayCenterCue_ = false;
    // With motion the flight begins 0.145 s in, when part of the aircraft group already reaches
    // into the strip. With reduced motion progress is fixed at 1 and only the elapsed time moves,
    // from 0.
    elapsed_ = options_.reduceMotion ? 0 : kFlightDuration * kInitialVisualProgress;
    progress_ = options_.reduceMotion ? 1 : kInitialVisualProgress;
    if (options_.onProgress) {
        options_.onProgress(progress_);
    }
    if (options_.logger) {
        options_.logger->info(
            QStringLiteral("flight_animation_started"),
            {{QStringLiteral("reduce_motion"), PrivacyLogValue::boolean(options_.reduceMotion)},
             {QStringLiteral("visual_lead_ms"),
              PrivacyLogValue::numeric(static_cast<qint64>(elapsed_ * 1000))}});
    }
    if (options_.playSound && options_.sounds) {
        if (options_.reduceMotion) {
            // Marked as played up front: progress is already 1, so the first tick would otherwise
            // sound the horn again.
            didPlayCenterCue_ = true;
            options_.sounds->playHorn(options_.logger);
        } else {
            options_.sounds->playEngine(kEngineAudioDuration, options_.logger);
        }
    }
    pacing_.start();
    framesScheduled_ = 0;
    scheduleNextFrame();
    // Lets the panel set its mask and input region for the starting state; until then the window
    // has an invisible shape.
    emit frameAdvanced();
    update();
}

void FlightReminderView::tick()
{
    if (ended_) {
        return;
    }
    // Taken before the progress changes, because contentBounds() depends on it and the group's old
    // place must be erased too.
    const QRect before = contentBounds();
    // A fixed step for each tick, whatever real time has passed: after a stall the flight resumes
    // where it was instead of jumping ahead.
    elapsed_ += kFrameInterval;
    progress_ = options_.reduceMotion ? 1 : std::min(1.0, elapsed_ / kFlightDuration);
    if (options_.onProgress) {
        options_.onProgress(progress_);
    }
    if (options_.playSound && !didPlayCenterCue_ && progress_ >= kCenterHoldStart) {
        didPlayCenterCue_ = true;
        if (options_.sounds) {
            options_.sounds->playHorn(options_.logger);
        }
    }
    updateHovering();
    // Only where the group was and is now, and the primary action, change.
    update(before.united(contentBounds()));
    emit frameAdvanced();
    // Progress stops at 1 after 5.8 s, but the elapsed time runs on to 6.35 s. The small tolerance
    // absorbs rounding in the repeated additions, so that a sum just short of the limit doesn't
    // cost another frame.
    if (elapsed_ + 1e-9 >= kFlightDuration + kAutoDismissDelay) {
        endFlight();
    }
}

void FlightReminderView::pressPrimaryAction()
{
    if (ended_) {
        return;
    }
    // Set before the callbacks run, so a second press or a tick they trigger finds the flight
    // over. The task is completed first, then the dismissal reported, and the panel closed last.
    ended_ = true;
    stopFrameTimer();
    actions_.complete(task_.id);
    actions_.dismiss(QStringLiteral("primary_action"));
    if (options_.onDismiss) {
        options_.onDismiss();
    }
}

void FlightReminderView::endFlight()
{
    ended_ = true;
    stopFrameTimer();
    actions_.dismiss(QStringLiteral("auto"));
    if (options_.onDismiss) {
        options_.onDismiss();
    }
}

void FlightReminderView::stopFrameTimer()
{
    timer_.stop();
    pacing_.invalidate();
}

void FlightReminderView::scheduleNextFrame()
{
    // Targets are multiples of 16.67 ms from the start of pacing, not from the last timeout, so
    // rounding to whole milliseconds doesn't add up. The first wait is 17 ms; if that frame is
    // handled at 17 ms, the next target of 33.33 gives a wait of 16.
    const double now = static_cast<double>(pacing_.nsecsElapsed()) / 1e6;
    ++framesScheduled_;
    double target = static_cast<double>(framesScheduled_) * kFrameMilliseconds;
    if (now - target > 2 * kFrameMilliseconds) {
        // Far behind (a stalled event loop): pace on from now rather than rush to catch up.
        framesScheduled_ = static_cast<qint64>(now / kFrameMilliseconds) + 1;
        // For example, at 110 ms with a target of 33.3, the count becomes 7 and the target 116.7,
        // a wait of 7 ms. Smaller delays skip this and are caught up with waits as short as zero.
        target = static_cast<double>(framesScheduled_) * kFrameMilliseconds;
    }
    timer_.start(static_cast<int>(std::max(0.0, std::round(target - now))));
}

// Polls the cursor on each tick because the panel takes pointer input only on the primary action,
// so enter and leave events would not cover the rest of the strip.
void FlightReminderView::updateHovering()
{
    if (!isVisible()) {
        return;
    }
    isHovering_ = rect().contains(mapFromGlobal(QCursor::pos()));
}

// The width is 47 points plus the title's: two paddings of 14, the symbol's 13 and the gap of 6.
// The centre at 0.52 of the width matches the group's hold position in flightGroupX().
QRectF FlightReminderView::primaryActionRect() const
{
    const double width = 2 * kPrimaryActionPadding + kPrimaryActionSymbolSize + kPrimaryActionSpacing +
                         primaryActionTextWidth_;
    return QRectF(0.52 * this->width() - width / 2, kPrimaryActionCenterY - kPrimaryActionHeight / 2, width,
                  kPrimaryActionHeight);
}

QRegion FlightReminderView::inputRegion() const
{
    if (ended_ || !isPrimaryActionClickable(progress_, options_.reduceMotion)) {
        return {};
    }
    // Rounds outwards to whole pixels, so a click on the rim can reach the view; the mouse
    // handlers then test the exact rectangle.
    return QRegion(primaryActionRect().toAlignedRect()).intersected(rect());
}

// Allocates the image in device pixels while painting stays in view coordinates, through the same
// paintFrame() as on screen.
QImage FlightReminderView::renderFrame(qreal devicePixelRatio)
{
    QImage image(size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintFrame(painter);
    return image;
}

// At scale 1 the group's half extents are 460 + 48 and 110 + 48. The primary action is included
// even while invisible, so its fades are repainted, and the result may reach outside the view, so
// callers clip it as needed.
QRect FlightReminderView::contentBounds() const
{
    const double scale = groupScale(width());
    const double halfWidth = (FlightReminderAircraftGroup::kWidth / 2 + kGroupMargin) * scale;
    const double halfHeight = (FlightReminderAircraftGroup::kHeight / 2 + kGroupMargin) * scale;
    const double x = flightGroupX(progress_, width(), options_.reduceMotion);
    const double y = flightGroupY(progress_, options_.reduceMotion);
    const QRectF group(x - halfWidth, y - halfHeight, 2 * halfWidth, 2 * halfHeight);
    return group.united(primaryActionRect()).toAlignedRect().adjusted(-2, -2, 2, 2);
}

// A mask pixel is either in or out, so partly transparent parts are decided by a threshold. The
// outline uses the same group and transform as paintFrame(), which keeps the shape in step with
// the picture.
QRegion FlightReminderView::paintedRegion() const
{
    QRegion region;
    const double groupOpacity = flightOpacity(progress_, options_.reduceMotion);
    if (groupOpacity > 0) {
        const QPainterPath outline =
            groupTransform().map(aircraftGroup().solidOutline(groupOpacity, elapsed_));
        for (const QPolygonF& polygon : outline.toFillPolygons()) {
            region += QRegion(polygon.toPolygon(), Qt::WindingFill);
        }
    }
    // The capsule is 78 % black, so it is half opaque from an action opacity of 0.64.
    if (0.78 * primaryActionOpacity(progress_, options_.reduceMotion) >= 0.5) {
        region += QRegion(ui::capsule(primaryActionRect()).toFillPolygon().toPolygon(), Qt::WindingFill);
    }
    return region.intersected(rect());
}

void FlightReminderView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // hideEvent() sets `ended_`, so showing the same view again does not replay the flight.
    if (!ended_) {
        startFlight();
        QAccessibleEvent alert(this, QAccessible::Alert);
        ui::sendAccessibleEvent(&alert);
    }
}

QString FlightReminderView::announcement() const
{
    // Looked up on each call, so the announcement follows the interface language of the moment.
    const AppCopy copy = ui::LanguageSource::shared().copy();
    return copy.pick("Reminder: ", "提醒：") + isolatedText(task_.title);
}

void FlightReminderView::hideEvent(QHideEvent* event)
{
    // A flight taken off the screen (replaced, muted, or after its end) is over and says
    // nothing more.
    ended_ = true;
    stopFrameTimer();
    QWidget::hideEvent(event);
}

void FlightReminderView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Source mode replaces the old pixels with transparency; blending a transparent colour over
    // them would leave the previous frame visible, since the widget has no system background to
    // clear it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintFrame(painter);
}

FlightReminderAircraftGroup FlightReminderView::aircraftGroup() const
{
    FlightReminderAircraftGroup group;
    group.title = shownTitle_;
    group.progress = progress_;
    group.bannerStyle = options_.bannerStyle;
    group.flagTheme = actions_.presentation.flagTheme();
    group.agentProviders = actions_.presentation.agentProviders();
    group.agentOutcomeBadge = outcomeBadge(actions_.presentation);
    // The group is rebuilt for each use, while the pictures stay in the view and carry over
    // between frames. The group holds a pointer to them and must not outlive the view.
    group.bannerPictures = &bannerPictures_;
    group.drawsShadows = options_.drawsShadows;
    return group;
}

// Qt applies these steps to a point in reverse: it is rotated about the group's origin, scaled,
// then moved into place. Hovering leaves out the rotation, so the banner can be read level.
QTransform FlightReminderView::groupTransform() const
{
    const double scale = groupScale(width());
    QTransform transform;
    transform.translate(flightGroupX(progress_, width(), options_.reduceMotion),
                        flightGroupY(progress_, options_.reduceMotion));
    transform.scale(scale, scale);
    if (!isHovering_) {
        transform.rotate(FlightReminderAircraftGroup::kRestingAngle);
    }
    return transform;
}

void FlightReminderView::paintFrame(QPainter& painter)
{
    const bool reduceMotion = options_.reduceMotion;
    const double groupOpacity = flightOpacity(progress_, reduceMotion);
    if (groupOpacity > 0) {
        painter.save();
        painter.setOpacity(groupOpacity);
        // Combined with the painter's existing transform rather than replacing it.
        painter.setTransform(groupTransform(), true);
        aircraftGroup().paint(painter, elapsed_, options_.icons);
        painter.restore();
    }
    const double actionOpacity = primaryActionOpacity(progress_, reduceMotion);
    if (actionOpacity > 0) {
        const QRectF frame = primaryActionRect();
        painter.save();
        painter.setOpacity(actionOpacity);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QPainterPath shape = ui::capsule(frame);
        painter.fillPath(shape, QColor(0, 0, 0, qRound(0.78 * 255)));
        painter.setPen(QPen(QColor(255, 255, 255, qRound(0.16 * 255)), 1));
        // Inset by half the pen's width, so the one-point border lies inside the filled capsule.
        painter.drawPath(ui::capsule(frame.adjusted(0.5, 0.5, -0.5, -0.5)));
        const QRectF symbolFrame(frame.left() + kPrimaryActionPadding, frame.top(), kPrimaryActionSymbolSize,
                                 frame.height());
        ui::paintSymbol(painter, symbolFrame, primaryActionSymbol(actions_.presentation.kind()),
                        kPrimaryActionSymbolSize, Qt::white, ui::FontWeight::bold);
        painter.setFont(primaryActionFont());
        painter.setPen(Qt::white);
        const QRectF textFrame(symbolFrame.right() + kPrimaryActionSpacing, frame.top(),
                               frame.right() - kPrimaryActionPadding - symbolFrame.right() -
                                   kPrimaryActionSpacing,
                               frame.height());
        painter.drawText(textFrame, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         actions_.presentation.primaryTitle());
        painter.restore();
    }
}

void FlightReminderView::mousePressEvent(QMouseEvent* event)
{
    pressInside_ = event->button() == Qt::LeftButton &&
                   isPrimaryActionClickable(progress_, options_.reduceMotion) &&
                   primaryActionRect().contains(event->position());
    event->setAccepted(pressInside_);
}

void FlightReminderView::mouseReleaseEvent(QMouseEvent* event)
{
    // The press and the release must both fall on the action while it is clickable. A press at
    // progress 0.63 counts, but if the release comes at 0.64 the opacity has dropped to 0.33 and
    // nothing happens.
    const bool clicked = pressInside_ && event->button() == Qt::LeftButton &&
                         isPrimaryActionClickable(progress_, options_.reduceMotion) &&
                         primaryActionRect().contains(event->position());
    // Cleared before the action runs, so each press leads to at most one click.
    pressInside_ = false;
    event->setAccepted(clicked);
    if (clicked) {
        pressPrimaryAction();
    }
}

} // namespace vellomark
