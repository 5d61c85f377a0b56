/*
 * Checks the generated horn and engine sounds as raw WAV bytes, as input to the playback code, and
 * as sounds that the player starts, fades and releases. The waveform tests read header fields and
 * 16-bit samples straight from the images through small little-endian helpers. The player tests
 * run on a fake output and a fake clock: a test advances the time by hand, then compares the
 * fades, beeps, log lines and players still held with what should have happened by that moment.
 */
#include "FlightReminders/Core/FlightSoundPlayer.h"
#include "FlightReminders/Core/FlightSoundWaveform.h"
#include "Platform/QtSoundOutput.h"
#include "support/FakeClock.h"
#include "support/FakeSoundOutput.h"
#include "support/MemoryLogSink.h"

#include <QtEndian>

#include <cmath>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using namespace std::chrono_literals;

// The offset counts bytes from the start of the image. WAV fields are little-endian on every host,
// so the conversion is explicit. The length is not checked here; the caller must know that the
// image reaches past the field.
quint32 u32(const QByteArray& data, int offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}
quint16 u16(const QByteArray& data, int offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}
// The index counts 16-bit values after the 44-byte header, not frames. In a stereo image frame n
// has its left value at 2n and its right at 2n + 1, so the left value of frame 44100 starts at
// byte 44 + 88200 × 2 = 176444.
qint16 sample(const QByteArray& image, qsizetype index)
{
    return qFromLittleEndian<qint16>(image.constData() + 44 + index * 2);
}

TEST(FlightSoundWaveformTest, ImagesHaveTheExactSizesAndHeaders)
{
    struct Case {
        const char* name;
        QByteArray image;
        quint16 channels;
        quint32 pcmBytes;
    };
    // 47628 bytes of mono are 23814 samples, or 0.54 s at 44100 Hz; 6.35 s of stereo are 280035
    // frames of 4 bytes.
    const Case cases[] = {
        {"horn", FlightSoundWaveform::makeHornSoundData(), 1, 47628},
        {"engine 6.35 s", FlightSoundWaveform::makeEngineSoundData(6.35), 2, 280035 * 4},
        {"engine 0.5 s is 2 s long", FlightSoundWaveform::makeEngineSoundData(0.5), 2, 88200 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray& image = c.image;
        // A wrong size ends the test here, because the reads below use fixed offsets into the
        // image.
        ASSERT_EQ(image.size(), qsizetype(c.pcmBytes + 44));
        EXPECT_EQ(image.left(4), "RIFF");
        // The RIFF size leaves out the first 8 bytes of the image, hence 44 − 8 = 36 on top of the
        // PCM bytes: 47664 for the horn.
        EXPECT_EQ(u32(image, 4), c.pcmBytes + 36);
        EXPECT_EQ(image.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(u32(image, 16), 16u);
        EXPECT_EQ(u16(image, 20), 1);
        EXPECT_EQ(u16(image, 22), c.channels);
        EXPECT_EQ(u32(image, 24), 44100u);
        EXPECT_EQ(u32(image, 28), 44100u * c.channels * 2);
        EXPECT_EQ(u16(image, 32), c.channels * 2);
        EXPECT_EQ(u16(image, 34), 16);
        EXPECT_EQ(image.mid(36, 4), "data");
        EXPECT_EQ(u32(image, 40), c.pcmBytes);
    }
    EXPECT_EQ(FlightSoundWaveform::makeHornSoundData().size(), 47672);
    EXPECT_EQ(FlightSoundWaveform::makeEngineSoundData(6.35).size(), 1120184);
}

TEST(FlightSoundWaveformTest, HornSamplesFollowTheTwoPulses)
{
    const QByteArray horn = FlightSoundWaveform::makeHornSoundData();
    // Before the first pulse (0.03 s), between the pulses (0.18…0.29 s) and after the second
    // (0.44 s) the horn is silent.
    for (int index : {0, 1000, 1322, 8200, 12700, 19500, 23813}) {
        // Index 1322 is the last sample before the first pulse, since 0.03 × 44100 = 1323, and
        // 23813 is the last sample of the image.
        EXPECT_EQ(sample(horn, index), 0) << index;
    }
    // Inside a pulse each sample is the pulse's value scaled and truncated towards zero.
    for (int index : {1400, 2000, 4410, 14000, 17000}) {
        const double t = index / 44100.0;
        const double x = FlightSoundWaveform::carHornPulse(t, 0.03, 0.15) +
                         FlightSoundWaveform::carHornPulse(t, 0.29, 0.15);
        // Truncation matters for negative values: −16383.5 becomes −16383, where rounding down
        // would give −16384. The pulses do not overlap, so at most one term of the sum is
        // non-zero.
        EXPECT_EQ(sample(horn, index), static_cast<qint16>(std::trunc(x * 32767))) << index;
        EXPECT_NE(sample(horn, index), 0) << index;
    }
    // A pulse that starts at 0.2 s and lasts 0.15 s ends at 0.35 s, so these two times fall just
    // outside it on either side.
    EXPECT_EQ(FlightSoundWaveform::carHornPulse(0.1, 0.2, 0.15), 0.0);
    EXPECT_EQ(FlightSoundWaveform::carHornPulse(0.36, 0.2, 0.15), 0.0);
}

TEST(FlightSoundWaveformTest, EngineFadesInAndPansFromLeftToRight)
{
    const QByteArray engine = FlightSoundWaveform::makeEngineSoundData(6.35);
    // The first frame is silent (fade-in from 0).
    EXPECT_EQ(sample(engine, 0), 0);
    EXPECT_EQ(sample(engine, 1), 0);
    // Loudness is compared through sums of absolute values over 0.1 s, taken at 1 s and at 5 s,
    // because single samples swing through zero and say little about the balance.
    double leftEarly = 0, rightEarly = 0, leftLate = 0, rightLate = 0;
    for (int frame = 44100; frame < 44100 + 4410; ++frame) {
        leftEarly += std::abs(sample(engine, frame * 2));
        rightEarly += std::abs(sample(engine, frame * 2 + 1));
    }
    for (int frame = 220500; frame < 220500 + 4410; ++frame) {
        leftLate += std::abs(sample(engine, frame * 2));
        rightLate += std::abs(sample(engine, frame * 2 + 1));
    }
    EXPECT_GT(leftEarly, rightEarly * 1.2);
    EXPECT_GT(rightLate, leftLate * 1.2);
    // At 1 s the pan is 0.7 × 1 / 6.35 − 0.35: the two channels keep exactly that ratio.
    const double pan = 0.7 * (1.0 / 6.35) - 0.35;
    // The pan is about −0.240 at 1 s, which gives √(0.760 / 1.240) ≈ 0.783. It moves on to about
    // −0.229 by the end of the window, where the ratio is 0.792, and the tolerance of 0.01 leaves
    // room for that drift.
    EXPECT_NEAR(rightEarly / leftEarly, std::sqrt((1 + pan) / (1 - pan)), 0.01);
}

TEST(FlightSoundWaveformTest, PlaybackReadsTheImagesAndRefusesBrokenOnes)
{
    const auto horn = QtSoundOutput::readWaveFormat(FlightSoundWaveform::makeHornSoundData());
    ASSERT_TRUE(horn);
    EXPECT_EQ(horn->sampleRate, 44100);
    EXPECT_EQ(horn->channels, 1);
    EXPECT_EQ(horn->dataOffset, 44);
    EXPECT_EQ(horn->dataSize, 47628);

    const QByteArray engine = FlightSoundWaveform::makeEngineSoundData(2);
    EXPECT_FALSE(QtSoundOutput::readWaveFormat(QByteArray()));
    EXPECT_FALSE(QtSoundOutput::readWaveFormat(engine.left(30)));
    EXPECT_FALSE(QtSoundOutput::readWaveFormat(QByteArray("RIFF\xff\xff\xff\xffWAVE", 12)));
    QByteArray eightBit = engine;
    // Byte 34 is the low byte of the bits-per-sample field. The write detaches the copy, so the
    // engine image used below keeps its 16 bits.
    eightBit[34] = 8;
    EXPECT_FALSE(QtSoundOutput::readWaveFormat(eightBit));
    // A data chunk that claims more than is there is cut to whole frames of what is there.
    const auto cut = QtSoundOutput::readWaveFormat(engine.left(44 + 4001));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->dataSize, 4000);
}

// The application's output plays through its sound module, which it loads on the first
// playback: the module is found and makes playbacks of what it can read, and of nothing else.
TEST(FlightSoundWaveformTest, TheApplicationsOutputPlaysThroughItsModule)
{
    const std::unique_ptr<SoundOutput> output = SoundOutput::createForApplication();
    const std::unique_ptr<SoundPlayback> horn =
        output->createPlayback(FlightSoundWaveform::makeHornSoundData());
    ASSERT_TRUE(horn);
    EXPECT_FALSE(horn->isPlaying());
    EXPECT_DOUBLE_EQ(horn->volume(), 1.0);
    EXPECT_FALSE(output->createPlayback(QByteArray("RIFF\xff\xff\xff\xffWAVE", 12)));
}

// The player owns the fake output, so the raw pointer is valid only while the player lives. The
// clock is declared before the player, which holds on to it, and is therefore destroyed after it.
class FlightSoundPlayerTest : public ::testing::Test {
protected:
    FlightSoundPlayerTest()
    {
        auto fake = std::make_unique<FakeSoundOutput>();
        output = fake.get();
        player = std::make_unique<FlightSoundPlayer>(std::move(fake), clock);
    }

    test::MemoryLogSink log;
    test::FakeClock clock;
    FakeSoundOutput* output = nullptr;
    std::unique_ptr<FlightSoundPlayer> player;
    std::optional<PrivacyLogger> logger = PrivacyLogger();
};

TEST_F(FlightSoundPlayerTest, HornDucksTheEngineAndRestoresItAfterwards)
{
    player->playEngine(6.35, logger);
    ASSERT_EQ(output->records.size(), 1);
    const auto engine = output->records.at(0);
    EXPECT_EQ(engine->image.size(), 1120184);
    EXPECT_TRUE(engine->started);

    clock.advance(2000ms);
    player->playHorn(logger);
    ASSERT_EQ(output->records.size(), 2);
    EXPECT_EQ(output->records.at(1)->image.size(), 47672);
    ASSERT_EQ(engine->fades.size(), 1);
    EXPECT_DOUBLE_EQ(engine->fades.at(0).target, 0.22);
    EXPECT_EQ(engine->fades.at(0).duration, 50ms);

    // The engine comes back 580 ms after the horn began, 40 ms after the horn's 540 ms of sound
    // end. Stopping 1 ms short shows that it does not come back early.
    clock.advance(579ms);
    EXPECT_EQ(engine->fades.size(), 1);
    clock.advance(1ms);
    ASSERT_EQ(engine->fades.size(), 2);
    EXPECT_DOUBLE_EQ(engine->fades.at(1).target, 1.0);
    EXPECT_EQ(engine->fades.at(1).duration, 160ms);

    // The horn is released 1.4 s after it began, the engine 7.05 s after it began.
    EXPECT_EQ(player->activePlayers().size(), 2u);
    // 580 + 820 = 1400 ms since the horn began, which is 3400 ms since the engine began.
    clock.advance(820ms);
    EXPECT_EQ(player->activePlayers().size(), 1u);
    clock.advance(7050ms - 3400ms - 1ms);
    EXPECT_EQ(player->activePlayers().size(), 1u);
    clock.advance(1ms);
    EXPECT_TRUE(player->activePlayers().empty());
    EXPECT_EQ(log.lines(), (QStringList{"event=flight_sound_started metadata_keys=",
                                        "event=flight_horn_started metadata_keys="}));
    EXPECT_EQ(output->beeps, 0);
}

TEST_F(FlightSoundPlayerTest, HornAloneLowersNothingAndSchedulesNoRestore)
{
    player->playHorn(logger);
    EXPECT_EQ(output->records.at(0)->fades.size(), 0);
    EXPECT_EQ(clock.pendingCount(), 1); // only the release of the horn
}

TEST_F(FlightSoundPlayerTest, FailuresAreLoggedAndRingTheBell)
{
    output->startFails = true;
    player->playEngine(6.35, logger);
    EXPECT_TRUE(player->activePlayers().empty());
    EXPECT_EQ(output->beeps, 1);

    output->createFails = true;
    // The start failure is still switched on, but creation comes first, so this call logs a
    // prepare failure. It passes no logger, and the line is expected in the log all the same.
    player->playHorn(std::nullopt);
    EXPECT_EQ(output->beeps, 2);
    EXPECT_EQ(log.lines(), (QStringList{"event=flight_sound_play_failed metadata_keys=",
                                        "event=flight_sound_prepare_failed metadata_keys="}));
    // Failed sounds leave no release or restore behind on the clock.
    EXPECT_EQ(clock.pendingCount(), 0);
}

} // namespace
} // namespace vellomark
