// The audio layer: its defaults and silence, the sound file, the playback questions (audio
// time, volume, stereo position, length, loudness), the channel table and gathering its file.
#include "lib_kavo/layers/audio/audiolayer.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/media/qv_soundfile.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "tests/support/pipe_watchdog.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Asks an audio layer what playback needs to know: the time in the sound, the level, the stereo
// position, the length and the loudness for a frame. Sound files are generated at 8000 Hz with
// known samples, so lengths and amplitudes can be worked out by hand; time and level tests need no
// file. The timing offset is added to the document frame to give the layer frame, and layer frame
// 1 is the start of the sound, which explains many expected numbers. SetAudioFile replaces the
// sound and drops the loudness measured for the old one. Groups and switches own the layers added
// to them, so those tests delete the parent alone.
constexpr float kSecondsPerFrame = 1.0f / 24.0f;

// A mono file of the given length at 8000 Hz, every sample the value.
std::string ConstantSound(const test::TempFolder& folder, const char* name, double seconds, float value = 0.25f)
{
    const std::string path = folder.Join(name);
    // Half a second gives 4000 samples. The file grows with the length, which the refresh test
    // relies on.
    const int64_t frames = static_cast<int64_t>(seconds * 8000.0);
    // Stored as floating point, so the value comes back without the rounding of an integer format.
    EXPECT_TRUE(test::WriteConstantSoundFile(path, 8000, 1, frames, value, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    return path;
}

class AudioLayerSoundTest : public ::testing::Test {
protected:
    test::TempFolder fFolder{"velmo_audio"};
};

} // namespace

TEST(AudioLayerTest, ANewLayerPlaysAtFullLevelFromTheStartAndSilenceNeedsASingleZeroKey)
{
    AudioLayer layer;
    EXPECT_EQ(layer.LayerType(), LT_AUDIO);
    EXPECT_EQ(layer.fAudioLevel.CountKeys(), 1);
    EXPECT_EQ(layer.fAudioLevel.GetKeyWhen(0), 0);
    EXPECT_FLOAT_EQ(layer.fAudioLevel.GetValue(0), 1.0f);
    EXPECT_EQ(layer.fJumpToFrame.CountKeys(), 1);
    EXPECT_EQ(layer.fJumpToFrame.GetKeyWhen(0), 0);
    EXPECT_FLOAT_EQ(layer.fJumpToFrame.GetValue(0), 0.0f);
    EXPECT_TRUE(layer.SpatialPositioning());
    EXPECT_FALSE(ImageLayer().SpatialPositioning()) << "pictures are not panned";
    EXPECT_TRUE(layer.AudioFile().IsEmpty());
    EXPECT_TRUE(layer.AudioText().IsEmpty());
    EXPECT_EQ(layer.CountRenderItems(), 1);
    AudioLayer& asAudio = layer;
    EXPECT_EQ(asAudio.PlaybackRate(), 1.0f);
    EXPECT_FALSE(layer.IsSilent());

    layer.fAudioLevel.SetValue(0, 0.0f);
    EXPECT_TRUE(layer.IsSilent());
    layer.fAudioLevel.SetValue(0, 0.0000005f);
    EXPECT_TRUE(layer.IsSilent()) << "below a millionth counts as nothing";
    layer.fAudioLevel.SetValue(30, 0.0f);
    EXPECT_FALSE(layer.IsSilent()) << "two keys are never silent, whatever their values";
    layer.fAudioLevel.DeleteKey(30);
    // With one key left again, its value alone decides.
    layer.fAudioLevel.SetValue(0, 0.5f);
    EXPECT_FALSE(layer.IsSilent());
}

TEST(AudioLayerTest, TheAudioTextLosesEveryDoubleQuote)
{
    AudioLayer layer;
    // The odd number of quotes shows that they are dropped one by one, not in pairs. In the
    // layer's block the text stands between double quotes, where one inside it would end it early.
    layer.SetAudioText("say \"hello\" twice\"");
    EXPECT_EQ(layer.AudioText(), "say hello twice");
    layer.SetAudioText(nullptr);
    EXPECT_TRUE(layer.AudioText().IsEmpty());
}

TEST_F(AudioLayerSoundTest, ASoundFileLoadsWithItsSizeAndAFileWithoutSoundKeepsOnlyItsPath)
{
    AudioLayer layer;
    // An empty or null path gives -6, a path without usable sound gives -5 further down, and 0
    // means samples were loaded.
    EXPECT_EQ(layer.SetAudioFile("", false), -6);
    EXPECT_EQ(layer.SetAudioFile(nullptr, false), -6);

    const std::string path = ConstantSound(fFolder, "tone.wav", 0.5);
    ASSERT_EQ(layer.SetAudioFile(path.c_str(), false), 0);
    ASSERT_NE(layer.LoadedSound(), nullptr);
    EXPECT_EQ(layer.LoadedSound()->fFrames, 4000);
    EXPECT_EQ(layer.RecordedFileSize(), static_cast<int32_t>(std::filesystem::file_size(path)));
    EXPECT_STREQ(layer.AudioFile().Buffer(), path.c_str());

    // Each of these yields no samples: the path stays, the layer answers as one without sound.
    test::WriteFile(fFolder.Join("broken.wav"), "RIFF\x10\0\0\0WAVEfmt not a sound at all");
    std::filesystem::create_directories(fFolder.Join("folder.wav"));
    const std::vector<std::string> silentPaths = {fFolder.Join("missing.wav"), fFolder.Join("broken.wav"),
                                                  fFolder.Join("folder.wav")};
    for (const std::string& silent : silentPaths) {
        // The good file is loaded again before each bad one, so there is a sound and a cached
        // loudness to lose every time.
        ASSERT_EQ(layer.SetAudioFile(path.c_str(), false), 0);
        EXPECT_NEAR(layer.MaxAmplitude(), 0.25f, 1e-5f) << "measured, and cached, before the next file";
        EXPECT_EQ(layer.SetAudioFile(silent.c_str(), false), -5) << silent;
        EXPECT_STREQ(layer.AudioFile().Buffer(), silent.c_str());
        EXPECT_EQ(layer.LoadedSound(), nullptr);
        EXPECT_EQ(layer.fSound, nullptr) << "the old sound is gone too";
        EXPECT_EQ(layer.LayerDuration(), -1);
        // Without a sound the loudest frame counts as 1. A cache that outlived its file would
        // still say 0.25 here.
        EXPECT_EQ(layer.MaxAmplitude(), 1.0f);
        EXPECT_EQ(layer.GetAmplitude(0.0f, 1.0f), 0.0f);
        const bool regular = std::filesystem::is_regular_file(silent);
        // The broken file is a regular one, so its size is recorded although it gave no sound; the
        // missing path and the folder record 0.
        EXPECT_EQ(layer.RecordedFileSize(), regular ? static_cast<int32_t>(std::filesystem::file_size(silent)) : 0)
            << "only a regular file is examined";
    }

    // The layer's own path handed back in.
    layer.SetAudioFile(path.c_str(), false);
    // The argument points into the very string being replaced, so the path has to be copied before
    // the old one is released or overwritten.
    EXPECT_EQ(layer.SetAudioFile(layer.AudioFile().Buffer(), true), 0);
    EXPECT_STREQ(layer.AudioFile().Buffer(), path.c_str());
}

TEST_F(AudioLayerSoundTest, ANamedPipeOrADeviceAsTheSoundFileIsNeverRead)
{
    const std::string pipe = fFolder.Join("sound.wav");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening a named pipe for reading waits until someone opens it for writing, so a wrong open
    // would hang the test. The watchdog ends such a wait and reports it through Rescued().
    test::PipeWatchdog watchdog({pipe});
    AudioLayer layer;
    EXPECT_EQ(layer.SetAudioFile(pipe.c_str(), false), -5);
    EXPECT_EQ(layer.RecordedFileSize(), 0);
    // This device delivers zero bytes without end, so reading it to the end would not finish.
    EXPECT_EQ(layer.SetAudioFile("/dev/zero", false), -5);
    layer.SetAudioFile(pipe.c_str(), false);
    // Refreshing looks at the file again by its own route, so it needs the same refusal.
    layer.RefreshMedia();
    EXPECT_EQ(layer.LoadedSound(), nullptr);
    EXPECT_FALSE(watchdog.Rescued()) << "nothing waited for a writer on the pipe";
}

TEST_F(AudioLayerSoundTest, RefreshingReloadsOnlyAFileThatGrew)
{
    const std::string path = ConstantSound(fFolder, "take.wav", 1.0);
    AudioLayer layer;
    ASSERT_EQ(layer.SetAudioFile(path.c_str(), false), 0);
    // Kept for comparison: the same pointer after a refresh means the sound was not loaded again.
    const QV_SoundFile* first = layer.LoadedSound();

    layer.RefreshMedia();
    EXPECT_EQ(layer.LoadedSound(), first) << "unchanged";
    // The file now holds 4000 samples, but the layer goes on with the 8000 it has in memory.
    ConstantSound(fFolder, "take.wav", 0.5);
    layer.RefreshMedia();
    EXPECT_EQ(layer.LoadedSound(), first) << "shrunk";
    EXPECT_EQ(layer.LoadedSound()->fFrames, 8000);

    // Longer than both earlier takes. The reload is checked by its length, not by a changed
    // pointer, since a new object may land at the old address.
    ConstantSound(fFolder, "take.wav", 2.0);
    layer.RefreshMedia();
    ASSERT_NE(layer.LoadedSound(), nullptr);
    EXPECT_EQ(layer.LoadedSound()->fFrames, 16000);
    EXPECT_EQ(layer.RecordedFileSize(), static_cast<int32_t>(std::filesystem::file_size(path)));

    std::filesystem::remove(path);
    layer.RefreshMedia();
    EXPECT_NE(layer.LoadedSound(), nullptr) << "a file that went away keeps the sound already loaded";
}

TEST_F(AudioLayerSoundTest, TheLengthCountsDocumentFramesFromFrameOne)
{
    AudioLayer layer;
    EXPECT_EQ(layer.LayerDuration(), -1);
    // Ten seconds at 24 frames per second are 240 frames, and counting from frame 1 makes the end
    // 241.
    ASSERT_EQ(layer.SetAudioFile(ConstantSound(fFolder, "ten.wav", 10.0).c_str(), false), 0);
    EXPECT_EQ(layer.LayerDuration(), 241) << "24 frames per second without a document";

    KavoDoc doc;
    layer.SetDocument(&doc);
    struct Case {
        float fps;
        int32_t duration;
    };
    // The length is seconds times rate plus one: 10 x 12.5 + 1 = 126. A rate of zero, below zero
    // or NaN counts as 24, and a result too large for int32_t stops at INT32_MAX.
    const Case cases[] = {{24.0f, 241}, {30.0f, 301}, {12.5f, 126}, {0.0f, 241}, {-5.0f, 241}, {NAN, 241},
                          {1e30f, INT32_MAX}};
    for (const Case& c : cases) {
        doc.SetFps(c.fps);
        EXPECT_EQ(layer.LayerDuration(), c.duration) << c.fps;
    }
    // The document is declared after the layer and so destroyed before it; the layer must let go
    // of it first.
    layer.SetDocument(nullptr);

    // A sound record without samples lasts one frame.
    delete layer.fSound;
    // The layer's record is deleted by hand before an empty one takes its place. Zero samples give
    // 0 + 1 = 1, unlike the -1 of a layer with no record.
    layer.fSound = new QV_SoundFile;
    EXPECT_EQ(layer.LayerDuration(), 1);
}

TEST_F(AudioLayerSoundTest, TheLoudestFrameIsMeasuredOnceAndTheQueriesPassThrough)
{
    // Two seconds at 8000 Hz: quiet throughout except one frame-long burst.
    std::vector<float> samples(16000, 0.1f);
    // At 24 frames per second a frame is 8000 / 24 = 333 samples, and sample 8000 is where the
    // 25th begins, so the burst fills one measured frame. Its signs alternate: a plain average
    // would cancel to almost nothing, so magnitudes have to be used.
    for (int i = 8000; i < 8000 + 333; ++i)
        samples[i] = (i % 2) ? 0.8f : -0.8f;
    const std::string path = fFolder.Join("burst.wav");
    ASSERT_TRUE(test::WriteSoundFile(path, 8000, 1, samples));
    AudioLayer layer;
    ASSERT_EQ(layer.SetAudioFile(path.c_str(), false), 0);
    EXPECT_NEAR(layer.MaxAmplitude(), 0.8f, 1e-5f);

    // Cached: changing the samples changes nothing until the next file.
    std::fill(layer.fSound->fSamples, layer.fSound->fSamples + layer.fSound->fTotalSamples, 0.5f);
    EXPECT_NEAR(layer.MaxAmplitude(), 0.8f, 1e-5f);
    // These three read the samples as they are now. On a constant 0.5 the mean, the root mean
    // square and the peak agree.
    EXPECT_FLOAT_EQ(layer.GetAmplitude(0.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(layer.GetRMSAmplitude(0.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(layer.GetMaxAmplitude(0.0f, 0.5f), 0.5f);

    // Zero samples throughout, yet the answer stays above zero, which keeps a division by it
    // finite.
    ASSERT_EQ(layer.SetAudioFile(ConstantSound(fFolder, "hush.wav", 1.0, 0.0f).c_str(), false), 0);
    EXPECT_FLOAT_EQ(layer.MaxAmplitude(), 0.0001f) << "never below a ten-thousandth";

    // A document rate far above the sample rate still ends.
    KavoDoc doc;
    // One document frame is now 0.000008 of a sample. Stepping through two seconds at that width
    // would take two billion steps, or not advance at all if the width were rounded down to zero
    // samples.
    doc.SetFps(1e9f);
    layer.SetDocument(&doc);
    // Loaded after the rate is set: loudness is cached per file, so the measurement has to happen
    // under the new rate to test it.
    ASSERT_EQ(layer.SetAudioFile(path.c_str(), false), 0);
    EXPECT_NEAR(layer.MaxAmplitude(), 0.8f, 1e-5f);
    layer.SetDocument(nullptr);
}

namespace {

// An image layer whose movie loops over the given number of document frames.
class LoopingMovieLayer : public AudioLayer {
public:
    explicit LoopingMovieLayer(int32_t frames) : fFrames(frames) {}

protected:
    // FrameToAudioTime takes the loop length from here, so the looping path can be tested without
    // a movie file.
    int32_t LoopingMovieFrames() override { return fFrames; }

private:
    int32_t fFrames;
};

// One row of the time table. The frame is a document frame, before the offset is added, and
// audioFrames is the expected place in the sound, counted in frames and turned into seconds when
// compared. A row with a cycle needs at least one key, because the cycle is put on the last.
struct JumpCase {
    const char* what;
    int32_t timingOffset;
    // Keys of the jump channel after the one at frame 0: frame, value.
    std::vector<std::pair<int32_t, float>> keys;
    // A cycle on the last key: mode 5 with these parameters (framesBack, cycleFrame).
    bool cycle;
    float framesBack;
    float cycleFrame;
    int32_t frame;
    double audioFrames;
};

} // namespace

TEST(AudioLayerTimeTest, FramesMapToAudioTimeThroughJumpKeysCyclesAndTheTimingOffset)
{
    // Before the first jump the place is the layer frame minus 1. After a jump it is the key's
    // value plus the frames since the key: frame 12 with a jump at 10 to 100 gives 102. The zero
    // key at frame 0 is not a jump, or frame 1 would give 1 instead of 0. Cycles are resolved to a
    // layer frame first: frame 12 becomes 8, and the jump at 4 to 40 then gives 40 + 4 = 44.
    const JumpCase cases[] = {
        {"frame 1 plays the start", 0, {}, false, 0, 0, 1, 0},
        {"frame 25 one second in", 0, {}, false, 0, 0, 25, 24},
        {"frame 0 lies before the sound", 0, {}, false, 0, 0, 0, -1},
        {"a jump plays on from its value", 0, {{10, 100}}, false, 0, 0, 12, 102},
        {"the jump frame itself", 0, {{10, 100}}, false, 0, 0, 10, 100},
        {"before the jump", 0, {{10, 100}}, false, 0, 0, 9, 8},
        {"the layer frame is the document frame plus the offset", 5, {{6, 50}}, false, 0, 0, 1, 50},
        {"an offset alone shifts the start", 5, {}, false, 0, 0, 1, 5},
        // Frames after 10 repeat 2 .. 10 (absolute start 2): frame 12 is frame 3 again.
        {"a cycle back to an absolute frame", 0, {{10, 10}}, true, 0, 2, 12, 2},
        // Start 10 - 3 = 7, period 4: frame 12 is frame 8, after the jump at 4 to 40.
        {"a cycle back by a number of frames", 0, {{4, 40}, {10, 100}}, true, 3, -1, 12, 44},
        {"a cycle whose start is not before its key stays on the key", 0, {{10, 100}}, true, 0, 20, 15, 100},
    };
    for (const JumpCase& c : cases) {
        AudioLayer layer;
        layer.SetTimingOffset(c.timingOffset);
        for (const auto& key : c.keys)
            layer.fJumpToFrame.SetValue(key.first, key.second);
        if (c.cycle)
            layer.fJumpToFrame.SetKeyInterp(c.keys.back().first, INTERP_CYCLE, c.framesBack, c.cycleFrame);
        EXPECT_NEAR(layer.FrameToAudioTime(c.frame, kSecondsPerFrame), c.audioFrames * kSecondsPerFrame, 1e-5)
            << c.what;
    }
}

TEST(AudioLayerTimeTest, ALoopingMovieWrapsAndOneShorterThanAFrameDoesNotLoop)
{
    LoopingMovieLayer looping(10);
    looping.fJumpToFrame.SetValue(3, 100.0f);
    // 23 modulo 10 is 3, and the loop counts from frame 0, so nothing is subtracted for frame 1.
    // The jump key at 3 would have given 100 here.
    EXPECT_NEAR(looping.FrameToAudioTime(23, kSecondsPerFrame), 3 * kSecondsPerFrame, 1e-6) << "jumps do not apply";
    // The remainder must not be negative: the % operator gives -1 for this frame, while the loop
    // needs 9.
    EXPECT_NEAR(looping.FrameToAudioTime(-1, kSecondsPerFrame), 9 * kSecondsPerFrame, 1e-6);

    LoopingMovieLayer tooShort(0);
    // A zero length falls back to the ordinary rule, frame 25 minus 1.
    EXPECT_NEAR(tooShort.FrameToAudioTime(25, kSecondsPerFrame), 24 * kSecondsPerFrame, 1e-6)
        << "no division by a zero length";
}

TEST(AudioLayerLevelTest, TheLevelIsZeroWhileTheLayerIsHiddenOrTheKeyNegative)
{
    KavoDoc doc;
    AudioLayer layer;
    layer.SetDocument(&doc);
    layer.fAudioLevel.SetValue(6, 0.5f);
    layer.fAudioLevel.SetValue(20, -0.3f);
    // A step holds 0.5 until the next key at 20. Without it the level would slide towards -0.3,
    // and the checks at frames 7 and 8 would not have a plain 0.5 to compare with.
    layer.fAudioLevel.SetKeyInterp(6, INTERP_STEP, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(layer.GetAudioLevel(6), 0.5f);
    EXPECT_FLOAT_EQ(layer.GetAudioLevel(20), 0.0f) << "a negative key is silence";

    layer.SetTimingOffset(5);
    EXPECT_FLOAT_EQ(layer.GetAudioLevel(1), 0.5f) << "document frame 1 reads the level at frame 6";
    layer.SetTimingOffset(0);

    layer.fVisibility.SetValue(8, false);
    EXPECT_FLOAT_EQ(layer.GetAudioLevel(8), 0.0f);
    // The frame before the key is still visible, so hiding is judged at the asked frame and not at
    // the layer's current one.
    EXPECT_FLOAT_EQ(layer.GetAudioLevel(7), 0.5f);
    layer.fVisibility.DeleteKey(8);

    layer.SetEditOnly(true);
    EXPECT_FLOAT_EQ(layer.GetAudioLevel(7), 0.0f) << "an edit-only layer is not heard in renders";
    layer.SetEditOnly(false);
    layer.SetVisible(false);
    EXPECT_FLOAT_EQ(layer.GetAudioLevel(7), 0.0f);
    layer.SetVisible(true);

    // A hidden parent hides it too.
    auto* group = new GroupLayer;
    group->SetDocument(&doc);
    auto* child = new AudioLayer;
    group->AddLayer(child);
    EXPECT_FLOAT_EQ(child->GetAudioLevel(3), 1.0f);
    group->fVisibility.SetValue(0, false);
    EXPECT_FLOAT_EQ(child->GetAudioLevel(3), 0.0f);
    delete group;

    // Inside a switch only the child its keys choose is heard, even while it is selected.
    auto* mouth = new SwitchLayer;
    mouth->SetDocument(&doc);
    auto* open = new AudioLayer;
    open->SetName("open");
    auto* closed = new AudioLayer;
    closed->SetName("closed");
    mouth->AddLayer(open);
    mouth->AddLayer(closed);
    mouth->SetValue(0, "closed");
    mouth->SetValue(10, "open");
    // Selecting the unchosen child is the hard case, since selection belongs to editing and must
    // not make it audible.
    doc.fSelLayer = open;
    // The switch holds a name until its next key: frame 5 is still under "closed" from frame 0,
    // frame 12 under "open" from frame 10.
    EXPECT_FLOAT_EQ(open->GetAudioLevel(5), 0.0f);
    EXPECT_FLOAT_EQ(closed->GetAudioLevel(5), 1.0f);
    EXPECT_FLOAT_EQ(open->GetAudioLevel(12), 1.0f);
    EXPECT_FLOAT_EQ(closed->GetAudioLevel(12), 0.0f);
    // The selected layer is about to be deleted with its switch, so the document must not keep
    // pointing at it.
    doc.fSelLayer = nullptr;
    delete mouth;
}

TEST(AudioLayerLevelTest, TheStereoPositionIsTheOriginsPlaceThroughTheFullTransform)
{
    auto* group = new GroupLayer;
    auto* layer = new AudioLayer;
    group->AddLayer(layer);
    // The stereo position is the horizontal place alone; the 0.3 upwards has no part in it.
    layer->fTranslation.SetValue(0, QV_Vector3(0.5f, 0.3f, 0.0f));
    EXPECT_NEAR(layer->GetStereoPosition(0), 0.5f, 1e-6f);
    group->fTranslation.SetValue(0, QV_Vector3(0.25f, 0.0f, 0.0f));
    EXPECT_NEAR(layer->GetStereoPosition(0), 0.75f, 1e-6f) << "the parent's place counts";
    layer->fTranslation.SetValue(10, QV_Vector3(-1.0f, 0.0f, 0.0f));
    // The layer's -1 at frame 10 plus the group's 0.25. The asked frame counts here, without
    // moving the layer to it first.
    EXPECT_NEAR(layer->GetStereoPosition(10), -0.75f, 1e-6f);
    layer->SetOrigin(QV_Vector2(0.1f, 0.0f));
    layer->fScale.SetValue(0, QV_Vector3(2.0f, 2.0f, 1.0f));
    // Scaled about the origin, the origin itself stays where the translation puts it.
    EXPECT_NEAR(layer->GetStereoPosition(0), 0.85f, 1e-5f);

    layer->SetSpatialPositioning(false);
    EXPECT_EQ(layer->GetStereoPosition(0), 0.0f);
    delete group;
}

TEST(AudioLayerChannelTest, TheLevelAndJumpComeFirstAndTheBasesChannelsFollowShiftedByTwo)
{
    AudioLayer layer;
    KavoLayer base;
    EXPECT_EQ(layer.NumChannels(), 28);
    EXPECT_EQ(layer.NumChannels(), base.NumChannels() + 2);

    KavoLayerChannel info;
    // Leftover values are put in on purpose, so a field that GetChannelInfo fails to reset would
    // show up below.
    info.channelID = 99;
    info.displayFlagE = true;
    layer.GetChannelInfo(0, info);
    EXPECT_EQ(info.channelID, 10085);
    EXPECT_EQ(info.name, "Audio Level");
    EXPECT_EQ(info.subChannelCount, 1);
    EXPECT_FALSE(info.selectionBased);
    EXPECT_TRUE(info.displayFlagD);
    EXPECT_FALSE(info.separatorAfter);
    EXPECT_FALSE(info.displayFlagE) << "the record starts from its defaults";
    layer.GetChannelInfo(1, info);
    EXPECT_EQ(info.channelID, 10086);
    EXPECT_EQ(info.name, "Audio Jump");
    EXPECT_FALSE(info.displayFlagD);
    EXPECT_TRUE(info.separatorAfter);
    // An index out of range leaves the record at its defaults, with channel number 0, and Channel
    // answers null for an index or a sub-channel it does not have.
    layer.GetChannelInfo(-1, info);
    EXPECT_EQ(info.channelID, 0);

    EXPECT_EQ(layer.Channel(0, 0, nullptr), &layer.fAudioLevel);
    EXPECT_EQ(layer.Channel(1, 0, nullptr), &layer.fJumpToFrame);
    EXPECT_EQ(layer.Channel(0, 1, nullptr), nullptr);
    EXPECT_EQ(layer.Channel(-1, 0, nullptr), nullptr);
    // Stops before the base's last entry, the one for all channels, because its sub-channel count
    // differs between the two layers; that entry is compared separately below.
    for (int32_t i = 0; i < base.NumChannels() - 1; ++i) {
        KavoLayerChannel own, shifted;
        base.GetChannelInfo(i, own);
        layer.GetChannelInfo(i + 2, shifted);
        EXPECT_EQ(shifted.channelID, own.channelID) << i;
        EXPECT_EQ(shifted.name, own.name) << i;
    }
    EXPECT_EQ(layer.Channel(2, 0, nullptr), &layer.fTranslation);

    // The all-channels entry, the last, counts and reaches the layer's own channels too.
    KavoLayerChannel all, baseAll;
    // The last of 28 entries here against the last of 26 in the base. Its first two sub-channels
    // are the layer's own, so the base's follow from 2 on, the same shift as in the table.
    layer.GetChannelInfo(27, all);
    base.GetChannelInfo(25, baseAll);
    EXPECT_EQ(all.subChannelCount, baseAll.subChannelCount + 2);
    EXPECT_EQ(layer.Channel(27, 0, nullptr), &layer.fAudioLevel);
    EXPECT_EQ(layer.Channel(27, 1, nullptr), &layer.fJumpToFrame);
}

TEST(AudioLayerChannelTest, TheLevelFollowsTheFrameAndTheJumpChannelDoesNot)
{
    AudioLayer layer;
    layer.fAudioLevel.SetValue(10, 0.0f);
    layer.fJumpToFrame.SetValue(10, 50.0f);
    layer.SetTimingOffset(2);
    // Document frame 8 plus the offset of 2 is layer frame 10, where the level's second key sits.
    layer.SetCurFrame(8);
    EXPECT_EQ(layer.CurFrame(), 10);
    EXPECT_EQ(layer.fAudioLevel.GetCurFrame(), 10);
    EXPECT_FLOAT_EQ(layer.fAudioLevel.Value(), 0.0f);
    // Code that needs the jump value must ask for it at a given frame, as this channel's current
    // frame is not kept up with the layer's.
    EXPECT_NE(layer.fJumpToFrame.GetCurFrame(), 10);
}

TEST_F(AudioLayerSoundTest, GatheringCopiesTheSoundIntoTheAudioFolderAndPointsThere)
{
    const std::string source = ConstantSound(fFolder, "voice.wav", 0.25);
    test::TempFolder gathered{"velmo_audio_gathered"};
    AudioLayer layer;
    ASSERT_EQ(layer.SetAudioFile(source.c_str(), false), 0);
    layer.GatherMedia(gathered.Path().c_str());
    // The new path is relative to the gathered folder, so that folder can be moved as a whole.
    EXPECT_STREQ(layer.AudioFile().Buffer(), "Audio/voice.wav");
    EXPECT_EQ(test::ReadFile(gathered.Join("Audio/voice.wav")), test::ReadFile(source));

    // A path that cannot be copied stays as it was.
    AudioLayer missing;
    // This file was not written, so there is nothing to copy. Pointing the layer into the gathered
    // folder anyway would lose the one record of where the sound used to be.
    missing.SetAudioFile(fFolder.Join("gone.wav").c_str(), false);
    missing.GatherMedia(gathered.Path().c_str());
    EXPECT_STREQ(missing.AudioFile().Buffer(), fFolder.Join("gone.wav").c_str());
    AudioLayer none;
    // With no sound file set, gathering must leave the path empty and not make up one that is just
    // the folder.
    none.GatherMedia(gathered.Path().c_str());
    EXPECT_TRUE(none.AudioFile().IsEmpty());
}
