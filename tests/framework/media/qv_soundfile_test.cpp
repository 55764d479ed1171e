/*
 * These tests write small sound files into a temporary folder, or fill a record by hand, and check
 * what the reader puts into QV_SoundFile and what its time and amplitude queries answer. Open
 * fills a record that the caller owns and clears it when nothing can read the path. The queries
 * then work on the interleaved samples, turning seconds into sample indexes first.
 * QuickTimeAvailable is global state deciding whether the movie library may be tried, so tests
 * that depend on it set it through a scoped guard.
 */
#include "framework/media/qv_soundfile.h"

#include "framework/core/application/qv_framework.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sets the global for one scope and puts the old value back in the destructor. A failed ASSERT
// returns from the test early, and the destructor still runs then, so later tests see the setting
// they expect.
class ScopedMovieLibrary {
public:
    explicit ScopedMovieLibrary(bool available) : fOld(QuickTimeAvailable) { QuickTimeAvailable = available; }
    ~ScopedMovieLibrary() { QuickTimeAvailable = fOld; }

private:
    bool fOld;
};

} // namespace

TEST(QV_SoundFileTest, ReadsAWavFileIntoInterleavedFloats)
{
    test::TempFolder folder;
    std::string path = folder.Join("stereo.wav");
    ASSERT_TRUE(test::WriteSoundFile(path, 22050, 2, { 0.5f, -0.5f, 0.25f, -0.25f, 1.0f, -1.0f }));

    QV_SoundFile sound;
    EXPECT_EQ(QV_SoundFile::Open(path.c_str(), &sound, false), &sound);
    ASSERT_NE(sound.fSamples, nullptr);
    EXPECT_EQ(sound.fSampleRate, 22050);
    EXPECT_EQ(sound.fChannels, 2);
    // Six floats over two channels make 3 frames; fTotalSamples counts the floats, 3 * 2 = 6.
    EXPECT_EQ(sound.fFrames, 3);
    EXPECT_EQ(sound.fFramesRead, 3);
    EXPECT_EQ(sound.fTotalSamples, 6);
    EXPECT_EQ(sound.fSamples[0], 0.5f);
    EXPECT_EQ(sound.fSamples[3], -0.25f);
    EXPECT_FLOAT_EQ(sound.Duration(), 3.0f / 22050);
}

TEST(QV_SoundFileTest, ReverseStartsWithTheFilesLastFrameAndKeepsChannelsTogether)
{
    test::TempFolder folder;
    std::string path = folder.Join("reverse.wav");
    ASSERT_TRUE(test::WriteSoundFile(path, 8000, 2, { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f }));

    QV_SoundFile sound;
    QV_SoundFile::Open(path.c_str(), &sound, true);
    ASSERT_NE(sound.fSamples, nullptr);
    std::vector<float> samples(sound.fSamples, sound.fSamples + sound.fTotalSamples);
    // Frames change places but the pair inside each stays in order. Reversing float by float would
    // give 0.6, 0.5 first and swap left with right.
    EXPECT_EQ(samples, (std::vector<float>{ 0.5f, 0.6f, 0.3f, 0.4f, 0.1f, 0.2f }));
}

TEST(QV_SoundFileTest, AFileNoReaderTakesLeavesNoSamplesAndZeroAnswers)
{
    test::TempFolder folder;
    std::string path = folder.Join("broken.wav");
    test::WriteFile(path, "RIFF\x10\0\0\0WAVEfmt garbage that is not a sound");
    ScopedMovieLibrary movies(true);

    QV_SoundFile sound;
    // The record starts with a sound in it, so a failed Open has to clear the old samples and
    // counts, not just leave the record alone.
    test::FillSound(sound, 44100, 1, { 0.5f });
    QV_SoundFile::Open(path.c_str(), &sound, true);
    EXPECT_EQ(sound.fSamples, nullptr);
    EXPECT_EQ(sound.fFrames, 0);
    EXPECT_EQ(sound.Duration(), 0.0f);
    EXPECT_EQ(sound.TimeToSample(1.0f, false), 0);
    EXPECT_EQ(sound.GetAmplitude(0, 1), 0.0f);
    EXPECT_EQ(sound.GetMaxAmplitude(0, 1), 0.0f);

    QV_SoundFile::Open(folder.Join("missing.wav").c_str(), &sound, false);
    EXPECT_EQ(sound.fSamples, nullptr);
    EXPECT_EQ(QV_SoundFile::Open(path.c_str(), nullptr, false), nullptr);
}

TEST(QV_SoundFileTest, SoundThatOnlyTheMovieLibraryReadsBecomesSixteenBitValuesOver32767)
{
    test::TempFolder folder;
    std::string path = folder.Join("track.mov");
    std::vector<int16_t> pcm;
    // The left channel climbs by 10 a frame up to 29990, which still fits 16 bits; the right stays
    // at -32767.
    for (int i = 0; i < 3000; ++i) {
        pcm.push_back(static_cast<int16_t>(i * 10));
        pcm.push_back(static_cast<int16_t>(-32767));
    }
    ASSERT_TRUE(test::WritePcmMovie(path, 32000, 2, pcm));

    QV_SoundFile sound;
    {
        // With the movie library off the same file gives nothing, which shows that the samples
        // checked below come from that library.
        ScopedMovieLibrary movies(false);
        QV_SoundFile::Open(path.c_str(), &sound, false);
        EXPECT_EQ(sound.fSamples, nullptr);
    }
    ScopedMovieLibrary movies(true);
    QV_SoundFile::Open(path.c_str(), &sound, false);
    ASSERT_NE(sound.fSamples, nullptr);
    EXPECT_EQ(sound.fSampleRate, 32000);
    EXPECT_EQ(sound.fChannels, 2);
    EXPECT_EQ(sound.fFrames, 3000);
    EXPECT_EQ(sound.fTotalSamples, 6000);
    // Frame 1234 begins at index 2468, and its left value is 1234 * 10 = 12340.
    EXPECT_FLOAT_EQ(sound.fSamples[2 * 1234], 12340 / 32767.0f);
    EXPECT_FLOAT_EQ(sound.fSamples[2 * 1234 + 1], -1.0f);
}

TEST(QV_SoundFileTest, TimeToSampleRoundsThenStepsDownToAWholeFrame)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 2, std::vector<float>(2 * 44100 * 2, 0.0f));
    // The index is seconds * 44100 * 2, rounded, then lowered to an even number. Clamping comes
    // last: 5 seconds gives 176399, the last sample, which is not the start of a frame. Without
    // the clamp the answer may be negative or past the end, so such callers must check it
    // themselves.
    struct Case {
        float seconds;
        bool clamp;
        int32_t sample;
    } cases[] = {
        { 1.0f, false, 88200 },
        { 0.00001f, false, 0 },      // 0.882 rounds to 1, then steps down to 0
        { 2.6f / 88200, false, 2 },  // rounds to 3, steps down to the frame's first sample
        { 3.6f / 88200, false, 4 },
        { -1.0f, false, -88200 },
        { -1.0f, true, 0 },
        { 5.0f, false, 441000 },
        { 5.0f, true, 2 * 44100 * 2 - 1 },
        { NAN, false, 0 },
        { NAN, true, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sound.TimeToSample(c.seconds, c.clamp), c.sample) << c.seconds << (c.clamp ? " clamped" : "");
}

TEST(QV_SoundFileTest, AmplitudesOfAlternatingHalvesAreAllOneHalf)
{
    QV_SoundFile sound;
    std::vector<float> samples;
    for (int i = 0; i < 1000; ++i)
        samples.push_back(i % 2 ? -0.5f : 0.5f);
    test::FillSound(sound, 1000, 1, samples);
    // The plain mean of these samples would be 0, so the average has to be taken over absolute
    // values.
    EXPECT_FLOAT_EQ(sound.GetAmplitude(0.1f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(sound.GetRMSAmplitude(0.1f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(sound.GetMaxAmplitude(0.1f, 0.5f), 0.5f);
}

TEST(QV_SoundFileTest, SamplesBeyondFullScaleAreLeftOutOfTheSumsButStillDivide)
{
    QV_SoundFile sound;
    // Four samples in range: 0.5, 2.0 (left out), 0.5, 0.5.
    test::FillSound(sound, 4, 1, { 0.5f, 2.0f, 0.5f, 0.5f, 0.0f });
    // One second at 4 Hz covers samples 0 to 3. The fifth sample only keeps the clamped end at
    // index 4, which is itself excluded.
    EXPECT_FLOAT_EQ(sound.GetAmplitude(0, 1), 1.5f / 4);
    EXPECT_FLOAT_EQ(sound.GetRMSAmplitude(0, 1), std::sqrt(0.75f / 4));
    EXPECT_FLOAT_EQ(sound.GetMaxAmplitude(0, 1), 0.5f);

    // A range whose every sample is left out answers the maximum's starting value.
    test::FillSound(sound, 4, 1, { 3.0f, -3.0f, 3.0f, 0.0f });
    // Half a second covers 3.0 and -3.0, both skipped, so no sample replaces the starting value.
    EXPECT_FLOAT_EQ(sound.GetMaxAmplitude(0, 0.5f), -1000000.0f);
    EXPECT_FLOAT_EQ(sound.GetAmplitude(0, 0.5f), 0.0f);
}

TEST(QV_SoundFileTest, EmptyAndNegativeRangesAnswerZero)
{
    QV_SoundFile sound;
    test::FillSound(sound, 100, 1, std::vector<float>(100, 0.75f));
    for (float duration : { 0.0f, -0.5f }) {
        EXPECT_EQ(sound.GetAmplitude(0.2f, duration), 0.0f) << duration;
        EXPECT_EQ(sound.GetRMSAmplitude(0.2f, duration), 0.0f) << duration;
        EXPECT_EQ(sound.GetMaxAmplitude(0.2f, duration), 0.0f) << duration;
    }
    // Past the end both ends clamp to the last sample: an empty range.
    EXPECT_EQ(sound.GetAmplitude(5.0f, 1.0f), 0.0f);
}

TEST(QV_SoundFileTest, ALongFileIsCutTo53MillionFrames)
{
    test::TempFolder folder;
    std::string path = folder.Join("long.flac");
    // Thirty minutes of a constant level: FLAC keeps the file small.
    const int64_t thirtyMinutes = 30LL * 60 * 44100;
    // This is 79,380,000 frames, well over the limit; the 53,000,000 kept last about 1201.8
    // seconds.
    ASSERT_TRUE(test::WriteConstantSoundFile(path, 44100, 1, thirtyMinutes, 0.25f, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));

    QV_SoundFile sound;
    QV_SoundFile::Open(path.c_str(), &sound, false);
    ASSERT_NE(sound.fSamples, nullptr);
    EXPECT_EQ(sound.fFrames, 53000000);
    EXPECT_EQ(sound.fTotalSamples, 53000000);
    EXPECT_NEAR(sound.Duration(), 1201.8f, 0.05f);
    EXPECT_FLOAT_EQ(sound.fSamples[sound.fTotalSamples - 1], 0.25f);
}

TEST(QV_SoundFileTest, DeleteSoundBufferFreesTheRecordAndItsSamples)
{
    // The address sanitizer reports what is left.
    auto* sound = new QV_SoundFile;
    test::FillSound(*sound, 44100, 1, std::vector<float>(1000, 0.25f));
    // The record must come from new, as this call deletes it together with its samples. Null is
    // accepted.
    DeleteSoundBuffer(sound);
    DeleteSoundBuffer(nullptr);
}
