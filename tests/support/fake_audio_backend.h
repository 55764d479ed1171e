// A stand-in audio library for tests: listed devices, streams that never touch a sound card,
// and a way to run the open stream's callback as the audio thread would.
#pragma once

#include "framework/core/application/qv_framework.h"
#include "platform/media/platform_audio.h"

#include <vector>

namespace test {

class FakeAudioBackend;

class FakeAudioStream : public Platform::AudioStream {
public:
    FakeAudioStream(FakeAudioBackend& owner, const Platform::AudioStreamSetup& setup);
    ~FakeAudioStream() override;
    bool Start() override
    {
        fStarts++;
        fActive = true;
        return true;
    }
    bool Stop() override
    {
        fActive = false;
        return true;
    }
    bool IsActive() const override { return fActive; }

    // Runs the callback once; a stream whose callback asks to end becomes inactive.
    int Run(const float* input, float* output, unsigned long frameCount)
    {
        int result = fSetup.callback(input, output, frameCount, fSetup.userData);
        if (result != 0)
            fActive = false;
        return result;
    }

    Platform::AudioStreamSetup fSetup;
    bool fActive = false;
    int fStarts = 0;

private:
    FakeAudioBackend& fOwner;
};

class FakeAudioBackend : public Platform::AudioBackend {
public:
    bool Initialize() override { return fInitializes++, true; }
    void Terminate() override { fTerminates++; }
    int DeviceCount() override { return static_cast<int>(fDevices.size()); }
    bool DeviceInfo(int device, Platform::AudioDeviceInfo& info) override
    {
        if (device < 0 || device >= DeviceCount())
            return false;
        info = fDevices[device];
        return true;
    }
    int DefaultInputDevice() override { return fDefaultInput; }
    int DefaultOutputDevice() override { return fDefaultOutput; }
    Platform::AudioStream* OpenStream(const Platform::AudioStreamSetup& setup) override
    {
        fOpens++;
        if (fRefuseStreams)
            return nullptr;
        return new FakeAudioStream(*this, setup);
    }

    // Adds a device taking the listed rates (a negative count: the range rates[0] ... rates[1]).
    int AddDevice(int inputs, int outputs, std::vector<double> rates, bool range = false)
    {
        Platform::AudioDeviceInfo info;
        info.maxInputChannels = inputs;
        info.maxOutputChannels = outputs;
        info.sampleRateCount = range ? -1 : static_cast<int>(rates.size());
        for (size_t i = 0; i < rates.size() && i < Platform::kMaxListedRates; ++i)
            info.sampleRates[i] = rates[i];
        fDevices.push_back(info);
        return DeviceCount() - 1;
    }

    std::vector<Platform::AudioDeviceInfo> fDevices;
    int fDefaultInput = -1;
    int fDefaultOutput = -1;
    bool fRefuseStreams = false;
    int fOpens = 0;
    int fInitializes = 0;
    int fTerminates = 0;
    FakeAudioStream* fStream = nullptr;
};

inline FakeAudioStream::FakeAudioStream(FakeAudioBackend& owner, const Platform::AudioStreamSetup& setup)
    : fSetup(setup), fOwner(owner)
{
    fOwner.fStream = this;
}

inline FakeAudioStream::~FakeAudioStream()
{
    if (fOwner.fStream == this)
        fOwner.fStream = nullptr;
}

// Installs a fake backend with audio marked available for the life of the object.
class ScopedFakeAudio {
public:
    ScopedFakeAudio() : fOldAvailable(AudioAvailable)
    {
        Platform::SetAudioBackend(&fBackend);
        AudioAvailable = true;
    }
    ~ScopedFakeAudio()
    {
        AudioAvailable = fOldAvailable;
        Platform::SetAudioBackend(nullptr);
    }
    ScopedFakeAudio(const ScopedFakeAudio&) = delete;
    ScopedFakeAudio& operator=(const ScopedFakeAudio&) = delete;

    FakeAudioBackend* operator->() { return &fBackend; }
    FakeAudioBackend& Backend() { return fBackend; }

private:
    FakeAudioBackend fBackend;
    bool fOldAvailable;
};

} // namespace test
