/*
 * Checks the recorder's choice of device and rate, the stream it opens and the buffer it fills,
 * using a fake backend in place of a microphone. Input is a numbered pattern pushed through the
 * stream's callback, so each stored sample can be traced to its place in the recording. The buffer
 * is enlarged in the background while input arrives, so the feeding helper waits for room before
 * each callback. One running count of fed samples ties the pattern to the recording and has to
 * return to zero when a new recording begins.
 */
#include "framework/media/qv_audiorecorder.h"

#include "framework/media/qv_soundfile.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The sample fed at position i of a recording: every stored value tells where it came from.
float Pattern(int64_t i)
{
    // Values are multiples of 1/4096, which a float holds exactly, so the tests can compare with
    // EXPECT_EQ. The pattern repeats after 4096 samples.
    return static_cast<float>(i % 4096) / 4096.0f;
}

class ScopedPreferredDevice {
public:
    // The old global value is saved in the initializer, before the body overwrites it, and is put
    // back when the scope ends.
    explicit ScopedPreferredDevice(int device) : fOld(PreferredInputDevice) { PreferredInputDevice = device; }
    ~ScopedPreferredDevice() { PreferredInputDevice = fOld; }

private:
    int32_t fOld;
};

class QV_AudioRecorderTest : public ::testing::Test {
protected:
    // Feeds seconds of input in buffers of 256 frames, as the audio thread would, waiting for
    // the grower to prepare each doubling before the buffer fills. Returns the last callback result.
    int Record(QV_AudioRecorder& recorder, double seconds)
    {
        std::vector<float> input(QV_AudioRecorder::kFramesPerBuffer);
        int64_t total = static_cast<int64_t>(seconds * recorder.SampleRate());
        int result = 0;
        // A result other than 0 means the stream has ended, so feeding stops early and the caller
        // sees that result.
        for (int64_t done = 0; done < total && result == 0;) {
            unsigned long count = static_cast<unsigned long>(std::min<int64_t>(input.size(), total - done));
            // Must come before the callback, since samples that arrive while the buffer is full
            // have nowhere to go.
            WaitForRoom(recorder, count);
            for (unsigned long i = 0; i < count; ++i)
                input[i] = Pattern(fFed + i);
            result = fAudio->fStream->Run(input.data(), nullptr, count);
            done += count;
            fFed += count;
        }
        return result;
    }

    void WaitForRoom(QV_AudioRecorder& recorder, unsigned long count)
    {
        // The 320-second buffer is the last: nothing more will come.
        if (recorder.Capacity() > recorder.SampleRate() * QV_AudioRecorder::kGrowthLimitSeconds)
            return;
        // A buffer that never grows ends the wait after ten seconds, and the test then fails on
        // its counts instead of hanging.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (recorder.SampleCount() + static_cast<int32_t>(count) > recorder.Capacity() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    test::ScopedFakeAudio fAudio;
    int64_t fFed = 0;
};

} // namespace

TEST_F(QV_AudioRecorderTest, RecordsAtTheUsualRateOrTheNearestLowerOneTheDeviceOffers)
{
    struct Case {
        std::vector<double> rates;
        bool range;
        // With 44100 on offer it is taken. Otherwise the nearest lower rate wins, as 22050 does
        // over 44111; if there is none, the lowest on offer is used, and an empty list gives
        // 44100. In a range the rate is held between the two ends, and 22050.4 becomes 22050.
        int32_t rate;
    } cases[] = {
        { { 8000, 22050, 44100, 48000 }, false, 44100 },
        { { 48000, 96000 }, false, 48000 },
        { { 22050, 44111 }, false, 22050 },
        { { 44111 }, false, 44111 },
        { { 11025 }, false, 11025 },
        { {}, false, 44100 },
        { { 8000, 96000 }, true, 44100 },
        { { 48000, 96000 }, true, 48000 },
        { { 8000, 22050.4 }, true, 22050 },
    };
    for (const Case& c : cases) {
        Platform::AudioDeviceInfo info;
        // A count of -1 marks the first two entries as the ends of a continuous range, not as a
        // list.
        info.sampleRateCount = c.range ? -1 : static_cast<int>(c.rates.size());
        for (size_t i = 0; i < c.rates.size(); ++i)
            info.sampleRates[i] = c.rates[i];
        EXPECT_EQ(QV_AudioRecorder::RateForDevice(info), c.rate) << c.rates.size() << (c.range ? " range" : " list");
    }
}

TEST_F(QV_AudioRecorderTest, ThePreferredDeviceThenTheRecommendedOneThenTheDefaultIsUsed)
{
    fAudio->AddDevice(1, 0, { 8000 });
    fAudio->AddDevice(1, 0, { 22050, 48000 });
    fAudio->AddDevice(1, 0, { 48000, 96000 });
    fAudio->fDefaultInput = 0;
    {
        QV_AudioRecorder recorder;
        EXPECT_EQ(recorder.InputDevice(), 0);
        EXPECT_EQ(recorder.SampleRate(), 8000);
        EXPECT_EQ(recorder.Channels(), 1);
    }
    {
        test::ScopedEnv env("PA_RECOMMENDED_INPUT_DEVICE", "2");
        QV_AudioRecorder recorder;
        EXPECT_EQ(recorder.InputDevice(), 2);
        EXPECT_EQ(recorder.SampleRate(), 48000);
        // The environment variable still names device 2 here, so the result below shows that the
        // preferred device comes first.
        ScopedPreferredDevice preferred(1);
        QV_AudioRecorder chosen;
        EXPECT_EQ(chosen.InputDevice(), 1);
        EXPECT_EQ(chosen.SampleRate(), 22050);
    }
    // Index 9 does not exist among the three devices, and the preferred device was restored when
    // the block ended, so the default remains.
    test::ScopedEnv env("PA_RECOMMENDED_INPUT_DEVICE", "9");
    QV_AudioRecorder recorder;
    EXPECT_EQ(recorder.InputDevice(), 0);
}

TEST_F(QV_AudioRecorderTest, OpensOneMonoFloatInputStream)
{
    // The device has two input channels, yet the stream must ask for one.
    fAudio->fDefaultInput = fAudio->AddDevice(2, 0, { 44100 });
    QV_AudioRecorder recorder;
    AudioAvailable = false;
    EXPECT_FALSE(recorder.OpenStream());
    AudioAvailable = true;
    ASSERT_TRUE(recorder.OpenStream());
    const Platform::AudioStreamSetup& setup = fAudio->fStream->fSetup;
    EXPECT_EQ(setup.inputDevice, 0);
    EXPECT_EQ(setup.inputChannels, 1);
    EXPECT_EQ(setup.outputDevice, -1);
    EXPECT_EQ(setup.sampleRate, 44100);
    EXPECT_EQ(setup.framesPerBuffer, 256u);
}

TEST_F(QV_AudioRecorderTest, RatesTheAudioLibraryCannotTakeAreRefused)
{
    fAudio->fDefaultInput = fAudio->AddDevice(1, 0, { 500 });
    QV_AudioRecorder recorder;
    EXPECT_FALSE(recorder.OpenStream());
    // The rate of 500 has to be turned down before the backend is asked to open anything.
    EXPECT_EQ(fAudio->fOpens, 0);
}

TEST_F(QV_AudioRecorderTest, WithoutAnInputDeviceStartRecordsNothing)
{
    QV_AudioRecorder recorder;
    EXPECT_FALSE(recorder.OpenStream());
    // Without a stream the recorder still enters its recording state, but time and sound stay
    // empty. GetSound has to return an object even then.
    recorder.Start();
    EXPECT_TRUE(recorder.IsRecording());
    EXPECT_EQ(recorder.RecordedTime(), 0.0f);
    EXPECT_EQ(recorder.GetSound()->fTotalSamples, 0);
    recorder.Stop();
    EXPECT_FALSE(recorder.IsRecording());
}

TEST_F(QV_AudioRecorderTest, StoresTheInputAndHandsItOverAsASound)
{
    fAudio->fDefaultInput = fAudio->AddDevice(1, 0, { 8000 });
    QV_AudioRecorder recorder;
    // Input before Start is not kept.
    recorder.OpenStream();
    std::vector<float> ignored(256, 0.9f);
    fAudio->fStream->Run(ignored.data(), nullptr, 256);
    EXPECT_EQ(recorder.SampleCount(), 0);

    recorder.Start();
    EXPECT_TRUE(fAudio->fStream->fActive);
    // Half a second at 8000 is 4000 samples: fifteen buffers of 256 and a last one of 160.
    EXPECT_EQ(Record(recorder, 0.5), 0);
    EXPECT_FLOAT_EQ(recorder.RecordedTime(), 0.5f);
    recorder.Stop();
    EXPECT_FALSE(fAudio->fStream->fActive);
    // The elapsed time goes back to zero on Stop, while the recorded sound stays available.
    EXPECT_EQ(recorder.RecordedTime(), 0.0f);

    QV_SoundFile* sound = recorder.GetSound();
    EXPECT_EQ(sound->fSampleRate, 8000);
    EXPECT_EQ(sound->fChannels, 1);
    EXPECT_EQ(sound->fFrames, 4000);
    EXPECT_EQ(sound->fTotalSamples, 4000);
    EXPECT_EQ(sound->fFramesRead, 4000);
    ASSERT_NE(sound->fSamples, nullptr);
    EXPECT_EQ(sound->fSamples[0], Pattern(0));
    EXPECT_EQ(sound->fSamples[3999], Pattern(3999));
    EXPECT_FLOAT_EQ(sound->Duration(), 0.5f);
}

TEST_F(QV_AudioRecorderTest, TheBufferDoublesFromTenSecondsAndTheRecordingStopsAt320)
{
    fAudio->fDefaultInput = fAudio->AddDevice(1, 0, { 8000 });
    QV_AudioRecorder recorder;
    EXPECT_EQ(recorder.Capacity(), 10 * 8000);
    recorder.Start();
    std::vector<int32_t> seen{ recorder.Capacity() };
    // The loop reaches past 320 seconds, so it should end through the stream's own result and not
    // by running out of steps.
    for (int seconds = 0; seconds < 330; seconds += 5) {
        if (Record(recorder, 5) != 0)
            break;
        if (recorder.Capacity() != seen.back())
            seen.push_back(recorder.Capacity());
    }
    // Five doublings from 10 seconds: 80000 * 32 = 2560000 samples, which is 320 seconds at 8000.
    EXPECT_EQ(seen, (std::vector<int32_t>{ 80000, 160000, 320000, 640000, 1280000, 2560000 }));
    EXPECT_TRUE(recorder.BufferFull());
    EXPECT_FALSE(fAudio->fStream->fActive) << "the stream ends when nothing more fits";
    EXPECT_EQ(recorder.SampleCount(), 320 * 8000);
    EXPECT_FLOAT_EQ(recorder.RecordedTime(), 320.0f);

    QV_SoundFile* sound = recorder.GetSound();
    ASSERT_EQ(sound->fTotalSamples, 320 * 8000);
    // The positions include the first sample after the initial buffer and the last ones before
    // later doublings, where a faulty copy into the larger buffer would show.
    for (int64_t i : { 0LL, 80000LL, 159999LL, 1279999LL, 2559999LL })
        EXPECT_EQ(sound->fSamples[i], Pattern(i)) << i;

    // The next recording starts empty and runs again.
    recorder.Stop();
    // The new recording starts at position 0, so the pattern has to as well.
    fFed = 0;
    recorder.Start();
    EXPECT_FALSE(recorder.BufferFull());
    EXPECT_TRUE(fAudio->fStream->fActive);
    EXPECT_EQ(Record(recorder, 1), 0);
    EXPECT_EQ(recorder.SampleCount(), 8000);
    EXPECT_EQ(recorder.GetSound()->fSamples[7999], Pattern(7999));
}

TEST_F(QV_AudioRecorderTest, TheInterfaceCanReadTheSoundWhileTheBufferGrows)
{
    fAudio->fDefaultInput = fAudio->AddDevice(1, 0, { 8000 });
    QV_AudioRecorder recorder;
    recorder.Start();
    std::atomic<bool> done{ false };
    std::thread audio([&] {
        // 45 seconds go beyond 10, 20 and 40, so the buffer grows three times while the other
        // thread is reading.
        Record(recorder, 45);
        done = true;
    });
    int mismatches = 0;
    while (!done) {
        QV_SoundFile* sound = recorder.GetSound();
        // The count is read once and used for both the index and the expected value, because
        // recording goes on in the meantime.
        int32_t count = sound->fTotalSamples;
        if (count > 0 && sound->fSamples[count - 1] != Pattern(count - 1))
            mismatches++;
        // Reads the newest tenth of a second, which lies where samples were just stored. The lower
        // bound keeps the start from being negative early in the recording.
        sound->GetMaxAmplitude(std::max(0.0f, recorder.RecordedTime() - 0.1f), 0.1f);
    }
    // The final count is read only after the feeding thread has finished.
    audio.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(recorder.SampleCount(), 45 * 8000);
}
