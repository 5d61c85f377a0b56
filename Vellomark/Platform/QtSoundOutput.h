#pragma once

#include "Platform/SoundOutput.h"

#include <optional>

namespace vellomark {

// Plays through a Qt Multimedia audio sink in push mode: the samples are written while the
// sink has room, a little at a time. Without an output device a playback does not start.
// Built into the sound module (see SoundOutputModule), not into the application.
class QtSoundOutput final {
public:
    // The sample layout of a WAVE image, as far as playback needs it.
    struct WaveFormat {
        int sampleRate = 0;
        int channels = 0;
        qsizetype dataOffset = 0;
        qsizetype dataSize = 0;
    };
    // Reads a RIFF/WAVE image of 16-bit linear PCM (chunks in any order, "data" clipped to
    // the bytes present); nothing for anything else.
    static std::optional<WaveFormat> readWaveFormat(const QByteArray& image);

    // A playback of `waveImage` on the default output device; null when the image cannot
    // be read.
    static std::unique_ptr<SoundPlayback> createPlayback(const QByteArray& waveImage);
};

} // namespace vellomark
