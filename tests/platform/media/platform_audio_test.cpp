/*
 * Checks how the audio library is started and stopped, which stream setups are refused and how an
 * environment variable picks a device. The first test runs on the real system library, so what it
 * can expect depends on the machine. The others install a fake backend with SetAudioBackend; it
 * lives on the test's stack, so each of them sets the backend to null again before it returns.
 */
#include "platform/media/platform_audio.h"

#include "tests/support/fake_audio_backend.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Two samples are written per frame because the setups here ask for two output channels. A null
// output is left alone.
int Silence(const float*, float* output, unsigned long frameCount, void*)
{
    for (unsigned long i = 0; output && i < frameCount * 2; ++i)
        output[i] = 0.0f;
    return 0;
}

} // namespace

TEST(PlatformAudioTest, TheSystemLibraryStartsAndStopsWhateverDevicesThereAre)
{
    ASSERT_TRUE(Platform::AudioInitialize());
    Platform::AudioBackend& library = Platform::AudioLibrary();
    int count = library.DeviceCount();
    EXPECT_GE(count, 0);
    if (count == 0) {
        // No sound card: every stream fails cleanly.
        EXPECT_EQ(library.DefaultOutputDevice(), -1);
        EXPECT_EQ(library.DefaultInputDevice(), -1);
        Platform::AudioDeviceInfo info;
        EXPECT_FALSE(library.DeviceInfo(0, info));
        Platform::AudioStreamSetup setup;
        // Everything except the device is acceptable, so the null stream can only come from device
        // 0 not existing.
        setup.outputDevice = 0;
        setup.outputChannels = 2;
        setup.sampleRate = 44100;
        setup.framesPerBuffer = 256;
        setup.callback = Silence;
        EXPECT_EQ(Platform::OpenAudioStream(setup), nullptr);
    }
    Platform::AudioTerminate();
}

TEST(PlatformAudioTest, TheLibraryIsCountedAndStartsOnce)
{
    test::FakeAudioBackend backend;
    Platform::SetAudioBackend(&backend);
    EXPECT_TRUE(Platform::AudioInitialize());
    EXPECT_TRUE(Platform::AudioInitialize());
    EXPECT_EQ(backend.fInitializes, 1);
    // Two starts need two stops: the first only lowers the count from 2 to 1, and the second
    // reaches 0 and stops the backend.
    Platform::AudioTerminate();
    EXPECT_EQ(backend.fTerminates, 0);
    Platform::AudioTerminate();
    EXPECT_EQ(backend.fTerminates, 1);
    Platform::AudioTerminate();
    EXPECT_EQ(backend.fTerminates, 1) << "one stop too many changes nothing";
    Platform::SetAudioBackend(nullptr);
}

TEST(PlatformAudioTest, StreamsNeedACallbackAndARateFrom1000To200000)
{
    test::FakeAudioBackend backend;
    Platform::SetAudioBackend(&backend);
    backend.AddDevice(0, 2, { 44100 });
    Platform::AudioStreamSetup setup;
    setup.outputDevice = 0;
    setup.outputChannels = 2;
    setup.framesPerBuffer = 256;
    setup.callback = Silence;
    struct Case {
        double rate;
        bool opens;
    } cases[] = { { 999, false }, { 1000, true }, { 44100, true }, { 200000, true }, { 200001, false } };
    // Both limits are inclusive: 1000 and 200000 open, one below or above does not. The caller
    // owns the stream, and deleting the null of a refused one does nothing.
    for (const Case& c : cases) {
        setup.sampleRate = c.rate;
        Platform::AudioStream* stream = Platform::OpenAudioStream(setup);
        EXPECT_EQ(stream != nullptr, c.opens) << c.rate;
        delete stream;
    }
    // The rate is made valid again so that the missing callback is the only reason left to refuse.
    setup.sampleRate = 44100;
    setup.callback = nullptr;
    EXPECT_EQ(Platform::OpenAudioStream(setup), nullptr);
    Platform::SetAudioBackend(nullptr);
}

TEST(PlatformAudioTest, AnEnvironmentVariableNamesADeviceOnlyWhenItExists)
{
    test::FakeAudioBackend backend;
    Platform::SetAudioBackend(&backend);
    // Two devices make 0 and 1 valid and 2 the first number past the end. The whole text has to be
    // a number, so "1x" is not read as 1.
    backend.AddDevice(1, 0, { 44100 });
    backend.AddDevice(1, 0, { 44100 });
    struct Case {
        const char* value;
        int device;
    } cases[] = { { "1", 1 }, { "0", 0 }, { "2", -1 }, { "-1", -1 }, { "1x", -1 }, { "", -1 }, { nullptr, -1 } };
    for (const Case& c : cases) {
        test::ScopedEnv env("VELMO_TEST_AUDIO_DEVICE", c.value);
        EXPECT_EQ(Platform::AudioDeviceFromEnvironment("VELMO_TEST_AUDIO_DEVICE"), c.device)
            << (c.value ? c.value : "unset");
    }
    Platform::SetAudioBackend(nullptr);
}
