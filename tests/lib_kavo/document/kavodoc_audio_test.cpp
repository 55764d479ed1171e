// The soundtrack mix-down: its length and format, levels and panning, which layers are heard, and
// where in each sound every frame plays.
#include "lib_kavo/document/kavodoc.h"

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/media/qv_soundfile.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Mixes small made-up documents to a WAV file with KavoDoc::MixAudio and reads the file back to
// check single samples. SoundLayer puts constant levels or a ramp into a document, and ReadMix
// loads the result as floats, so the expected values can be worked out by hand. The sounds and the
// mix share the rate of 44100, which makes a sample index a time as well: 22050 is half a second
// in. Mixes within one test go to the same path, so each must be read before the next is written.
constexpr int kRate = 44100;

struct Mixed {
    // libsndfile expects a zero format field when it opens a file for reading, which the braces
    // provide.
    SF_INFO info{};
    std::vector<float> samples;
    // Samples are interleaved, so output frame 22050 has its left value at index 44100 and its
    // right value at 44101. Both accessors assume two channels and do not check the index.
    float Left(int64_t frame) const { return samples[static_cast<size_t>(2 * frame)]; }
    float Right(int64_t frame) const { return samples[static_cast<size_t>(2 * frame + 1)]; }
};

Mixed ReadMix(const std::string& path)
{
    Mixed mixed;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &mixed.info);
    EXPECT_NE(file, nullptr) << path;
    // EXPECT_NE records the failure but does not leave the function, so this return keeps the null
    // handle away from the read calls.
    if (!file)
        return mixed;
    mixed.samples.resize(static_cast<size_t>(mixed.info.frames * mixed.info.channels));
    // The float read scales 16-bit samples to the range -1 to 1, which lets the tests compare
    // levels.
    sf_readf_float(file, mixed.samples.data(), mixed.info.frames);
    sf_close(file);
    return mixed;
}

// A camera-immune sound layer at x, holding the samples at 44.1 kHz.
AudioLayer* SoundLayer(KavoDoc& doc, int channels, const std::vector<float>& samples, float x = 0)
{
    auto* layer = new AudioLayer;
    // With the camera kept out of the placement, the x given here is the stereo position that the
    // panning test reads back.
    layer->SetImmuneToCamera(true);
    layer->fTranslation.SetValue(0, QV_Vector3(x, 0, 0));
    layer->fSound = new QV_SoundFile;
    test::FillSound(*layer->fSound, kRate, channels, samples);
    doc.AddLayer(layer);
    return layer;
}

// Repeats one frame of channel values for the given time: 0.1 seconds make 4410 frames. The frame
// must hold at least as many values as there are channels.
std::vector<float> Constant(int channels, double seconds, std::vector<float> frame)
{
    std::vector<float> samples;
    for (int64_t i = 0; i < static_cast<int64_t>(seconds * kRate); ++i)
        samples.insert(samples.end(), frame.begin(), frame.begin() + channels);
    return samples;
}

class MixAudioTest : public ::testing::Test {
protected:
    std::string Path() const { return folder.Join("mix.wav"); }

    test::TempFolder folder{"velmo_mix"};
    KavoDoc doc;
};

} // namespace

TEST_F(MixAudioTest, TheRangeSetsTheLengthOfA44kStereo16BitWav)
{
    SoundLayer(doc, 1, Constant(1, 0.1, {0.5f}));
    struct Case {
        float fps;
        int32_t start, end;
        int64_t frames;
    };
    // Both ends of the range count. Frames 1 to 24 last one second at 24 fps, a single frame at 30
    // fps takes 44100 / 30 = 1470 samples, and 5 to 52 is 48 frames or two seconds. The sound
    // lasts 0.1 seconds in each case, so the length comes from the range.
    for (const Case& c : {Case{24, 1, 24, 44100}, Case{30, 1, 1, 1470}, Case{24, 5, 52, 88200}}) {
        doc.SetFps(c.fps);
        ASSERT_TRUE(doc.MixAudio(c.start, c.end, Path().c_str()));
        const Mixed mixed = ReadMix(Path());
        EXPECT_EQ(mixed.info.frames, c.frames) << c.fps << " fps, " << c.start << " to " << c.end;
        EXPECT_EQ(mixed.info.channels, 2);
        EXPECT_EQ(mixed.info.samplerate, 44100);
        EXPECT_EQ(mixed.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    }
}

TEST_F(MixAudioTest, NothingToMixWritesNoFile)
{
    EXPECT_FALSE(doc.MixAudio(1, 24, Path().c_str())) << "no sound layer";
    EXPECT_FALSE(std::filesystem::exists(Path()));
    // With a sound in place, the refusals below come from the range and the folder, not from a
    // lack of layers.
    SoundLayer(doc, 1, Constant(1, 0.1, {0.5f}));
    EXPECT_FALSE(doc.MixAudio(5, 4, Path().c_str())) << "an empty range";
    EXPECT_FALSE(std::filesystem::exists(Path()));
    EXPECT_FALSE(doc.MixAudio(1, 24, folder.Join("no/such/folder/mix.wav").c_str()));
}

TEST_F(MixAudioTest, ALoudSumIsClippedNotWrappedAround)
{
    SoundLayer(doc, 1, Constant(1, 2, {0.8f}));
    SoundLayer(doc, 1, Constant(1, 2, {0.8f}));
    ASSERT_TRUE(doc.MixAudio(1, 24, Path().c_str()));
    const Mixed mixed = ReadMix(Path());
    // Wrapped to 16 bits, 1.6 would come out near -0.4. The highest 16-bit value, 32767, reads
    // back as 0.99997, within the tolerance.
    EXPECT_NEAR(mixed.Left(22050), 1.0f, 1e-3f) << "1.6 in all";
    EXPECT_NEAR(mixed.Right(22050), 1.0f, 1e-3f);
}

TEST_F(MixAudioTest, SoundsArePannedByTheirLayersPlaceAfterTheFullTransform)
{
    struct Case {
        const char* what;
        int channels;
        std::vector<float> frame;
        float x;
        bool spatial;
        float left, right;
    };
    // The expected levels fit a gain of 1 - |x| / 2, never below 0, on the side away from the
    // sound, with the near side left at full level. At x = 1 the left gets 0.5 * 0.5 = 0.25; at x
    // = 2.5 the formula falls below 0 and the left is silent.
    const Case cases[] = {
        {"a mono sound in the middle", 1, {0.5f}, 0, true, 0.5f, 0.5f},
        {"a stereo sound keeps its sides", 2, {0.2f, 0.4f}, 0, true, 0.2f, 0.4f},
        {"at x = 1 the left is at half gain", 1, {0.5f}, 1, true, 0.25f, 0.5f},
        {"at x = 2.5 the left is silent", 1, {0.5f}, 2.5f, true, 0.0f, 0.5f},
        {"at x = -1 the right is at half gain", 1, {0.5f}, -1, true, 0.5f, 0.25f},
        {"without spatial positioning nothing is panned", 1, {0.5f}, 1, false, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        // This document hides the fixture's, so that sounds from earlier cases do not add to the
        // mix.
        KavoDoc doc;
        AudioLayer* layer = SoundLayer(doc, c.channels, Constant(c.channels, 2, c.frame), c.x);
        layer->SetSpatialPositioning(c.spatial);
        if (c.spatial) {
            EXPECT_NEAR(layer->GetStereoPosition(12), c.x, 1e-5f) << c.what;
        }
        ASSERT_TRUE(doc.MixAudio(1, 24, Path().c_str()));
        const Mixed mixed = ReadMix(Path());
        EXPECT_NEAR(mixed.Left(22050), c.left, 1e-3f) << c.what;
        EXPECT_NEAR(mixed.Right(22050), c.right, 1e-3f) << c.what;
    }
}

TEST_F(MixAudioTest, AtMost64LayersAreHeardAndSilentOrHiddenOnesTakeNoPlace)
{
    struct Case {
        const char* what;
        int silent, hidden, heard;
        float expected;
    };
    const Case cases[] = {
        {"65 sounds: the 65th is not heard", 0, 0, 65, 0.64f},
        {"64 silent layers leave room for a sound", 64, 0, 1, 0.01f},
        {"hidden layers are left out", 0, 3, 2, 0.02f},
    };
    for (const Case& c : cases) {
        KavoDoc doc;
        // Each layer adds 0.01, so the level counts the layers heard: 64 give 0.64, and one more
        // or less would miss the tolerance by far. At 1.1 seconds the sound outlasts the
        // one-second mix.
        const std::vector<float> samples = Constant(1, 1.1, {0.01f});
        // The silent layers go in first; if they took places, all 64 would be gone before the
        // audible one.
        for (int i = 0; i < c.silent; ++i)
            SoundLayer(doc, 1, samples)->fAudioLevel.SetValue(0, 0.0f);
        for (int i = 0; i < c.hidden; ++i)
            SoundLayer(doc, 1, samples)->SetVisible(false);
        for (int i = 0; i < c.heard; ++i)
            SoundLayer(doc, 1, samples);
        ASSERT_TRUE(doc.MixAudio(1, 24, Path().c_str()));
        const Mixed mixed = ReadMix(Path());
        EXPECT_NEAR(mixed.Left(22050), c.expected, 2e-4f) << c.what;
        EXPECT_NEAR(mixed.Right(22050), c.expected, 2e-4f) << c.what;
    }
}

// A ramp of 0.1 per second tells where in the sound each output sample comes from. The mix reads
// a frame's audio time at the first sample that rounds to that frame, half a frame before the
// frame's own time, so the middle of frame f plays the audio time of f plus half a frame.
TEST_F(MixAudioTest, JumpKeysCyclesAndTimingOffsetsMoveThePlayPosition)
{
    struct Case {
        const char* what;
        int32_t jumpFrame;
        float jumpValue;
        bool cycle;
        int32_t offset;
        int32_t frame;
    };
    const Case cases[] = {
        {"no jump", 0, 0, false, 0, 12},
        {"a jump key at frame 10 to audio frame 100", 10, 100, false, 0, 12},
        {"a cycle back to frame 2", 10, 10, true, 0, 14},
        {"a timing offset of 5", 0, 0, false, 5, 3},
    };
    std::vector<float> ramp(static_cast<size_t>(10 * kRate));
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / (10.0f * kRate);
    for (const Case& c : cases) {
        KavoDoc doc;
        AudioLayer* layer = SoundLayer(doc, 1, ramp);
        // A jumpFrame of 0 in the table means that no key is set.
        if (c.jumpFrame > 0)
            layer->fJumpToFrame.SetValue(c.jumpFrame, c.jumpValue);
        if (c.cycle)
            layer->fJumpToFrame.SetKeyInterp(c.jumpFrame, INTERP_CYCLE, 0, 2);
        layer->SetTimingOffset(c.offset);
        // Read only after the key, cycle and offset are set, because the layer's own conversion
        // supplies the expected time.
        const double audioTime = layer->FrameToAudioTime(c.frame, 1.0f / 24) + 0.5 / 24;
        ASSERT_TRUE(doc.MixAudio(1, 24, Path().c_str()));
        const Mixed mixed = ReadMix(Path());
        // At 24 fps a frame is 1837.5 samples long, so frame 12 is at sample 22050 and frame 3, at
        // 5512.5, rounds to 5513.
        const int64_t middle = static_cast<int64_t>(std::lround(c.frame / 24.0 * kRate));
        // On the ramp 2e-4 stands for 2 ms, while half a frame is about 21 ms, so a play position
        // half a frame off fails.
        EXPECT_NEAR(mixed.Left(middle), audioTime / 10.0, 2e-4) << c.what;
        EXPECT_NEAR(mixed.Right(middle), audioTime / 10.0, 2e-4) << c.what;
    }
}
