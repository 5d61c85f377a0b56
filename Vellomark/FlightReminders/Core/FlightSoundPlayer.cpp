/*
 * Turns synthesised WAVE images into playbacks and keeps each started one alive for a set time.
 * Both sounds go through playImage() and play(), which end in the bell if no playback can be made
 * or started. The horn first lowers what is already playing, and delayed work raises it again.
 * That work and the releases share one queue and act on the list of active players.
 */
#include "FlightReminders/Core/FlightSoundPlayer.h"

#include "FlightReminders/Core/FlightSoundWaveform.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vellomark {
namespace {

constexpr double kDuckedVolume = 0.22;
constexpr std::chrono::milliseconds kDuckFade{50};
// Just longer than the 0.54 s horn image, so the other sounds come back up after it has ended.
constexpr double kDuckRestoreDelay = 0.58;
constexpr std::chrono::milliseconds kRestoreFade{160};
constexpr double kHornRetention = 1.4;

std::chrono::milliseconds toMilliseconds(double seconds)
{
    // Rounds, so a product that lands a hair under a whole millisecond does not lose one.
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

} // namespace

FlightSoundPlayer::FlightSoundPlayer(std::unique_ptr<SoundOutput> output, Clock& clock)
    : output_(std::move(output)), pending_(clock)
{
}

// The queue is declared last and so destroyed first: callbacks that capture this are cancelled
// before the list of players goes away.
FlightSoundPlayer::~FlightSoundPlayer() = default;

void FlightSoundPlayer::playHorn(const std::optional<PrivacyLogger>& logger)
{
    // Has to come before the horn is started; afterwards the horn would be in the list and be
    // lowered too.
    duckActivePlayersForCue();
    playImage(FlightSoundWaveform::makeHornSoundData(), logger, QStringLiteral("flight_horn_started"),
              kHornRetention);
}

void FlightSoundPlayer::playEngine(double duration, const std::optional<PrivacyLogger>& logger)
{
    // Kept 0.7 s past the requested length: 6.35 s gives 7.05 s.
    playImage(FlightSoundWaveform::makeEngineSoundData(duration), logger,
              QStringLiteral("flight_sound_started"), std::max(duration + 0.7, 1.2));
}

void FlightSoundPlayer::playImage(const QByteArray& image, const std::optional<PrivacyLogger>& logger,
                                  const QString& event, double retainFor)
{
    std::shared_ptr<SoundPlayback> player = output_->createPlayback(image);
    if (player && play(player, logger, event, retainFor)) {
        return;
    }
    if (logger) {
        logger->error(QStringLiteral("flight_sound_prepare_failed"));
    }
    output_->beep();
}

bool FlightSoundPlayer::play(const std::shared_ptr<SoundPlayback>& player,
                             const std::optional<PrivacyLogger>& logger, const QString& event,
                             double retainFor)
{
    player->setVolume(1.0);
    // Listed before it starts, so the failure branch has to take it out again.
    activePlayers_.push_back(player);
    if (!player->start()) {
        release(player.get());
        if (logger) {
            logger->error(QStringLiteral("flight_sound_play_failed"));
        }
        return false;
    }
    if (logger) {
        logger->info(event);
    }
    // The weak pointer leaves ownership with the list; the waiting callback does not extend the
    // playback's life.
    after(retainFor, [this, weakPlayer = std::weak_ptr<SoundPlayback>(player)] {
        if (const auto player = weakPlayer.lock()) {
            release(player.get());
        }
    });
    return true;
}

void FlightSoundPlayer::duckActivePlayersForCue()
{
    bool anyPlaying = false;
    for (const auto& player : activePlayers_) {
        if (player->isPlaying()) {
            player->fadeVolume(kDuckedVolume, kDuckFade);
            anyPlaying = true;
        }
    }
    if (!anyPlaying) {
        return;
    }
    // Looks at the list afresh when it runs, so players released meanwhile are not touched. The
    // horn, if still playing, merely fades to the volume it already has.
    after(kDuckRestoreDelay, [this] {
        for (const auto& player : activePlayers_) {
            if (player->isPlaying()) {
                player->fadeVolume(1.0, kRestoreFade);
            }
        }
    });
}

void FlightSoundPlayer::after(double seconds, std::function<void()> work)
{
    pending_.runAfter(toMilliseconds(seconds), std::move(work));
}

void FlightSoundPlayer::release(const SoundPlayback* player)
{
    std::erase_if(activePlayers_, [player](const auto& active) { return active.get() == player; });
}

} // namespace vellomark
