/*
 * Checks how the player mixes its voices, without a sound card: a fake backend supplies devices
 * and records how streams are opened and started, and the tests call the mixer callback
 * themselves. A typical test fills a sound with known samples, adds it as a voice, starts
 * playback, mixes some frames and compares the output with the sample expected at that moment.
 * Time passes only when frames are mixed, so positions and range ends can be checked to the exact
 * sample. One test lets a second thread mix while the first changes and queries the player.
 */
#include "framework/media/qv_audioplayer.h"

#include "framework/media/qv_soundfile.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Sample i is i / 100000: every output value tells which sample played.
std::vector<float> Ramp(size_t count)
{
    // In a stereo sound, frame f holds value 2f on the left and 2f + 1 on the right.
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(i) / 100000.0f;
    return samples;
}

class QV_AudioPlayerTest : public ::testing::Test {
protected:
    // The arguments are input channels, output channels and rates. This first device gets index 0,
    // which the stream tests expect.
    QV_AudioPlayerTest() { fAudio->fDefaultOutput = fAudio->AddDevice(0, 2, { 44100 }); }

    // Runs the mixer offline for frames stereo frames, in buffers of 256, as the audio thread would.
    std::vector<float> Mix(unsigned long frames)
    {
        // The filler of -9 is no value the tests expect, so a slot the mixer leaves unwritten
        // shows up in the comparison.
        std::vector<float> out(frames * 2, -9.0f);
        for (unsigned long first = 0; first < frames; first += QV_AudioPlayer::kFramesPerBuffer) {
            // The last buffer may be shorter: 600 frames are mixed as 256, 256 and 88.
            unsigned long count = std::min(QV_AudioPlayer::kFramesPerBuffer, frames - first);
            // The player travels as the callback's user data. A result of 0 keeps the stream
            // going, and it is expected even after a range has ended, when the mixer delivers
            // silence.
            EXPECT_EQ(QV_AudioPlayer::StreamCallback(nullptr, out.data() + first * 2, count, &fPlayer), 0);
        }
        return out;
    }

    // Declared before the player, so the fake backend is in place when the player is built and
    // still there when it is destroyed.
    test::ScopedFakeAudio fAudio;
    QV_AudioPlayer fPlayer;
};

} // namespace

TEST_F(QV_AudioPlayerTest, TheSixtyFifthVoiceIsRefused)
{
    QV_SoundFile sound;
    for (int i = 0; i < 64; ++i)
        ASSERT_NE(fPlayer.AddVoice(&sound, 0, i), nullptr) << i;
    // A refusal gives null and leaves the 64 existing voices in place.
    EXPECT_EQ(fPlayer.AddVoice(&sound, 0, 64), nullptr);
    EXPECT_EQ(fPlayer.CountVoices(), 64);
}

TEST_F(QV_AudioPlayerTest, OpensOneStereoFloatStreamOnTheDefaultOutput)
{
    QV_SoundFile sound;
    EXPECT_FALSE(fPlayer.OpenStream()) << "no voices yet";
    fPlayer.AddVoice(&sound, 0, 0);
    ASSERT_TRUE(fPlayer.OpenStream());
    ASSERT_NE(fAudio->fStream, nullptr);
    const Platform::AudioStreamSetup& setup = fAudio->fStream->fSetup;
    EXPECT_EQ(setup.outputDevice, 0);
    EXPECT_EQ(setup.outputChannels, 2);
    EXPECT_EQ(setup.inputDevice, -1);
    EXPECT_EQ(setup.sampleRate, 44100);
    EXPECT_EQ(setup.framesPerBuffer, 256u);
    EXPECT_TRUE(fPlayer.OpenStream());
    EXPECT_EQ(fAudio->fOpens, 1) << "an open stream is kept";
}

TEST_F(QV_AudioPlayerTest, TheRecommendedOutputDeviceWinsWhenItExists)
{
    // The second device gets index 1, the number given in the environment variable below.
    int second = fAudio->AddDevice(0, 2, { 44100 });
    QV_SoundFile sound;
    {
        test::ScopedEnv env("PA_RECOMMENDED_OUTPUT_DEVICE", "1");
        QV_AudioPlayer player;
        player.AddVoice(&sound, 0, 0);
        ASSERT_TRUE(player.OpenStream());
        EXPECT_EQ(fAudio->fStream->fSetup.outputDevice, second);
    }
    // An index beyond the two devices, a negative one and a word that is no number all fall back
    // to the default output.
    for (const char* value : { "7", "-1", "one" }) {
        test::ScopedEnv env("PA_RECOMMENDED_OUTPUT_DEVICE", value);
        QV_AudioPlayer player;
        player.AddVoice(&sound, 0, 0);
        ASSERT_TRUE(player.OpenStream());
        EXPECT_EQ(fAudio->fStream->fSetup.outputDevice, 0) << value;
    }
}

TEST_F(QV_AudioPlayerTest, WithoutAudioOrWithoutADeviceNothingPlays)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, Ramp(1000));
    fPlayer.AddVoice(&sound, 0, 0);
    AudioAvailable = false;
    fPlayer.Play();
    EXPECT_FALSE(fPlayer.IsPlaying());
    EXPECT_EQ(fAudio->fOpens, 0);

    AudioAvailable = true;
    // Audio is available again, but with no device to open, Play must give up quietly and the time
    // stays at zero.
    fAudio->fDefaultOutput = -1;
    fAudio->fDevices.clear();
    fPlayer.Play();
    EXPECT_FALSE(fPlayer.IsPlaying());
    EXPECT_EQ(fPlayer.CurrentTime(), 0.0f);
}

TEST_F(QV_AudioPlayerTest, AStereoSoundPlaysChannelForChannelAtItsVolume)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 2, Ramp(2000));
    AudioVoice* voice = fPlayer.AddVoice(&sound, 0, 0);
    voice->fVolume = 0.5f;
    fPlayer.Play();
    ASSERT_TRUE(fPlayer.IsPlaying());
    EXPECT_EQ(fAudio->fStream->fStarts, 1);
    std::vector<float> out = Mix(600);
    // Frames 255 and 256 lie on either side of a buffer boundary, where a lost or repeated frame
    // would show. Frame 256 takes sample 512 on the left: 0.5 * 0.00512 = 0.00256.
    for (int frame : { 0, 1, 255, 256, 599 }) {
        EXPECT_FLOAT_EQ(out[frame * 2], 0.5f * (2 * frame) / 100000.0f) << frame;
        EXPECT_FLOAT_EQ(out[frame * 2 + 1], 0.5f * (2 * frame + 1) / 100000.0f) << frame;
    }
    EXPECT_NEAR(fPlayer.CurrentTime(), 600.0f / 44100, 1e-6);
}

TEST_F(QV_AudioPlayerTest, PanTurnsDownTheOppositeChannelOfAMonoSound)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, std::vector<float>(1000, 0.8f));
    AudioVoice* voice = fPlayer.AddVoice(&sound, 0, 0);
    fPlayer.Play();
    struct Case {
        float pan;
        float left;
        // The channel opposite the pan is scaled by 1 - |pan| / 2 and never drops below zero: pan
        // 1 gives 0.8 * 0.5 = 0.4, pan 2 gives 0, and pan 3 gives 0 as well.
        float right;
    } cases[] = {
        { 0.0f, 0.8f, 0.8f },  { 1.0f, 0.4f, 0.8f },   { 2.0f, 0.0f, 0.8f }, { 3.0f, 0.0f, 0.8f },
        { -1.0f, 0.8f, 0.4f }, { -3.0f, 0.8f, 0.0f }, { 0.0000005f, 0.8f, 0.8f },
    };
    for (const Case& c : cases) {
        // The voice is changed during playback and the next buffer must follow. The seven cases
        // use 28 of the 1000 samples, so the sound does not run out.
        voice->fPan = c.pan;
        std::vector<float> out = Mix(4);
        EXPECT_FLOAT_EQ(out[0], c.left) << c.pan;
        EXPECT_FLOAT_EQ(out[1], c.right) << c.pan;
    }
}

TEST_F(QV_AudioPlayerTest, VoicesAddUpWithoutClipping)
{
    QV_SoundFile loud;
    test::FillSound(loud, 44100, 1, std::vector<float>(100, 0.75f));
    fPlayer.AddVoice(&loud, 0, 0);
    fPlayer.AddVoice(&loud, 0, 0);
    AudioVoice* quiet = fPlayer.AddVoice(&loud, 0, 0);
    // At this volume the voice would add 0.75 * 0.0005 = 0.000375, more than the comparison below
    // tolerates. The expected 1.5 therefore means that so quiet a voice is left out.
    quiet->fVolume = 0.0005f;
    fPlayer.Play();
    std::vector<float> out = Mix(1);
    EXPECT_FLOAT_EQ(out[0], 1.5f);
    EXPECT_FLOAT_EQ(out[1], 1.5f);
}

TEST_F(QV_AudioPlayerTest, ASoundAtHalfTheRatePlaysAtItsOwnPitchAndVoiceSpeedRaisesIt)
{
    QV_SoundFile sound;
    test::FillSound(sound, 22050, 1, Ramp(4000));
    AudioVoice* voice = fPlayer.AddVoice(&sound, 0, 0);
    // The ratio is the sound's rate over the stream's: 22050 / 44100.
    EXPECT_DOUBLE_EQ(voice->fRateRatio, 0.5);
    fPlayer.Play();
    std::vector<float> out = Mix(1000);
    for (int frame : { 0, 1, 2, 3, 501, 999 })
        EXPECT_FLOAT_EQ(out[frame * 2], (frame / 2) / 100000.0f) << frame;

    // Play goes back to the start. With speed 2 and ratio 0.5 the step becomes one sample per
    // frame.
    fPlayer.Play();
    voice->fSpeed = 2.0f;
    out = Mix(1000);
    for (int frame : { 0, 1, 2, 3, 501, 999 })
        EXPECT_FLOAT_EQ(out[frame * 2], frame / 100000.0f) << frame;
}

TEST_F(QV_AudioPlayerTest, PlayRangePlaysOneFramesWorthThenStops)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, std::vector<float>(3 * 44100, 0.5f));
    fPlayer.AddVoice(&sound, 0, 0);
    fPlayer.PlayRange(2.0f, 1.0f / 24, 1.0f);
    ASSERT_TRUE(fPlayer.IsPlaying());
    EXPECT_NEAR(fPlayer.CurrentTime(), 2.0f, 1e-6);

    // From sample 176400 to 180074 (2.0417 s rounded and stepped down): 1837 frames.
    std::vector<float> out = Mix(2048);
    // Frame 1836 is the last one of the range and 1837 the first silent one.
    EXPECT_FLOAT_EQ(out[1836 * 2], 0.5f);
    EXPECT_FLOAT_EQ(out[1837 * 2], 0.0f);
    EXPECT_FLOAT_EQ(out[2047 * 2 + 1], 0.0f);
    // Once the mixer has passed the end, the player counts as stopped and its time returns to
    // zero.
    EXPECT_FALSE(fPlayer.IsPlaying());
    EXPECT_EQ(fPlayer.CurrentTime(), 0.0f);
}

TEST_F(QV_AudioPlayerTest, ResetStopsARangeAndForgetsEveryVoice)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, std::vector<float>(44100, 0.5f));
    fPlayer.AddVoice(&sound, 0, 0);
    fPlayer.PlayRange(0.0f, 1.0f, 1.0f);
    ASSERT_TRUE(fPlayer.IsPlaying());
    fPlayer.Reset();
    EXPECT_FALSE(fPlayer.IsPlaying());
    EXPECT_EQ(fPlayer.CountVoices(), 0);
    // With no voices left the mixer still has to fill the buffer with silence.
    std::vector<float> out = Mix(256);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[255 * 2 + 1], 0.0f);

    // A new voice plays from the start again.
    fPlayer.AddVoice(&sound, 0, 0);
    EXPECT_EQ(fPlayer.CountVoices(), 1);
    fPlayer.PlayRange(0.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(Mix(256)[0], 0.5f);
}

TEST_F(QV_AudioPlayerTest, StopSilencesAWholeOrRangedPlayAndKeepsTheVoices)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, std::vector<float>(44100, 0.5f));
    fPlayer.AddVoice(&sound, 0, 0);
    // The second pass adds no voice; it plays the one that survived the first Stop.
    for (const bool ranged : { false, true }) {
        if (ranged)
            fPlayer.PlayRange(0.0f, 1.0f, 1.0f);
        else
            fPlayer.Play();
        ASSERT_TRUE(fPlayer.IsPlaying());
        fPlayer.Stop();
        EXPECT_FALSE(fPlayer.IsPlaying()) << ranged;
        EXPECT_FALSE(fPlayer.PlaysRangeAhead()) << ranged;
        EXPECT_EQ(fPlayer.CountVoices(), 1) << ranged;
        EXPECT_FLOAT_EQ(Mix(256)[0], 0.0f) << ranged;
    }
}

TEST_F(QV_AudioPlayerTest, IsPlayingEndsARangeTheMixerHasNotYetReported)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, std::vector<float>(44100, 0.5f));
    fPlayer.AddVoice(&sound, 0, 0);
    fPlayer.PlayRange(0.1f, 0.001f, 1.0f);
    // Exactly up to the end: the frame that would see the range finished never runs.
    Mix(44);
    EXPECT_FALSE(fPlayer.IsPlaying());
}

TEST_F(QV_AudioPlayerTest, AVoiceThatStartsLaterStaysSilentUntilItsTime)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, std::vector<float>(2000, 0.25f));
    AudioVoice* late = fPlayer.AddVoice(&sound, 0.01, 0);
    fPlayer.Play();
    fPlayer.Seek(0.0f);
    // A negative position counts the samples until the voice begins: 0.01 s * 44100 = 441. Frames
    // 0 to 440 are silent and 441 is the first to sound.
    EXPECT_EQ(late->fPosition, -441);
    std::vector<float> out = Mix(600);
    EXPECT_FLOAT_EQ(out[440 * 2], 0.0f);
    EXPECT_FLOAT_EQ(out[441 * 2], 0.25f);
    EXPECT_FLOAT_EQ(out[441 * 2 + 1], 0.25f);

    // Three seconds late, seen from one second: two seconds before its start.
    AudioVoice* later = fPlayer.AddVoice(&sound, 3.0, 0);
    fPlayer.Seek(1.0f);
    // (1 - 3) * 44100 = -88200.
    EXPECT_EQ(later->fPosition, -88200);
}

TEST_F(QV_AudioPlayerTest, ATimeThatIsNoNumberCountsAsTheStart)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, Ramp(1000));
    AudioVoice* voice = fPlayer.AddVoice(&sound, 0, 0);
    fPlayer.Play();
    // Moves the voice away from zero first, so that the seek has something to undo.
    Mix(300);
    fPlayer.Seek(NAN);
    EXPECT_EQ(voice->fPosition, 0);
    EXPECT_EQ(fPlayer.CurrentTime(), 0.0f);
    EXPECT_EQ(fPlayer.TimeToSample(NAN), 0);
    std::vector<float> out = Mix(2);
    EXPECT_FLOAT_EQ(out[2], 1 / 100000.0f);
}

TEST_F(QV_AudioPlayerTest, PositionsAdvanceWhileMuted)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, Ramp(5000));
    fPlayer.AddVoice(&sound, 0, 0);
    fPlayer.SetMuted(true);
    fPlayer.Play();
    std::vector<float> out = Mix(1000);
    EXPECT_FLOAT_EQ(out[999 * 2], 0.0f);
    EXPECT_NEAR(fPlayer.CurrentTime(), 1000.0f / 44100, 1e-6);
    fPlayer.SetMuted(false);
    out = Mix(1);
    // The 1000 muted frames were consumed, so sound resumes at sample 1000 and not at the start.
    EXPECT_FLOAT_EQ(out[0], 1000 / 100000.0f);
}

TEST_F(QV_AudioPlayerTest, PlayAfterASlowScrubPlaysAtNormalSpeed)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, Ramp(5000));
    fPlayer.AddVoice(&sound, 0, 0);
    // Leaves a speed of one half behind. If Play kept it, frame 99 would deliver sample 49 and not
    // 99.
    fPlayer.PlayRange(0.0f, 0.01f, 0.5f);
    fPlayer.Play();
    std::vector<float> out = Mix(100);
    EXPECT_FLOAT_EQ(out[99 * 2], 99 / 100000.0f);
}

TEST_F(QV_AudioPlayerTest, APlaybackAfterTheStreamEndedStartsItAgain)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, Ramp(100));
    fPlayer.AddVoice(&sound, 0, 0);
    fPlayer.Play();
    fPlayer.Play();
    EXPECT_EQ(fAudio->fStream->fStarts, 1) << "a running stream is left running";
    // Puts the fake stream into the state of one that has ended by itself; Play has to notice and
    // start it a second time.
    fAudio->fStream->fActive = false;
    fPlayer.Play();
    EXPECT_EQ(fAudio->fStream->fStarts, 2);
}

TEST_F(QV_AudioPlayerTest, TheMixerAndTheInterfaceCanRunAtTheSameTime)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 2, Ramp(44100 * 2));
    AudioVoice* voice = fPlayer.AddVoice(&sound, 0, 0);
    fPlayer.Play();
    std::atomic<bool> done{ false };
    std::thread audio([&] {
        std::vector<float> out(256 * 2);
        while (!done)
            QV_AudioPlayer::StreamCallback(nullptr, out.data(), 256, &fPlayer);
    });
    for (int i = 0; i < 2000; ++i) {
        voice->fVolume = (i % 10) / 10.0f;
        voice->fPan = (i % 5) - 2.0f;
        // The positions stay between 0 and 0.99 s, inside the one-second sound.
        fPlayer.Seek((i % 100) / 100.0f);
        fPlayer.IsPlaying();
        fPlayer.CurrentTime();
        // Four times during the loop the playback switches to a range while the other thread is
        // mixing.
        if (i % 500 == 0)
            fPlayer.PlayRange(0.5f, 0.04f, 1.0f);
    }
    // The flag must be set before join, or the mixing loop would never end. No output is compared:
    // the test passes when both threads get through.
    done = true;
    audio.join();
    SUCCEED();
}

TEST_F(QV_AudioPlayerTest, TheOwnerMovesAVoicesStartAndTheMixSpeedAndSeesWhetherARangeIsAhead)
{
    QV_SoundFile sound;
    test::FillSound(sound, 44100, 1, Ramp(44100));
    fPlayer.AddVoice(&sound, 0, 0);
    EXPECT_EQ(fPlayer.VoiceAt(0)->fSound, &sound);
    EXPECT_EQ(fPlayer.VoiceAt(1), nullptr);
    EXPECT_EQ(fPlayer.VoiceAt(-1), nullptr);
    // There is no voice 3, so this call must change nothing.
    fPlayer.SetVoiceStart(3, 1.0);
    fPlayer.SetVoiceStart(0, 0.5);
    EXPECT_DOUBLE_EQ(fPlayer.VoiceAt(0)->fStart, 0.5);
    EXPECT_FALSE(fPlayer.PlaysRangeAhead());

    // Played from 0.75 s, the sound that begins at 0.5 s is a quarter second in.
    fPlayer.PlayRange(0.75f, 0.5f, 1.0f);
    EXPECT_TRUE(fPlayer.PlaysRangeAhead());
    // 0.75 - 0.5 = 0.25 s into the sound is sample 11025.
    EXPECT_NEAR(Mix(1)[0], 11025.0f / 100000.0f, 1e-6f);
    // At half speed the sound advances half a sample per output frame.
    fPlayer.SetSpeed(0.5);
    const std::vector<float> slow = Mix(101);
    // Index 200 is the left channel of frame 100, so 100 steps of half a sample make 50. The
    // tolerance of one and a half samples covers the rounding to whole samples.
    EXPECT_NEAR(slow[200] - slow[0], 50.0f / 100000.0f, 1.5e-5f);
    // Half a second is 22050 samples, which takes 44100 frames at half speed; together with the
    // 102 frames already mixed this passes the end.
    Mix(44100);
    EXPECT_FALSE(fPlayer.PlaysRangeAhead()) << "the range is over";
    fPlayer.Play();
    EXPECT_FALSE(fPlayer.PlaysRangeAhead()) << "a whole playback is no range";
}
