#pragma once

#include "Core/Clock.h"
#include "Core/PrivacyLogger.h"
#include "FlightReminders/Core/FlightReminderPanelPresenting.h"
#include "FlightReminders/FlightReminderView.h"
#include "Platform/SoundOutput.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

class AgentProviderIconResolver;
class FlightSoundPlayer;

// Puts each flight on the screen in a panel of its own: a frameless strip across the top
// of the main screen, above other windows, that never takes the keyboard focus and lets
// every click through except on the primary action. A new flight replaces the panel of the
// one shown, without telling it.
//
// With a compositing manager the panel is see-through; without one (plain X11) it is a
// shaped window whose shape follows what each frame paints, so the desktop shows around the
// aeroplane and banner instead of a black strip.
//
// A flight's end closes only that flight's own panel: a late end of an earlier flight never
// takes down a newer one. GUI thread only; one controller for the application.
class FlightReminderPanelController final : public FlightReminderPanelPresenting {
public:
    struct Services {
        // Where the sounds go; the application's audio output when absent.
        std::unique_ptr<SoundOutput> soundOutput;
        // The desktop's reduce-motion setting, read at each flight.
        std::function<bool()> prefersReducedMotion;
        // Whether see-through windows show what lies beneath, read at each flight.
        std::function<bool()> compositingAvailable;
        // The agents' icons; the shared resolver when absent.
        AgentProviderIconResolver* icons = nullptr;
    };

    FlightReminderPanelController(std::optional<PrivacyLogger> logger, Clock& clock);
    FlightReminderPanelController(std::optional<PrivacyLogger> logger, Clock& clock, Services services);
    ~FlightReminderPanelController() override;

    void show(const TodoTask& task, const FlightReminderActions& actions, bool playSound,
              FlightReminderBannerStyle bannerStyle) override;
    void closeCurrentPanel() override;

    // The panel of the flight on the screen, and its flight view; null when none is shown.
    QWidget* panel() const { return panel_; }
    FlightReminderView* view() const { return view_; }
    FlightSoundPlayer& soundPlayer() { return *sounds_; }

    // The panel's frame for the visible area of the screen (none: no screen): as wide as
    // the area but at least 640, 0.42 of its height kept within 280…360, from its left edge
    // and 74 points below its top.
    static QRect panelFrame(std::optional<QRect> visibleArea);

private:
    std::optional<PrivacyLogger> logger_;
    Clock& clock_;
    Services services_;
    std::unique_ptr<FlightSoundPlayer> sounds_;
    QPointer<QWidget> panel_;
    QPointer<FlightReminderView> view_;
    // Lets a flight's dismissal know whether the controller still exists.
    std::shared_ptr<FlightReminderPanelController*> self_;
};

} // namespace vellomark
