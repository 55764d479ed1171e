/*
 * Checks that a sound track can be added to a finished movie file without harming its picture,
 * title or time base. A small black movie is written first, AddSoundTrack then changes the file at
 * the same path, and the result is read back through the sound decoder, the movie reader or
 * libavformat. Refused formats must leave the file byte for byte as it was.
 */
#include "platform/media/platform_soundtrack.h"

#include "platform/media/platform_moviereader.h"
#include "platform/media/platform_moviewriter.h"
#include "platform/media/platform_sounddecoder.h"
#include "tests/support/test_files.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <vector>

namespace {

// Open reports success as 0, while AddFrame and Finish return true for it, so the checks differ in
// sense. The file is complete after Finish, which is why callers assert the result before adding
// sound.
bool WriteBlackMovie(const std::string& path, const char* container, const char* encoder, int frames, int timeScale,
                     int frameDuration)
{
    Platform::MovieWriterSetup setup;
    setup.container = container;
    setup.encoder = encoder;
    setup.width = 8;
    setup.height = 8;
    setup.timeScale = timeScale;
    setup.frameDuration = frameDuration;
    setup.title = "Created in Kavo";
    std::vector<uint8_t> pixels(8 * 8 * 4, 0);
    Platform::MovieWriter writer;
    if (writer.Open(path.c_str(), setup) != 0)
        return false;
    for (int i = 0; i < frames; ++i) {
        // The row stride is 32 bytes: 8 pixels of 4 bytes.
        if (!writer.AddFrame(pixels.data(), 32))
            return false;
    }
    return writer.Finish();
}

// Fills in the dependent fields from channels and rate: stereo at 22050 gives a blockAlign of 4
// and 88200 bytes per second. The track borrows the vector's storage, so the vector must outlive
// it and must not be resized meanwhile.
Platform::SoundTrack Pcm16(const std::vector<int16_t>& samples, int channels, int rate)
{
    Platform::SoundTrack track;
    track.formatTag = 1;
    track.channels = channels;
    track.sampleRate = rate;
    track.blockAlign = 2 * channels;
    track.bytesPerSecond = rate * track.blockAlign;
    track.bitsPerSample = 16;
    track.data = reinterpret_cast<const uint8_t*>(samples.data());
    track.bytes = samples.size() * 2;
    return track;
}

} // namespace

TEST(PlatformSoundTrackTest, ASixteenBitStereoTrackOf1000BytesComesBackWhole)
{
    test::TempFolder folder;
    std::string path = folder.Join("movie.avi");
    ASSERT_TRUE(WriteBlackMovie(path, "avi", "mjpeg", 12, 24, 1));
    // 500 samples of 2 bytes are the 1000 bytes of the test's name, or 250 stereo frames.
    std::vector<int16_t> samples(500);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 37 - 9000);
    ASSERT_TRUE(Platform::AddSoundTrack(path.c_str(), Pcm16(samples, 2, 22050)));

    Platform::DecodedSound sound;
    ASSERT_TRUE(Platform::DecodeSoundFile(path.c_str(), 100000, sound));
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.sampleRate, 22050);
    ASSERT_EQ(sound.frames, 250);
    EXPECT_EQ(std::vector<int16_t>(sound.samples, sound.samples + 500), samples);
    Platform::FreeDecodedSound(sound);

    Platform::MovieReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    EXPECT_EQ(reader.FrameCount(), 12);
    // Frames count from 0, so 11 is the last of the 12.
    EXPECT_TRUE(reader.ReadFrame(11));
}

TEST(PlatformSoundTrackTest, AQuickTimeMovieKeepsItsNameAndTimeBase)
{
    test::TempFolder folder;
    std::string path = folder.Join("movie.mov");
    // 25 units of a 600 time scale last 1/24 second.
    ASSERT_TRUE(WriteBlackMovie(path, "mov", "qtrle", 5, 600, 25));
    std::vector<int16_t> samples(8000, 1234);
    ASSERT_TRUE(Platform::AddSoundTrack(path.c_str(), Pcm16(samples, 1, 8000)));

    AVFormatContext* format = nullptr;
    ASSERT_GE(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    ASSERT_EQ(format->nb_streams, 2u);
    const AVDictionaryEntry* title = av_dict_get(format->metadata, "title", nullptr, 0);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->value, "Created in Kavo");
    AVStream* video = format->streams[0];
    // The 600 must survive the rewrite instead of being replaced by a time scale of the muxer's
    // choosing.
    EXPECT_EQ(video->time_base.den, 600);
    EXPECT_EQ(video->codecpar->codec_id, AV_CODEC_ID_QTRLE);
    EXPECT_EQ(format->streams[1]->codecpar->codec_id, AV_CODEC_ID_PCM_S16LE);
    avformat_close_input(&format);
}

TEST(PlatformSoundTrackTest, AFormatTheContainerCannotCarryLeavesTheMovieAsItWas)
{
    test::TempFolder folder;
    std::string path = folder.Join("movie.avi");
    ASSERT_TRUE(WriteBlackMovie(path, "avi", "mjpeg", 3, 24, 1));
    std::string before = test::ReadFile(path);
    std::vector<int16_t> samples(100, 0);
    Platform::SoundTrack track = Pcm16(samples, 1, 8000);
    track.formatTag = 0x7A7A;
    EXPECT_FALSE(Platform::AddSoundTrack(path.c_str(), track));
    // Starts again from a valid track, so that the odd bit depth is the sole reason for the second
    // refusal.
    track = Pcm16(samples, 1, 8000);
    track.bitsPerSample = 12;
    EXPECT_FALSE(Platform::AddSoundTrack(path.c_str(), track));
    EXPECT_EQ(test::ReadFile(path), before);
    EXPECT_EQ(folder.Entries().size(), 1u) << "no temporary file is left";
    EXPECT_FALSE(Platform::AddSoundTrack(folder.Join("missing.avi").c_str(), Pcm16(samples, 1, 8000)));
}
