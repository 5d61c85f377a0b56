#pragma once

#include <QByteArray>

#include <cstdint>

namespace vellomark {

// The flight's two sounds, synthesised in memory as WAVE file images of 16-bit signed
// linear PCM at 44 100 samples per second: a mono two-beat horn (23 814 samples, 0.54 s)
// and a stereo engine drone that pans from left to right over its length.
namespace FlightSoundWaveform {

inline constexpr int kSampleRate = 44100;
inline constexpr int kHornSampleCount = 23814;

// The horn: two pulses of 0.15 s starting at 0.03 s and 0.29 s. 47 672 bytes.
QByteArray makeHornSoundData();
// The engine for `duration` seconds, at least 2: 44 100 × duration frames (truncated) of
// left and right samples. 6.35 s gives 280 035 frames, 1 120 184 bytes.
QByteArray makeEngineSoundData(double duration);

// The value (−1…1) at time `t` of one horn pulse that starts at `start` and lasts
// `duration` seconds; 0 outside it.
double carHornPulse(double t, double start, double duration);
// Wraps raw little-endian sample bytes in a 44-byte RIFF/WAVE header.
QByteArray wavData(std::uint32_t sampleRate, std::uint16_t channels, const QByteArray& pcm);

} // namespace FlightSoundWaveform

} // namespace vellomark
