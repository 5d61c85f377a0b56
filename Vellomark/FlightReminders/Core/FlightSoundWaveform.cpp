/*
 * Computes both sounds sample by sample from sines and sawtooths, then puts a WAVE header in
 * front. The horn sums two calls of carHornPulse(); the engine builds one mono drone and splits it
 * over two channels. Values are clamped to −1…1 before scaling by 32 767, which keeps toSample()
 * within range. Nothing is random or stored, so equal arguments give equal bytes.
 */
#include "FlightReminders/Core/FlightSoundWaveform.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellomark::FlightSoundWaveform {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Truncation towards zero of a value in −32 767…32 767.
qint16 toSample(double value)
{
    return static_cast<qint16>(std::trunc(value));
}

void appendSample(QByteArray& pcm, qint16 sample)
{
    char bytes[2];
    qToLittleEndian<qint16>(sample, bytes);
    pcm.append(bytes, 2);
}

void appendUInt32(QByteArray& data, std::uint32_t value)
{
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    data.append(bytes, 4);
}

void appendUInt16(QByteArray& data, std::uint16_t value)
{
    char bytes[2];
    qToLittleEndian<quint16>(value, bytes);
    data.append(bytes, 2);
}

// 2 × frac(f t) − 1, where frac keeps the part after truncation towards zero.
double saw(double frequency, double t)
{
    const double x = frequency * t;
    // A ramp from −1 up towards 1 in each period: f t = 2.75 gives 0.5.
    return 2.0 * (x - std::trunc(x)) - 1.0;
}

} // namespace

double carHornPulse(double t, double start, double duration)
{
    const double u = t - start;
    if (u < 0 || u > duration) {
        return 0;
    }
    const double attack = std::min(u / 0.006, 1.0);
    // With a 0.15 s pulse the level holds until u = 0.104 and reaches 0 at 0.15, so the pulse ends
    // without a jump.
    const double release = std::clamp((duration - u) / 0.046, 0.0, 1.0);
    // The pitch starts 0.8 % high and settles: after 0.1 s about 0.3 % is left.
    const double bend = 1 + 0.008 * std::exp(-10 * u);
    const double vibrato = 1 + 0.003 * std::sin(kTwoPi * 7.5 * u);
    const double w1 = kTwoPi * 659.25 * bend * vibrato;
    const double w2 = kTwoPi * 830.61 * bend * vibrato;
    const double tone = 0.48 * std::sin(w1 * u) + 0.42 * std::sin(w2 * u) + 0.12 * std::sin(2 * w1 * u) +
                        0.08 * std::sin(2 * w2 * u) + 0.03 * std::sin(3 * w1 * u);
    double click = 0;
    // The click fades linearly to 0 at exactly 12 ms, where this branch stops adding it.
    if (u < 0.012) {
        click = (1 - u / 0.012) * 0.06 * std::sin(kTwoPi * 2050 * u);
    }
    // tanh rounds off peaks, since the partials can add up to more than 1, and 0.94 then bounds
    // the pulse.
    return std::clamp(attack * release * std::tanh(1.35 * (tone + click)) * 0.94, -1.0, 1.0);
}

QByteArray makeHornSoundData()
{
    QByteArray pcm;
    pcm.reserve(kHornSampleCount * 2);
    for (int i = 0; i < kHornSampleCount; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The pulses cover 0.03–0.18 s and 0.29–0.44 s, so they never overlap and the sum is no
        // louder than one.
        const double x = carHornPulse(t, 0.03, 0.15) + carHornPulse(t, 0.29, 0.15);
        appendSample(pcm, toSample(std::clamp(x, -1.0, 1.0) * 32767));
    }
    return wavData(kSampleRate, 1, pcm);
}

QByteArray makeEngineSoundData(double duration)
{
    const double length = std::max(duration, 2.0);
    const auto frames = static_cast<qint64>(kSampleRate * length);
    QByteArray pcm;
    pcm.reserve(static_cast<qsizetype>(frames * 4));
    for (qint64 i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double p = t / length;
        // Rises over the first 0.65 s and falls over the last 0.45 s; the 2 s minimum keeps the
        // two ramps apart.
        const double envelope = std::min(t / 0.65, 1.0) * std::clamp((length - t) / 0.45, 0.0, 1.0);
        // The two sawtooths differ by 1.104 Hz, which makes the drone swell about once a second.
        double drone = (saw(92, t) + saw(93.104, t)) * 0.28 * 0.5 + 0.18 * std::sin(kTwoPi * 184 * t) +
                       0.06 * std::sin(kTwoPi * 620 * t);
        drone *= (0.86 + 0.14 * std::sin(kTwoPi * 11 * t)) * (0.88 + 0.12 * std::sin(kTwoPi * 28 * t));
        const double m = std::clamp(drone * envelope * 0.82, -1.0, 1.0);
        // Pan runs from −0.35 to 0.35. The squares of the two gains add up to 1, so total power
        // stays even while the sound moves; at the start they are about 0.82 left and 0.57 right.
        const double pan = 0.7 * p - 0.35;
        appendSample(pcm, toSample(std::sqrt((1 - pan) / 2) * m * 32767));
        appendSample(pcm, toSample(std::sqrt((1 + pan) / 2) * m * 32767));
    }
    return wavData(kSampleRate, 2, pcm);
}

QByteArray wavData(std::uint32_t sampleRate, std::uint16_t channels, const QByteArray& pcm)
{
    const auto pcmBytes = static_cast<std::uint32_t>(pcm.size());
    QByteArray data;
    data.reserve(44 + pcm.size());
    data.append("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: the horn's 47 628 sample bytes give 47 664
    // in a 47 672-byte image.
    appendUInt32(data, pcmBytes + 36);
    data.append("WAVE", 4);
    data.append("fmt ", 4);
    // The format block is 16 bytes long and its type 1 means linear PCM. The byte rate and frame
    // size below follow from 2 bytes per sample: 176 400 and 4 for the stereo engine.
    appendUInt32(data, 16);
    appendUInt16(data, 1);
    appendUInt16(data, channels);
    appendUInt32(data, sampleRate);
    appendUInt32(data, sampleRate * channels * 2);
    appendUInt16(data, static_cast<std::uint16_t>(channels * 2));
    appendUInt16(data, 16);
    data.append("data", 4);
    appendUInt32(data, pcmBytes);
    data.append(pcm);
    return data;
}

} // namespace vellomark::FlightSoundWaveform
