// The recorder behind the recording window: one input channel into a growing float buffer.
#include "framework/media/qv_audiorecorder.h"

#include "framework/core/application/qv_framework.h"
#include "framework/media/qv_soundfile.h"
#include "platform/media/platform_audio.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

// Captures input through an audio-library callback that runs while other threads read, with no
// lock between them: samples are written first, then fCount is published. fGeneration says which
// entry of fBuffers is current; it moves up in the callback while the stream runs and in Start
// while it does not. A second thread watches the fill level and publishes the next entry for the
// callback to take. Until the destructor, buffers are freed only below the current generation; the
// destructor frees the rest once the stream and that thread have stopped.
int32_t PreferredInputDevice = -1;

namespace {

constexpr int32_t kUsualRate = 44100;
// A listed rate this high or higher gives way to the next lower one.
constexpr double kHighRate = 44111;
// How often the grower looks at the fill level; the doubling is prepared at half full, seconds
// before it is needed.
constexpr std::chrono::milliseconds kGrowerPeriod(10);

} // namespace

QV_AudioRecorder::QV_AudioRecorder()
    : fSampleRate(kUsualRate),
      fChannels(1),
      fDevice(-1),
      fStreamStarted(false),
      fStream(nullptr),
      fSound(new QV_SoundFile),
      fFirstCapacity(0),
      fBuffers{},
      fGeneration(0),
      fCopied(0),
      fCount(0),
      fRecording(false),
      fBufferFull(false),
      fGrowerStop(false),
      fGrowFailed(false)
{
    if (PreferredInputDevice >= 0)
        fDevice = PreferredInputDevice;
    else
        fDevice = Platform::AudioDeviceFromEnvironment("PA_RECOMMENDED_INPUT_DEVICE");
    // A negative index means no choice yet, so the preference wins over the environment variable,
    // and that over the library's default.
    if (fDevice < 0)
        fDevice = Platform::AudioLibrary().DefaultInputDevice();
    Platform::AudioDeviceInfo info;
    if (fDevice >= 0 && Platform::AudioLibrary().DeviceInfo(fDevice, info))
        fSampleRate = RateForDevice(info);
    fFirstCapacity = fSampleRate * fChannels * kFirstSeconds;
    // At 44100 Hz this is 44100 * 1 * 10 = 441000 samples. When the allocation fails the capacity
    // becomes 0, so Store reports a full buffer at the first sample instead of writing through
    // null.
    fBuffers[0] = new (std::nothrow) float[fFirstCapacity];
    if (!fBuffers[0].load())
        fFirstCapacity = 0;
}

QV_AudioRecorder::~QV_AudioRecorder()
{
    if (fStreamStarted)
        Stop();
    StopGrower();
    delete fStream;
    for (auto& buffer : fBuffers)
        delete[] buffer.exchange(nullptr);
    // The record only borrowed the buffer.
    fSound->fSamples = nullptr;
    delete fSound;
}

// A negative count means sampleRates holds a range, lowest then highest: 8000 to 96000 gives
// 44100, 48000 to 96000 gives 48000. Otherwise it is a list, walked down from its end, so it has
// to be in rising order: 44100, 48000, 96000 gives 44100, and 48000, 96000 stops at index 0 with
// 48000.
int32_t QV_AudioRecorder::RateForDevice(const Platform::AudioDeviceInfo& info)
{
    if (info.sampleRateCount < 0) {
        double lowest = info.sampleRates[0];
        double highest = info.sampleRates[1];
        double rate = std::round(highest);
        if (rate > kUsualRate)
            rate = lowest > kUsualRate ? std::round(lowest) : kUsualRate;
        return static_cast<int32_t>(rate);
    }
    if (info.sampleRateCount == 0)
        return kUsualRate;
    int32_t index = info.sampleRateCount - 1;
    while (info.sampleRates[index] >= kHighRate && index > 0)
        index--;
    return static_cast<int32_t>(info.sampleRates[index]);
}

bool QV_AudioRecorder::OpenStream()
{
    if (!AudioAvailable)
        return false;
    if (fStream)
        return true;
    if (!Platform::AudioDeviceExists(fDevice) || fChannels < 1)
        return false;
    Platform::AudioStreamSetup setup;
    setup.inputDevice = fDevice;
    setup.inputChannels = fChannels;
    setup.sampleRate = fSampleRate;
    setup.framesPerBuffer = kFramesPerBuffer;
    setup.callback = StreamCallback;
    setup.userData = this;
    fStream = Platform::OpenAudioStream(setup);
    return fStream != nullptr;
}

void QV_AudioRecorder::Start()
{
    if (IsRecording())
        Stop();
    bool open = OpenStream();
    // A doubling prepared during the last recording becomes the buffer of this one; nothing
    // copied into it is kept.
    int32_t generation = fGeneration.load(std::memory_order_acquire);
    if (generation + 1 < kGenerations && fBuffers[generation + 1].load(std::memory_order_acquire))
        fGeneration.store(generation + 1, std::memory_order_release);
    fCopied.store(0, std::memory_order_relaxed);
    FreeOldBuffers();
    fCount.store(0, std::memory_order_release);
    fBufferFull.store(false, std::memory_order_release);
    fGrowFailed = false;
    // Must be set before the stream starts, because the callback drops whatever arrives while it
    // is false.
    fRecording.store(true, std::memory_order_release);
    if (!open)
        return;
    StartGrower();
    // A stream that ended on its own (a full buffer) must be stopped before it can start again.
    if (fStreamStarted && !fStream->IsActive())
        fStream->Stop();
    if (!fStreamStarted || !fStream->IsActive())
        fStreamStarted = fStream->Start();
}

// The stream stops first so that no callback is storing while the rest is torn down. The count and
// the current buffer stay, so GetSound still delivers the recording afterwards, though
// RecordedTime drops to 0.
void QV_AudioRecorder::Stop()
{
    if (fStreamStarted)
        fStream->Stop();
    StopGrower();
    fRecording.store(false, std::memory_order_release);
    fStreamStarted = false;
    FreeOldBuffers();
}

float QV_AudioRecorder::RecordedTime() const
{
    if (!IsRecording() || fSampleRate <= 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(SampleCount()) / (fChannels * fSampleRate));
}

QV_SoundFile* QV_AudioRecorder::GetSound()
{
    FreeOldBuffers();
    // The count must belong to the buffer read with it: when the callback moved to a grown
    // buffer in between, read both again.
    int32_t generation, count;
    do {
        generation = fGeneration.load(std::memory_order_acquire);
        count = fCount.load(std::memory_order_acquire);
    } while (generation != fGeneration.load(std::memory_order_acquire));
    fSound->fSampleRate = fSampleRate;
    fSound->fChannels = fChannels;
    fSound->fFrames = count / fChannels;
    fSound->fTotalSamples = count;
    fSound->fFramesRead = fSound->fFrames;
    fSound->fSamples = fBuffers[generation].load(std::memory_order_acquire);
    return fSound;
}

// A first capacity of 441000 gives 882000 for generation 1 and 14112000, or 320 seconds, for
// generation 5, the last.
int32_t QV_AudioRecorder::GenerationCapacity(int32_t generation) const
{
    return fFirstCapacity << generation;
}

int32_t QV_AudioRecorder::Capacity() const
{
    int32_t generation = fGeneration.load(std::memory_order_acquire);
    if (generation + 1 < kGenerations && fBuffers[generation + 1].load(std::memory_order_acquire))
        generation++;
    return fBuffers[generation].load(std::memory_order_acquire) ? GenerationCapacity(generation) : 0;
}

int QV_AudioRecorder::StreamCallback(const float* input, float*, unsigned long frameCount, void* recorder)
{
    auto* self = static_cast<QV_AudioRecorder*>(recorder);
    if (!self || !input || !self->IsRecording())
        return 0;
    return self->Store(input, frameCount * self->fChannels);
}

// Returns 1 to end the stream, 0 to go on. With 440900 of 441000 samples stored and 256 arriving,
// 100 fit; then the grown buffer is tried once more, and without one the other 156 are dropped.
// The relaxed loads suffice because only the callback changes these values while the stream runs.
int QV_AudioRecorder::Store(const float* input, unsigned long sampleCount)
{
    int32_t generation = fGeneration.load(std::memory_order_relaxed);
    float* buffer = fBuffers[generation].load(std::memory_order_relaxed);
    int32_t count = fCount.load(std::memory_order_relaxed);
    MoveToGrownBuffer(generation, buffer, count);
    for (unsigned long i = 0; i < sampleCount; ++i) {
        if (count == GenerationCapacity(generation) && !MoveToGrownBuffer(generation, buffer, count)) {
            fCount.store(count, std::memory_order_release);
            fBufferFull.store(true, std::memory_order_release);
            return 1;
        }
        buffer[count++] = input[i];
    }
    fCount.store(count, std::memory_order_release);
    return 0;
}

// Copies just what came in after the grower's copy: with fCopied at 220672 and count at 221184,
// 512 samples. On success the caller's generation and buffer are moved along too; on failure they
// are untouched.
bool QV_AudioRecorder::MoveToGrownBuffer(int32_t& generation, float*& buffer, int32_t count)
{
    if (generation + 1 >= kGenerations)
        return false;
    float* grown = fBuffers[generation + 1].load(std::memory_order_acquire);
    if (!grown)
        return false;
    int32_t copied = fCopied.load(std::memory_order_relaxed);
    if (count > copied)
        std::memcpy(grown + copied, buffer + copied, static_cast<size_t>(count - copied) * sizeof(float));
    generation++;
    buffer = grown;
    // Has to follow the copy: once the new generation is visible, FreeOldBuffers may delete the
    // old buffer.
    fGeneration.store(generation, std::memory_order_release);
    return true;
}

void QV_AudioRecorder::Grow()
{
    int32_t generation = fGeneration.load(std::memory_order_acquire);
    int32_t capacity = GenerationCapacity(generation);
    if (fGrowFailed || capacity == 0 || generation + 1 >= kGenerations)
        return;
    if (fBuffers[generation + 1].load(std::memory_order_acquire))
        return;
    // A 160 second buffer is still below the limit and doubles to 320; a 320 second one does not.
    if (capacity > fSampleRate * fChannels * kGrowthLimitSeconds)
        return;
    int32_t count = fCount.load(std::memory_order_acquire);
    if (count < capacity / 2)
        return;
    float* grown = new (std::nothrow) float[static_cast<size_t>(capacity) * 2];
    if (!grown) {
        // Keeps the loop from trying the allocation again every period; Start clears it while no
        // grower runs.
        fGrowFailed = true;
        return;
    }
    // Needs no lock, since the callback only appends beyond count, and this buffer cannot be left
    // behind before its successor is published.
    std::memcpy(grown, fBuffers[generation].load(std::memory_order_acquire), static_cast<size_t>(count) * sizeof(float));
    fCopied.store(count, std::memory_order_relaxed);
    // The release store comes last, so a callback that sees the pointer also sees the copied
    // samples and fCopied.
    fBuffers[generation + 1].store(grown, std::memory_order_release);
}

void QV_AudioRecorder::GrowLoop()
{
    std::unique_lock<std::mutex> lock(fGrowerLock);
    while (!fGrowerStop) {
        // Grow runs unlocked, so StopGrower can set the flag during a long copy; the join still
        // waits for that copy to end.
        lock.unlock();
        Grow();
        lock.lock();
        fGrowerWake.wait_for(lock, kGrowerPeriod, [this] { return fGrowerStop; });
    }
}

void QV_AudioRecorder::StartGrower()
{
    if (fGrower.joinable())
        return;
    fGrowerStop = false;
    fGrower = std::thread(&QV_AudioRecorder::GrowLoop, this);
}

void QV_AudioRecorder::StopGrower()
{
    if (!fGrower.joinable())
        return;
    {
        // Setting the flag under the lock keeps the wake-up from falling between the loop's check
        // and its wait. The lock must be released before the join, or GrowLoop could never take it
        // again.
        std::lock_guard<std::mutex> lock(fGrowerLock);
        fGrowerStop = true;
    }
    fGrowerWake.notify_all();
    fGrower.join();
}

// Entries are exchanged for null, so repeated calls delete nothing twice. A doubling already
// prepared lies above the current generation and is kept.
void QV_AudioRecorder::FreeOldBuffers()
{
    int32_t generation = fGeneration.load(std::memory_order_acquire);
    for (int32_t i = 0; i < generation; ++i)
        delete[] fBuffers[i].exchange(nullptr);
}
