#pragma once

#include <QByteArray>

#include <chrono>
#include <memory>

namespace vellomark {

// One sound made from a WAVE file image, ready to play once. GUI thread only.
class SoundPlayback {
public:
    virtual ~SoundPlayback() = default;

    // Starts playing; false when it cannot (no audio device, no sound server), at once and
    // without waiting.
    virtual bool start() = 0;
    // Whether it is sounding now (started and not yet at its end).
    virtual bool isPlaying() const = 0;
    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;
    // Moves the volume to `target` evenly over `duration`.
    virtual void fadeVolume(double target, std::chrono::milliseconds duration) = 0;
};

// The audio output of the application: turns WAVE images into playbacks and rings the
// bell when a sound cannot be played.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // A playback of `waveImage` (16-bit linear PCM in a RIFF/WAVE image); null when the
    // image cannot be read.
    virtual std::unique_ptr<SoundPlayback> createPlayback(const QByteArray& waveImage) = 0;
    // The window system's bell; nothing where there is none.
    virtual void beep() = 0;

    // Qt Multimedia on the default output device (PulseAudio), loaded with the first sound
    // (see SoundOutputModule), with the X11 bell.
    static std::unique_ptr<SoundOutput> createForApplication();
};

} // namespace vellomark
