// Records mono float samples from an input device into a buffer that grows up to 320 seconds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "framework/media/forward.h"

namespace Platform {
class AudioStream;
struct AudioDeviceInfo;
}

// The input device chosen in the recording window; -1 when none is chosen.
extern int32_t PreferredInputDevice;

// The buffer starts at ten seconds and doubles (20, 40, 80, 160, 320 seconds) while its
// capacity is at most 300 seconds. The audio thread never allocates: a grower thread prepares
// the doubled buffer, with the samples so far copied in, once the current one is half full,
// and the callback moves over to it at its next run, copying only the few samples stored
// since. Buffers left behind are freed on the interface thread (GetSound, Start, Stop), so a
// sound record that GetSound handed out stays readable until the next of those calls. When
// the buffer is full and cannot grow, the callback ends the stream and BufferFull tells why.
class QV_AudioRecorder {
public:
    static constexpr int32_t kFirstSeconds = 10;
    static constexpr int32_t kGrowthLimitSeconds = 300;
    static constexpr unsigned long kFramesPerBuffer = 256;

    QV_AudioRecorder();
    ~QV_AudioRecorder();
    QV_AudioRecorder(const QV_AudioRecorder&) = delete;
    QV_AudioRecorder& operator=(const QV_AudioRecorder&) = delete;

    bool OpenStream();
    // Opens the stream when needed, empties the buffer and records; records nothing when
    // the stream cannot be opened.
    void Start();
    void Stop();
    // Seconds recorded; 0 unless recording.
    float RecordedTime() const;
    // The recorder's record filled with the samples so far (shared with the recorder, which
    // keeps owning both).
    QV_SoundFile* GetSound();

    bool IsRecording() const { return fRecording.load(std::memory_order_acquire); }
    // True when the recording stopped because the buffer was full: 320 seconds, or no memory
    // for the next doubling.
    bool BufferFull() const { return fBufferFull.load(std::memory_order_acquire); }
    int32_t SampleCount() const { return fCount.load(std::memory_order_acquire); }
    // Samples the recording can take without stopping, a doubling already prepared included.
    int32_t Capacity() const;
    int32_t SampleRate() const { return fSampleRate; }
    int32_t Channels() const { return fChannels; }
    int32_t InputDevice() const { return fDevice; }

    // Stores incoming samples. Its signature is the audio library's callback; recorder is
    // the QV_AudioRecorder.
    static int StreamCallback(const float* input, float* output, unsigned long frameCount, void* recorder);

    // The rate a device records at: up to 44100, else the device's lowest.
    static int32_t RateForDevice(const Platform::AudioDeviceInfo& info);

private:
    // Buffer g holds the first capacity << g samples.
    static constexpr int32_t kGenerations = 6;

    int32_t GenerationCapacity(int32_t generation) const;
    int Store(const float* input, unsigned long sampleCount);
    bool MoveToGrownBuffer(int32_t& generation, float*& buffer, int32_t count);
    void Grow();
    void GrowLoop();
    void StartGrower();
    void StopGrower();
    // Frees the buffers the callback has left behind; interface thread only.
    void FreeOldBuffers();

    int32_t fSampleRate;
    int32_t fChannels;
    int32_t fDevice;
    bool fStreamStarted;
    Platform::AudioStream* fStream;
    QV_SoundFile* fSound;

    int32_t fFirstCapacity;
    std::atomic<float*> fBuffers[kGenerations];
    std::atomic<int32_t> fGeneration;
    // Samples the grower copied into the next buffer before handing it over.
    std::atomic<int32_t> fCopied;
    std::atomic<int32_t> fCount;
    std::atomic<bool> fRecording;
    std::atomic<bool> fBufferFull;

    std::thread fGrower;
    std::mutex fGrowerLock;
    std::condition_variable fGrowerWake;
    bool fGrowerStop;
    bool fGrowFailed;
};
