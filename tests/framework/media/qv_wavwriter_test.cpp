// The WAV writer: what it writes reads back as 16-bit PCM with its rate and channels, in one
// write or in blocks; loud samples are clipped; what it refuses and how failures are reported.
#include "framework/media/qv_wavwriter.h"

#include "framework/media/qv_soundfile.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace {

// A sine over the sample index, so the two channels of a stereo frame differ slightly. The peak of
// 0.8 stays below full scale, which keeps clipping out of the round trip.
std::vector<float> Ramp(size_t count)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)) * 0.8);
    return samples;
}

// Asks the sound library directly, without QV_SoundFile, so the format check does not depend on
// the project's own reader. A file that will not open gives 0, which matches no expected format.
int FormatOf(const std::string& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return 0;
    sf_close(file);
    return info.format;
}

} // namespace

TEST(QV_WavWriterTest, WhatItWritesReadsBackAsSixteenBitPcmWithItsRateAndChannels)
{
    test::TempFolder folder;
    // The second case writes blocks of 1000, 1000, 1000 and 1 frames, the third one frame at a
    // time.
    const struct {
        int32_t channels;
        int32_t rate;
        size_t frames;
        size_t block;
    } cases[] = { { 1, 22050, 5000, 5000 }, { 2, 44100, 3001, 1000 }, { 1, 44100, 10, 1 } };
    for (const auto& c : cases) {
        // Each case reuses this path, so Open must replace the earlier file for the frame count to
        // match.
        const std::string path = folder.Join("out.wav");
        const std::vector<float> samples = Ramp(c.frames * static_cast<size_t>(c.channels));
        QV_WavWriter writer;
        ASSERT_TRUE(writer.Open(path.c_str(), c.channels, c.rate));
        for (size_t done = 0; done < c.frames; done += c.block) {
            const size_t frames = std::min(c.block, c.frames - done);
            // Write counts frames while the pointer moves in floats, hence the multiplication by
            // the channel count.
            EXPECT_TRUE(writer.Write(samples.data() + done * static_cast<size_t>(c.channels),
                                     static_cast<int64_t>(frames)));
        }
        EXPECT_TRUE(writer.Close());
        EXPECT_FALSE(writer.IsOpen());

        EXPECT_EQ(FormatOf(path), SF_FORMAT_WAV | SF_FORMAT_PCM_16) << c.channels << " " << c.rate;
        QV_SoundFile sound;
        QV_SoundFile::Open(path.c_str(), &sound, false);
        ASSERT_NE(sound.fSamples, nullptr);
        EXPECT_EQ(sound.fChannels, c.channels);
        EXPECT_EQ(sound.fSampleRate, c.rate);
        ASSERT_EQ(sound.fFrames, static_cast<int64_t>(c.frames));
        // The tolerance is about two 16-bit steps of 1/32768, enough for rounding and scaling.
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_NEAR(sound.fSamples[i], samples[i], 1.0 / 16000) << i;
    }
}

TEST(QV_WavWriterTest, AWholeSoundIsWrittenWithItsOwnShapeAndLoudSamplesAreClipped)
{
    test::TempFolder folder;
    QV_SoundFile sound;
    test::FillSound(sound, 8000, 2, { 0.5f, -0.5f, 1.5f, -3.0f, 0.0f, 0.25f });
    const std::string path = folder.Join("sound.wav");
    ASSERT_TRUE(QV_WavWriter::WriteSound(path.c_str(), sound));
    QV_SoundFile back;
    QV_SoundFile::Open(path.c_str(), &back, false);
    ASSERT_EQ(back.fTotalSamples, 6);
    EXPECT_EQ(back.fSampleRate, 8000);
    EXPECT_EQ(back.fChannels, 2);
    // The second frame was 1.5 and -3.0; each is held at full scale with its sign kept, not
    // wrapped round.
    EXPECT_NEAR(back.fSamples[2], 1.0f, 0.001f);
    EXPECT_NEAR(back.fSamples[3], -1.0f, 0.001f);

    // An empty sound makes a valid file without frames.
    QV_SoundFile empty;
    // Even without frames the channel count and rate must be set, since the writer refuses zero
    // for either.
    empty.fChannels = 1;
    empty.fSampleRate = 44100;
    const std::string emptyPath = folder.Join("empty.wav");
    EXPECT_TRUE(QV_WavWriter::WriteSound(emptyPath.c_str(), empty));
    EXPECT_EQ(FormatOf(emptyPath), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

TEST(QV_WavWriterTest, BadRequestsAreRefusedAndAFailedWriteIsReportedAtTheClose)
{
    test::TempFolder folder;
    const std::string good = folder.Join("good.wav");
    // Each row spoils one argument: null path, empty path, no channels, no rate, a folder that
    // does not exist.
    const struct {
        const char* path;
        int32_t channels;
        int32_t rate;
    } opens[] = {
        { nullptr, 1, 44100 },
        { "", 1, 44100 },
        { good.c_str(), 0, 44100 },
        { good.c_str(), 1, 0 },
        { "/nonexistent-folder/take.wav", 1, 44100 },
    };
    for (const auto& o : opens) {
        QV_WavWriter writer;
        EXPECT_FALSE(writer.Open(o.path, o.channels, o.rate)) << (o.path ? o.path : "null");
        EXPECT_FALSE(writer.IsOpen());
        const float sample = 0.0f;
        // After a refused Open both Write and Close answer false, so a caller that checks only
        // Close still learns of the failure.
        EXPECT_FALSE(writer.Write(&sample, 1));
        EXPECT_FALSE(writer.Close());
    }
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, { 0.1f });
    EXPECT_FALSE(QV_WavWriter::WriteSound("/nonexistent-folder/take.wav", sound));

    // More than a WAV file can hold is refused before anything is read, and spoils the file.
    QV_WavWriter writer;
    ASSERT_TRUE(writer.Open(good.c_str(), 1, 44100));
    const float samples[2] = { 0.1f, 0.2f };
    EXPECT_TRUE(writer.Write(samples, 2));
    // The array holds just two floats, so the size check has to come before any sample is touched.
    // With two samples already written, this count goes over the limit.
    EXPECT_FALSE(writer.Write(samples, QV_WavWriter::kMostSamples));
    EXPECT_FALSE(writer.Write(nullptr, 1));
    // A failure sticks: Close reports it although the first write succeeded.
    EXPECT_FALSE(writer.Close());
}
