// The audio library's devices and streams, in the shape the framework's player and recorder use.
#pragma once

#include <string>

namespace Platform {

// The rates a device takes: with a negative count, any rate from sampleRates[0] to
// sampleRates[1]; otherwise a list of sampleRateCount rates in ascending order.
constexpr int kMaxListedRates = 16;
struct AudioDeviceInfo {
    std::string name;
    int maxInputChannels = 0;
    int maxOutputChannels = 0;
    int sampleRateCount = 0;
    double sampleRates[kMaxListedRates] = {};
};

// Called on the audio thread for each buffer of interleaved 32-bit floats: input is null for
// an output-only stream and output null for an input-only one. 0 goes on; 1 ends the stream
// once this buffer has played.
using AudioCallback = int (*)(const float* input, float* output, unsigned long frameCount, void* userData);

// A device number of -1 (or a channel count of 0) leaves that direction unused.
struct AudioStreamSetup {
    int inputDevice = -1;
    int inputChannels = 0;
    int outputDevice = -1;
    int outputChannels = 0;
    double sampleRate = 0;
    unsigned long framesPerBuffer = 0;
    AudioCallback callback = nullptr;
    void* userData = nullptr;
};

// An open stream; deleting it stops and closes it.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual bool Start() = 0;
    // Returns once the callback has stopped running.
    virtual bool Stop() = 0;
    // False once stopped, or after the callback asked to end.
    virtual bool IsActive() const = 0;
};

// The library behind the streams: the system's, or a stand-in that tests install.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual bool Initialize() = 0;
    virtual void Terminate() = 0;
    virtual int DeviceCount() = 0;
    virtual bool DeviceInfo(int device, AudioDeviceInfo& info) = 0;
    // -1 when there is none.
    virtual int DefaultInputDevice() = 0;
    virtual int DefaultOutputDevice() = 0;
    // Null when the stream cannot be opened.
    virtual AudioStream* OpenStream(const AudioStreamSetup& setup) = 0;
};

// The backend in use: the system's audio library unless a test installed another. Null
// restores the system's. The installed backend stays owned by the caller.
AudioBackend& AudioLibrary();
void SetAudioBackend(AudioBackend* backend);

// Counted: every successful AudioInitialize needs one AudioTerminate; the library is shut
// down when the count returns to 0. With no sound card initialising still succeeds with no
// devices.
bool AudioInitialize();
void AudioTerminate();

// True when device is a number the library lists.
bool AudioDeviceExists(int device);
// The device that the environment variable names by number, when that device exists; else -1.
int AudioDeviceFromEnvironment(const char* variable);

// Opens a stream of 32-bit floats; rates outside 1000 ... 200000 and setups without a
// callback are refused. Null on failure.
AudioStream* OpenAudioStream(const AudioStreamSetup& setup);

} // namespace Platform
