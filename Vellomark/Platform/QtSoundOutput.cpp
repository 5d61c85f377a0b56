/*
 * Checks a RIFF/WAVE image held in memory and plays its samples through the default audio output.
 * createPlayback() runs readWaveFormat() first, so a playback it makes has a known sample range;
 * the device is not touched until start(). From then on one timer drives both the sound and its
 * volume: a tick moves a running fade, then hands the sink more samples. The timer stops once
 * neither needs it.
 */
#include "Platform/QtSoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace vellomark {
namespace {

// How often the sink is topped up and a fade takes a step.
constexpr std::chrono::milliseconds kPumpInterval{10};

// Reads without a bounds check: the caller has to make sure that the whole number lies inside
// `data`.
quint32 readUInt32(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

quint16 readUInt16(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

class QtSoundPlayback final : public SoundPlayback {
public:
    QtSoundPlayback(QByteArray image, QtSoundOutput::WaveFormat format)
        : image_(std::move(image)), format_(format), written_(format.dataOffset)
    {
        pump_.setTimerType(Qt::PreciseTimer);
        pump_.setInterval(kPumpInterval);
        QObject::connect(&pump_, &QTimer::timeout, [this] { step(); });
    }

    ~QtSoundPlayback() override
    {
        pump_.stop();
        if (sink_) {
            sink_->stop();
        }
    }

    bool start() override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            return false;
        }
        QAudioFormat format;
        format.setSampleRate(format_.sampleRate);
        format.setChannelCount(format_.channels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            return false;
        }
        sink_ = std::make_unique<QAudioSink>(device, format);
        // A volume set before the start was only remembered, so the new sink gets it here.
        sink_->setVolume(volume_);
        device_ = sink_->start();
        if (!device_ || sink_->error() != QAudio::NoError) {
            sink_.reset();
            return false;
        }
        // Set before feed(), which clears it again when the sound ends or fails at once, as it can
        // with no samples.
        playing_ = true;
        feed();
        pump_.start();
        return true;
    }

    bool isPlaying() const override { return playing_; }
    double volume() const override { return volume_; }

    void setVolume(double volume) override
    {
        // A fade left running would overwrite the new volume at the next tick.
        fade_.reset();
        applyVolume(volume);
    }

    void fadeVolume(double target, std::chrono::milliseconds duration) override
    {
        if (duration.count() <= 0) {
            setVolume(target);
            return;
        }
        // Starts from the present volume, also when it replaces another fade midway. A fade runs
        // without a playback too, hence the check of the pump.
        fade_ = Fade{volume_, target, duration, {}};
        fade_->clock.start();
        if (!pump_.isActive()) {
            pump_.start();
        }
    }

private:
    struct Fade {
        double from = 0;
        double to = 0;
        std::chrono::milliseconds duration{0};
        QElapsedTimer clock;
    };

    void applyVolume(double volume)
    {
        volume_ = std::clamp(volume, 0.0, 1.0);
        if (sink_) {
            sink_->setVolume(volume_);
        }
    }

    void step()
    {
        if (fade_) {
            // Progress comes from the clock, not from counted ticks, so late ticks do not stretch
            // the fade. From 1.0 to 0.0 over 200 ms, a tick at 50 ms gives 0.25 and the volume
            // 0.75; one at 230 ms is capped at 1.0 and lands on the target.
            const double done = std::min(1.0, static_cast<double>(fade_->clock.elapsed()) /
                                                  static_cast<double>(fade_->duration.count()));
            applyVolume(fade_->from + (fade_->to - fade_->from) * done);
            if (done >= 1.0) {
                fade_.reset();
            }
        }
        if (playing_) {
            feed();
        }
        if (!playing_ && !fade_) {
            pump_.stop();
        }
    }

    // Writes what the sink has room for; ends the playback once everything is written and
    // the sink has run dry (or failed).
    void feed()
    {
        if (!sink_ || !device_) {
            playing_ = false;
            return;
        }
        const qsizetype end = format_.dataOffset + format_.dataSize;
        while (written_ < end && sink_->bytesFree() > 0) {
            const qsizetype chunk = std::min<qsizetype>(sink_->bytesFree(), end - written_);
            const qint64 accepted = device_->write(image_.constData() + written_, chunk);
            // Nothing was taken: leave the loop rather than spin, and try again at the next tick.
            if (accepted <= 0) {
                break;
            }
            written_ += accepted;
        }
        // An idle sink alone may just have run short between two ticks; it means the end only when
        // all samples are written.
        const bool drained = written_ >= end && sink_->state() == QAudio::IdleState;
        if (drained || sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
            playing_ = false;
            sink_->stop();
        }
    }

    QByteArray image_;
    QtSoundOutput::WaveFormat format_;
    // Offset of the next byte to write, counted from the start of the image, not of the samples.
    // It is never rewound.
    qsizetype written_ = 0;
    std::unique_ptr<QAudioSink> sink_;
    QPointer<QIODevice> device_;
    QTimer pump_;
    std::optional<Fade> fade_;
    double volume_ = 1.0;
    bool playing_ = false;
};

} // namespace

std::optional<QtSoundOutput::WaveFormat> QtSoundOutput::readWaveFormat(const QByteArray& image)
{
    if (image.size() < 12 || !image.startsWith("RIFF") || image.mid(8, 4) != "WAVE") {
        return std::nullopt;
    }
    WaveFormat format;
    bool haveFormat = false;
    qsizetype offset = 12;
    while (offset + 8 <= image.size()) {
        const QByteArray tag = image.mid(offset, 4);
        const quint32 size = readUInt32(image, offset + 4);
        const qsizetype body = offset + 8;
        const qsizetype available = image.size() - body;
        if (tag == "fmt ") {
            if (size < 16 || available < 16) {
                return std::nullopt;
            }
            const quint16 encoding = readUInt16(image, body);
            format.channels = readUInt16(image, body + 2);
            format.sampleRate = static_cast<int>(std::min<quint32>(readUInt32(image, body + 4), 768000));
            const quint16 bits = readUInt16(image, body + 14);
            if (encoding != 1 || bits != 16 || format.channels < 1 || format.channels > 8 ||
                format.sampleRate < 1000) {
                return std::nullopt;
            }
            haveFormat = true;
        } else if (tag == "data") {
            // The frame size comes from "fmt ", so a "data" chunk ahead of it makes the image
            // unreadable.
            if (!haveFormat) {
                return std::nullopt;
            }
            format.dataOffset = body;
            const qsizetype frameBytes = format.channels * 2;
            const qsizetype bytes = std::min<qsizetype>(size, available);
            // Cut to whole frames: in stereo a frame is 4 bytes, so 998 bytes present of 1000
            // announced give 996.
            format.dataSize = bytes - bytes % frameBytes;
            return format;
        }
        // Chunks are padded to an even length.
        const qsizetype next = body + static_cast<qsizetype>(size) + (size % 2);
        // Where qsizetype has 32 bits, a huge size can turn negative and lead backwards; stopping
        // here keeps the loop from running forever.
        if (next <= offset) {
            return std::nullopt;
        }
        offset = next;
    }
    return std::nullopt;
}

std::unique_ptr<SoundPlayback> QtSoundOutput::createPlayback(const QByteArray& waveImage)
{
    const auto format = readWaveFormat(waveImage);
    if (!format) {
        return nullptr;
    }
    return std::make_unique<QtSoundPlayback>(waveImage, *format);
}

} // namespace vellomark
