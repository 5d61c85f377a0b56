/*
 * Playbacks and the test look at the same Record through shared ownership, so what was asked of a
 * sound stays readable after its playback is destroyed. Setting createFails or startFails before
 * createPlayback() chooses where it fails. Only a test changes `playing` back to false.
 */
#pragma once

#include "Platform/SoundOutput.h"

#include <QList>

#include <memory>

namespace vellomark {

// A sound output for tests: records every playback, plays nothing, and fails where the test
// says so. Playbacks keep "playing" until the test ends them.
class FakeSoundOutput final : public SoundOutput {
public:
    struct Fade {
        double target = 0;
        std::chrono::milliseconds duration{0};
    };
    struct Record {
        QByteArray image;
        bool started = false;
        bool playing = false;
        double volume = 1.0;
        QList<Fade> fades;
    };

    class Playback final : public SoundPlayback {
    public:
        // The failure flag is copied here, so changing startFails later affects only playbacks
        // created afterwards.
        Playback(std::shared_ptr<Record> record, bool startFails)
            : record_(std::move(record)), startFails_(startFails)
        {
        }
        bool start() override
        {
            if (startFails_) {
                return false;
            }
            record_->started = record_->playing = true;
            return true;
        }
        bool isPlaying() const override { return record_->playing; }
        double volume() const override { return record_->volume; }
        void setVolume(double volume) override { record_->volume = volume; }
        // The volume jumps to the target at once; the duration is only recorded, so tests need not
        // wait.
        void fadeVolume(double target, std::chrono::milliseconds duration) override
        {
            record_->fades.append({target, duration});
            record_->volume = target;
        }

    private:
        std::shared_ptr<Record> record_;
        bool startFails_;
    };

    std::unique_ptr<SoundPlayback> createPlayback(const QByteArray& waveImage) override
    {
        // A refused creation leaves no record, while a playback that fails to start keeps one with
        // `started` false.
        if (createFails) {
            return nullptr;
        }
        auto record = std::make_shared<Record>();
        record->image = waveImage;
        records.append(record);
        return std::make_unique<Playback>(record, startFails);
    }
    void beep() override { ++beeps; }

    bool createFails = false;
    bool startFails = false;
    int beeps = 0;
    QList<std::shared_ptr<Record>> records;
};

} // namespace vellomark
