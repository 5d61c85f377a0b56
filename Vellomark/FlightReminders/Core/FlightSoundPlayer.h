#pragma once

#include "Core/Clock.h"
#include "Core/DelayedWorkQueue.h"
#include "Core/PrivacyLogger.h"
#include "Platform/SoundOutput.h"

#include <memory>
#include <optional>
#include <vector>

namespace vellomark {

// Plays the flight's engine and horn. Each call synthesises its sound anew; a started
// sound is kept in `activePlayers` for a while after it began so it can be lowered under
// the horn. When a sound cannot be made or started, the failure is logged and the bell
// rings instead. Nothing stops a sound early. GUI thread only; one per application.
class FlightSoundPlayer {
public:
    FlightSoundPlayer(std::unique_ptr<SoundOutput> output, Clock& clock);
    ~FlightSoundPlayer();

    // Lowers whatever plays now (to 0.22 over 0.05 s, back to 1.0 over 0.16 s after
    // 0.58 s), then plays a new horn.
    void playHorn(const std::optional<PrivacyLogger>& logger);
    // Plays a new engine sound of `duration` seconds (at least 2).
    void playEngine(double duration, const std::optional<PrivacyLogger>& logger);

    // Every playback started and not yet released, in start order.
    const std::vector<std::shared_ptr<SoundPlayback>>& activePlayers() const { return activePlayers_; }

private:
    void duckActivePlayersForCue();
    bool play(const std::shared_ptr<SoundPlayback>& player, const std::optional<PrivacyLogger>& logger,
              const QString& event, double retainFor);
    void playImage(const QByteArray& image, const std::optional<PrivacyLogger>& logger, const QString& event,
                   double retainFor);
    void after(double seconds, std::function<void()> work);
    void release(const SoundPlayback* player);

    std::unique_ptr<SoundOutput> output_;
    std::vector<std::shared_ptr<SoundPlayback>> activePlayers_;
    // Delayed work; destroying the player cancels what has not run yet.
    DelayedWorkQueue pending_;
};

} // namespace vellomark
