#include "Platform/SoundOutputModule.h"

#include "Platform/LoadableModule.h"
#include "Platform/SoundOutput.h"
#include "Platform/XcbSupport.h"

namespace vellomark {

namespace {

// The symbol the module exports: a new playback of a WAVE image, null when the image cannot
// be read; the caller owns it.
using PlaybackEntry = SoundPlayback* (*)(const QByteArray&);
constexpr const char* kPlaybackEntry = "vellomark_sound_playback";

// Plays through the module, loading it on the first playback. GUI thread only.
class ModuleSoundOutput final : public SoundOutput {
public:
    std::unique_ptr<SoundPlayback> createPlayback(const QByteArray& waveImage) override
    {
        const PlaybackEntry entry = loadedEntry();
        return entry ? std::unique_ptr<SoundPlayback>(entry(waveImage)) : nullptr;
    }

    void beep() override
    {
        if (xcb_connection_t* connection = applicationXcbConnection()) {
            xcb_bell(connection, 0);
            xcb_flush(connection);
        }
    }

private:
    // One try per process: a module that cannot be loaded makes every playback null, and
    // the caller rings the bell instead.
    static PlaybackEntry loadedEntry()
    {
        static const auto entry = reinterpret_cast<PlaybackEntry>(
            LoadableModule::resolve(SoundOutputModule::fileName(), kPlaybackEntry));
        return entry;
    }
};

} // namespace

std::unique_ptr<SoundOutput> SoundOutput::createForApplication()
{
    return std::make_unique<ModuleSoundOutput>();
}

const char* SoundOutputModule::fileName()
{
    return "vellomark-sound.so";
}

} // namespace vellomark
