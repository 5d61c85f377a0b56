#pragma once

#include "Core/PrivacyLogger.h"
#include "Core/TodoTask.h"
#include "FlightReminders/Core/FlightReminderTypes.h"
#include "FlightReminders/FlightReminderAircraftGroup.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace vellomark {

class AgentProviderIconResolver;
class FlightSoundPlayer;

// The content of one flight's panel: flies the aircraft group in from beyond the left edge,
// holds it near the middle while it offers the flight's one primary action, flies it out
// beyond the right edge and ends the flight. One 60 Hz frame timer drives everything;
// elapsed time counts frames, not the wall clock. With reduce motion the aeroplane stands at
// the centre for the same time, with the primary action shown throughout.
//
// The frame timer belongs to this flight alone: it starts when the view is shown and stops
// when the view is hidden, when the flight ends by itself and when the primary action is
// pressed; a flight taken off the screen is over and reports nothing, so nothing of this
// flight runs on into a later one.
class FlightReminderView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFlightDuration = 5.8;
    static constexpr double kAutoDismissDelay = 0.55;
    static constexpr double kInitialVisualProgress = 0.025;
    static constexpr double kCenterHoldStart = 0.36;
    static constexpr double kCenterHoldEnd = 0.66;
    static constexpr double kEngineAudioDuration = 6.35;
    static constexpr double kFrameInterval = 1.0 / 60.0;
    static constexpr int kMaxTitleLength = 18;
    // Where the primary action sits: centred at 0.52 of the width, 292 points from the top.
    static constexpr double kPrimaryActionCenterY = 292;
    static constexpr double kPrimaryActionHeight = 34;

    struct Options {
        std::optional<PrivacyLogger> logger;
        bool playSound = true;
        FlightReminderBannerStyle bannerStyle = FlightReminderBannerStyle::Normal;
        bool reduceMotion = false;
        // Soft shadows under the banner and the aeroplane; off where the window cannot blend
        // with the desktop.
        bool drawsShadows = true;
        // Plays the engine and horn; none means a silent flight.
        FlightSoundPlayer* sounds = nullptr;
        // The agents' icons for agent banners; none means no icons.
        AgentProviderIconResolver* icons = nullptr;
        // Told every new progress value.
        std::function<void(double)> onProgress;
        // Called once when the flight ends; the panel closes itself.
        std::function<void()> onDismiss;
    };

    FlightReminderView(TodoTask task, FlightReminderActions actions, Options options,
                       QWidget* parent = nullptr);
    ~FlightReminderView() override;

    // The path as functions of the progress p (0…1) and the panel width W, in points.
    static double flightGroupX(double progress, double width, bool reduceMotion);
    static double flightGroupY(double progress, bool reduceMotion);
    static double flightOpacity(double progress, bool reduceMotion);
    static double primaryActionOpacity(double progress, bool reduceMotion);
    // The primary action takes clicks only while it is more than 0.45 opaque.
    static bool isPrimaryActionClickable(double progress, bool reduceMotion);
    // The aircraft group's scale: W / 1180, kept within 0.72…1.
    static double groupScale(double width);
    // The title as the banner shows it: at most 18 characters, longer ones cut to their
    // first 18 followed by "...".
    static QString bannerTitle(const QString& title);
    // The banner's outcome badge: none on a standard flag, else by the presentation's kind.
    static std::optional<AgentFlagOutcomeBadge> outcomeBadge(const FlightReminderPresentation& presentation);

    // Starts (or restarts) the flight: the state goes back to its start, the engine (or,
    // with reduce motion, the horn) starts and the frame timer runs. Called when the view
    // is shown.
    void startFlight();
    // One frame: 1/60 s more elapsed time, the new progress, the horn on reaching the
    // centre, and the end of the flight at 6.35 s.
    void tick();
    // The primary action: `complete` with the task's identifier, `dismiss("primary_action")`,
    // then the panel's dismissal. Does nothing once the flight has ended.
    void pressPrimaryAction();

    // What a screen reader hears when the flight appears (it is announced as an alert): the
    // task's whole title, introduced in the interface language.
    QString announcement() const;

    double progress() const { return progress_; }
    double elapsed() const { return elapsed_; }
    bool didPlayCenterCue() const { return didPlayCenterCue_; }
    bool isHovering() const { return isHovering_; }
    bool isFrameTimerActive() const { return timer_.isActive(); }
    bool hasEnded() const { return ended_; }
    // The primary action's frame in the view, at the current progress.
    QRectF primaryActionRect() const;
    // Where the view takes pointer input now: the primary action while it is clickable,
    // otherwise nowhere.
    QRegion inputRegion() const;
    // What the current frame paints, as a window shape for a display without compositing:
    // the solid outlines of the banner and the aeroplane while they are at least half
    // opaque, and the primary action's capsule while it is.
    QRegion paintedRegion() const;
    // Where the current frame draws: the aircraft group with room for what sticks out of
    // its frame (shadows, fades), and the primary action.
    QRect contentBounds() const;
    // The current frame, drawn at the view's size.
    QImage renderFrame(qreal devicePixelRatio = 1.0);

signals:
    // After each frame's state change; the panel updates its shape from it.
    void frameAdvanced();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintFrame(QPainter& painter);
    FlightReminderAircraftGroup aircraftGroup() const;
    // Where the aircraft group's coordinates lie in the view at the current progress.
    QTransform groupTransform() const;
    void stopFrameTimer();
    void scheduleNextFrame();
    void updateHovering();
    void endFlight();

    TodoTask task_;
    FlightReminderActions actions_;
    Options options_;
    QString shownTitle_;
    // The primary action's title width, measured once: text is laid out afresh each time.
    double primaryActionTextWidth_ = 0;
    // Filled as the banner waves; painting keeps it, so it is not part of the view's state.
    mutable FlightBannerPictures bannerPictures_;
    double progress_ = 0;
    double elapsed_ = 0;
    bool isHovering_ = false;
    bool didPlayCenterCue_ = false;
    bool ended_ = false;
    bool pressInside_ = false;
    // Frames are paced against a monotonic clock so that 60 a second come on average,
    // whatever the timer's millisecond granularity.
    QTimer timer_;
    QElapsedTimer pacing_;
    qint64 framesScheduled_ = 0;
};

} // namespace vellomark
