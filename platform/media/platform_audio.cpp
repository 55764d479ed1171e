// PortAudio v19 behind the device and stream calls the framework was written against.
#include "platform/media/platform_audio.h"

#include "platform/system/platform_log.h"

#include <portaudio.h>

#include <climits>
#include <cstdlib>
#include <mutex>

namespace Platform {

namespace {

// Wraps one PortAudio stream. Open hands the library this object's address as the callback's user
// data, so the object has to stay in place until the destructor has closed the stream. Start, Stop
// and IsActive need a successful Open first.
class PortAudioStream : public AudioStream {
public:
    PortAudioStream(AudioCallback callback, void* userData) : fCallback(callback), fUserData(userData) {}
    ~PortAudioStream() override
    {
        // The handle is null before Open and after a failed one, so a stream that was not opened
        // is deleted without reaching the library.
        if (fStream)
            Pa_CloseStream(fStream);
    }

    bool Open(const AudioStreamSetup& setup)
    {
        // Both blocks are filled even for an unused direction; Parameters copes with device -1,
        // and a block whose direction is unused is replaced by null below, which tells PortAudio
        // to leave that direction out.
        PaStreamParameters input = Parameters(setup.inputDevice, setup.inputChannels, true);
        PaStreamParameters output = Parameters(setup.outputDevice, setup.outputChannels, false);
        bool useInput = setup.inputDevice >= 0 && setup.inputChannels > 0;
        bool useOutput = setup.outputDevice >= 0 && setup.outputChannels > 0;
        if (!useInput && !useOutput)
            return false;
        PaError error = Pa_OpenStream(&fStream, useInput ? &input : nullptr, useOutput ? &output : nullptr,
                                      setup.sampleRate, setup.framesPerBuffer, paNoFlag, Forward, this);
        if (error != paNoError) {
            // The destructor closes whatever handle it finds, so a failed open must leave null
            // behind.
            fStream = nullptr;
            return false;
        }
        return true;
    }

    bool Start() override { return Pa_StartStream(fStream) == paNoError; }
    bool Stop() override { return Pa_StopStream(fStream) == paNoError; }
    // The library answers 1 for active, 0 for inactive and a negative number for an error;
    // comparing with 1 makes an error count as inactive.
    bool IsActive() const override { return Pa_IsStreamActive(fStream) == 1; }

private:
    static PaStreamParameters Parameters(int device, int channels, bool input)
    {
        PaStreamParameters parameters{};
        parameters.device = device;
        parameters.channelCount = channels;
        parameters.sampleFormat = paFloat32;
        // Without device information the suggested latency stays 0 from the initialiser.
        const PaDeviceInfo* info = device >= 0 ? Pa_GetDeviceInfo(device) : nullptr;
        // The old interface asked for a number of buffers; the lowest latency is its nearest match.
        if (info)
            parameters.suggestedLatency = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
        return parameters;
    }

    // Static because the C library takes a plain function pointer; the object comes back through
    // userData. It runs on the audio thread, so whatever fCallback touches is shared with the
    // threads that control the stream.
    static int Forward(const void* input, void* output, unsigned long frameCount,
                       const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* userData)
    {
        auto* stream = static_cast<PortAudioStream*>(userData);
        int result = stream->fCallback(static_cast<const float*>(input), static_cast<float*>(output), frameCount,
                                       stream->fUserData);
        // A result other than 0 ends the stream; paComplete lets the buffers already produced play
        // out, where paAbort would drop them.
        return result == 0 ? paContinue : paComplete;
    }

    PaStream* fStream = nullptr;
    AudioCallback fCallback;
    void* fUserData;
};

// The old interface listed each device's rates; this one only answers whether a rate works,
// so the usual rates are tried one by one.
const double kStandardRates[] = { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 192000 };

class PortAudioBackend : public AudioBackend {
public:
    bool Initialize() override
    {
        // ALSA and JACK report every device and server they fail to find, dozens of lines on
        // a machine without sound; the framework reports missing audio through its own flag.
        RouteLibraryLogs();
        return Pa_Initialize() == paNoError;
    }
    void Terminate() override { Pa_Terminate(); }
    int DeviceCount() override
    {
        int count = Pa_GetDeviceCount();
        // A negative count is an error code, for instance when the library is not initialised.
        // Turned into 0, it makes the range checks built on this count refuse every device number.
        return count > 0 ? count : 0;
    }

    bool DeviceInfo(int device, AudioDeviceInfo& info) override
    {
        const PaDeviceInfo* source = device >= 0 && device < DeviceCount() ? Pa_GetDeviceInfo(device) : nullptr;
        if (!source)
            return false;
        // Clears whatever the caller's structure held: sampleRateCount serves below as the
        // position to append at and must start at 0.
        info = AudioDeviceInfo();
        info.name = source->name ? source->name : "";
        info.maxInputChannels = source->maxInputChannels;
        info.maxOutputChannels = source->maxOutputChannels;
        bool input = source->maxInputChannels > 0;
        PaStreamParameters parameters{};
        parameters.device = device;
        // The rates are tried in one direction: a device with inputs as mono input, one with
        // outputs alone as stereo, or mono if it has a single channel. So 2 inputs and 2 outputs
        // are asked for 1 input channel, 0 inputs and 8 outputs for 2 output channels.
        parameters.channelCount = input ? 1 : (source->maxOutputChannels >= 2 ? 2 : 1);
        parameters.sampleFormat = paFloat32;
        parameters.suggestedLatency = input ? source->defaultLowInputLatency : source->defaultLowOutputLatency;
        for (double rate : kStandardRates) {
            PaError answer = Pa_IsFormatSupported(input ? &parameters : nullptr, input ? nullptr : &parameters, rate);
            // The table ascends, so the list does too, as AudioDeviceInfo requires.
            if (answer == paFormatIsSupported && info.sampleRateCount < kMaxListedRates)
                info.sampleRates[info.sampleRateCount++] = rate;
        }
        // A device that refuses the whole table still lists one rate, its own default, when that
        // is positive.
        if (info.sampleRateCount == 0 && source->defaultSampleRate > 0)
            info.sampleRates[info.sampleRateCount++] = source->defaultSampleRate;
        return true;
    }

    int DefaultInputDevice() override { return Found(Pa_GetDefaultInputDevice()); }
    int DefaultOutputDevice() override { return Found(Pa_GetDefaultOutputDevice()); }

    AudioStream* OpenStream(const AudioStreamSetup& setup) override
    {
        auto* stream = new PortAudioStream(setup.callback, setup.userData);
        // A stream that failed to open is freed here; one that opened belongs to the caller.
        if (!stream->Open(setup)) {
            delete stream;
            return nullptr;
        }
        return stream;
    }

private:
    static int Found(PaDeviceIndex device) { return device == paNoDevice ? -1 : device; }
};

// Guards the count and the installed pointer below. It is not recursive, so code that holds it
// calls CurrentBackend, not AudioLibrary, which would lock it again.
std::mutex gLibraryMutex;
int gUseCount = 0;
AudioBackend* gInstalled = nullptr;

// The caller holds gLibraryMutex.
AudioBackend& CurrentBackend()
{
    static PortAudioBackend system;
    return gInstalled ? *gInstalled : system;
}

} // namespace

AudioBackend& AudioLibrary()
{
    // The lock covers the choice alone; calls made through the returned reference run without it.
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    return CurrentBackend();
}

void SetAudioBackend(AudioBackend* backend)
{
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    // The use count is not kept per backend: AudioTerminate reaches whichever backend is installed
    // at that moment, so swap while the count is 0.
    gInstalled = backend;
}

bool AudioInitialize()
{
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    AudioBackend& backend = CurrentBackend();
    // The first user starts the library and later ones just raise the count. A failed start leaves
    // the count at 0, so the next call tries again.
    if (gUseCount == 0 && !backend.Initialize())
        return false;
    gUseCount++;
    return true;
}

void AudioTerminate()
{
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    AudioBackend& backend = CurrentBackend();
    // Testing the count before lowering it keeps a surplus call from driving it below 0. After two
    // initialisations the first call here leaves 1 and the second shuts the library down.
    if (gUseCount > 0 && --gUseCount == 0)
        backend.Terminate();
}

bool AudioDeviceExists(int device)
{
    return device >= 0 && device < AudioLibrary().DeviceCount();
}

int AudioDeviceFromEnvironment(const char* variable)
{
    const char* text = variable ? std::getenv(variable) : nullptr;
    if (!text || !*text)
        return -1;
    char* end = nullptr;
    long device = std::strtol(text, &end, 10);
    // The whole text must be a number: "3" gives 3, while "3x" stops at the x and is refused. The
    // INT_MAX test comes before the cast, which could otherwise turn a large number into a
    // valid-looking device.
    if (*end != 0 || device < 0 || device > INT_MAX || !AudioDeviceExists(static_cast<int>(device)))
        return -1;
    return static_cast<int>(device);
}

AudioStream* OpenAudioStream(const AudioStreamSetup& setup)
{
    if (!setup.callback || setup.sampleRate < 1000 || setup.sampleRate > 200000)
        return nullptr;
    return AudioLibrary().OpenStream(setup);
}

} // namespace Platform
