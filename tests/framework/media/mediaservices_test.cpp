/*
 * Checks that the media services follow the framework's start and stop. InstallMediaServices has
 * to come before StartFramework, which then sets the two availability flags and starts the audio
 * library; StopFramework undoes both. One test runs on the machine's real audio, the other counts
 * the calls on a fake backend.
 */
#include "framework/media/mediaservices.h"

#include "framework/media/qv_audioplayer.h"
#include "framework/media/qv_audiorecorder.h"
#include "framework/core/application/qv_framework.h"
#include "framework/media/qv_soundfile.h"
#include "platform/media/platform_audio.h"
#include "tests/support/fake_audio_backend.h"

#include <gtest/gtest.h>

namespace {

class MediaServicesTest : public ::testing::Test {
protected:
    // Runs even when a check fails half-way. The services are cleared after the stop, so later
    // tests start without them.
    ~MediaServicesTest() override
    {
        StopFramework();
        SetFrameworkService(FRAMEWORK_QUICKTIME, nullptr, nullptr);
        SetFrameworkService(FRAMEWORK_AUDIO, nullptr, nullptr);
    }
};

} // namespace

TEST_F(MediaServicesTest, StartUpFindsTheMovieAndAudioLibrariesReady)
{
    InstallMediaServices();
    StartFramework();
    EXPECT_TRUE(QuickTimeAvailable);
    EXPECT_TRUE(AudioAvailable);

    // Whatever devices the machine has, playing and recording go on without a crash; without
    // a device the streams simply do not open.
    QV_SoundFile sound;
    QV_AudioPlayer player;
    player.AddVoice(&sound, 0, 0);
    // The expected answer is taken from the machine, so the test holds with and without an output
    // device.
    bool hasOutput = Platform::AudioLibrary().DefaultOutputDevice() >= 0;
    EXPECT_EQ(player.OpenStream(), hasOutput);
    QV_AudioRecorder recorder;
    recorder.Start();
    recorder.Stop();

    StopFramework();
    EXPECT_FALSE(QuickTimeAvailable);
    EXPECT_FALSE(AudioAvailable);
}

TEST_F(MediaServicesTest, StoppingTheFrameworkStopsTheAudioLibrary)
{
    test::FakeAudioBackend backend;
    // Must be in place before the start that initializes it, and be taken out before the local
    // backend goes.
    Platform::SetAudioBackend(&backend);
    InstallMediaServices();
    StartFramework();
    EXPECT_EQ(backend.fInitializes, 1);
    StopFramework();
    EXPECT_EQ(backend.fTerminates, 1);
    Platform::SetAudioBackend(nullptr);
}
