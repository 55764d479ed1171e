/*
 * Checks that decoding a sound file gives back the exact 16-bit samples put into it, cuts at a
 * frame limit and refuses files without sound. The tests write a PCM movie to a temporary folder,
 * decode it into a DecodedSound, compare, and free the result.
 */
#include "platform/media/platform_sounddecoder.h"

#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Interleaves the channels, so frame 1 of a stereo run is 7, -993. Past frame 4681 the first
// channel exceeds 32767 and the cast wraps it, which the whole-track comparison tolerates because
// both sides hold the same wrapped values.
std::vector<int16_t> Stairs(int frames, int channels)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<int16_t>(i * 7 - c * 1000));
    }
    return samples;
}

} // namespace

TEST(PlatformSoundDecoderTest, DecodesTheSoundTrackOfAMovieSampleForSample)
{
    test::TempFolder folder;
    std::string path = folder.Join("sound.mov");
    std::vector<int16_t> samples = Stairs(5000, 2);
    ASSERT_TRUE(test::WritePcmMovie(path, 11025, 2, samples));

    Platform::DecodedSound sound;
    ASSERT_TRUE(Platform::DecodeSoundFile(path.c_str(), 1000000, sound));
    EXPECT_EQ(sound.sampleRate, 11025);
    EXPECT_EQ(sound.channels, 2);
    ASSERT_EQ(sound.frames, 5000);
    // 5000 frames of 2 channels make 10000 samples.
    EXPECT_EQ(std::vector<int16_t>(sound.samples, sound.samples + 10000), samples);
    Platform::FreeDecodedSound(sound);
    EXPECT_EQ(sound.samples, nullptr);
}

TEST(PlatformSoundDecoderTest, StopsAtTheFrameLimit)
{
    test::TempFolder folder;
    std::string path = folder.Join("sound.mov");
    ASSERT_TRUE(test::WritePcmMovie(path, 8000, 1, Stairs(5000, 1)));

    Platform::DecodedSound sound;
    ASSERT_TRUE(Platform::DecodeSoundFile(path.c_str(), 1500, sound));
    EXPECT_EQ(sound.frames, 1500);
    // 1499 * 7 is 10493, still below the wrap.
    EXPECT_EQ(sound.samples[1499], 1499 * 7);
    Platform::FreeDecodedSound(sound);
}

TEST(PlatformSoundDecoderTest, FilesWithoutSoundAreRefused)
{
    test::TempFolder folder;
    std::string text = folder.Join("notes.txt");
    test::WriteFile(text, "not a sound at all");
    std::string cut = folder.Join("cut.mov");
    ASSERT_TRUE(test::WritePcmMovie(cut, 8000, 1, Stairs(5000, 1)));
    std::string whole = test::ReadFile(cut);
    // Forty bytes keep the start of a real movie but not its sound.
    test::WriteFile(cut, whole.substr(0, 40));

    for (const std::string& path : { text, cut, folder.Join("missing.wav"), std::string() }) {
        Platform::DecodedSound sound;
        EXPECT_FALSE(Platform::DecodeSoundFile(path.c_str(), 1000, sound)) << path;
        EXPECT_EQ(sound.samples, nullptr);
        EXPECT_EQ(sound.frames, 0);
    }
}
