// The time stretcher over Rubber Band, whose push model (process input, retrieve output) is
// turned into the pull model the callers expect.
//
// Design note. Rubber Band runs in real-time mode, which needs no study pass over the whole
// input: each pull retrieves what is available and otherwise reads the block the stretcher
// asks for from the callback. Real-time mode adds no padding of its own, so the first pull
// feeds the preferred start pad of silence and the output's start delay is dropped; the output
// starts in step with the input. At the end of the input a tail of silence flushes what the
// stretcher still holds, and the output is cut at the input's length times the factor, so that
// it lasts exactly that long.
#include "platform/media/dirac.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The largest block fed or retrieved at once, in frames.
constexpr size_t kBlockFrames = 4096;
constexpr float kLowestRate = 1000.0f;
constexpr float kHighestRate = 200000.0f;

} // namespace

struct DiracStretcher {
    DiracStretcher(size_t rate, int32_t channelCount, DiracReadCallback callback)
        : stretcher(rate, static_cast<size_t>(channelCount), RubberBand::RubberBandStretcher::OptionProcessRealTime),
          channels(channelCount),
          read(callback),
          interleaved(kBlockFrames * static_cast<size_t>(channelCount)),
          planes(static_cast<size_t>(channelCount), std::vector<float>(kBlockFrames)),
          pointers(static_cast<size_t>(channelCount))
    {
        for (size_t channel = 0; channel < planes.size(); ++channel)
            pointers[channel] = planes[channel].data();
        stretcher.setMaxProcessSize(kBlockFrames);
    }

    void Start();
    // Reads one block through the callback and processes it; at the end of the input, the
    // tail of silence and the final block follow.
    void Feed(void* userData);
    void ProcessSilence(size_t frames);
    // Output frames owed for the input read so far.
    int64_t Owed() const { return static_cast<int64_t>(std::llround(owed)); }
    // Up to wanted frames of what is available into output; returns how many it wrote, 0 while
    // the start delay is being dropped.
    int32_t Retrieve(float* output, size_t wanted);
    void Process(size_t frames, bool final);

    RubberBand::RubberBandStretcher stretcher;
    int32_t channels;
    DiracReadCallback read;
    bool started = false;
    bool inputEnded = false;
    // Output frames still to be dropped at the start.
    size_t delayLeft = 0;
    double owed = 0.0;
    int64_t delivered = 0;
    std::vector<float> interleaved;
    std::vector<std::vector<float>> planes;
    std::vector<float*> pointers;
};

void DiracStretcher::Start()
{
    started = true;
    ProcessSilence(stretcher.getPreferredStartPad());
    delayLeft = stretcher.getStartDelay();
}

void DiracStretcher::ProcessSilence(size_t frames)
{
    for (auto& plane : planes)
        std::fill(plane.begin(), plane.end(), 0.0f);
    while (frames > 0) {
        const size_t block = std::min(frames, kBlockFrames);
        Process(block, false);
        frames -= block;
    }
}

void DiracStretcher::Process(size_t frames, bool final)
{
    const float* const* input = pointers.data();
    stretcher.process(input, frames, final);
}

void DiracStretcher::Feed(void* userData)
{
    const size_t required = stretcher.getSamplesRequired();
    const int32_t wanted = static_cast<int32_t>(std::max<size_t>(1, std::min(required, kBlockFrames)));
    // A callback that claims more than it was asked for is held to what was asked.
    const int32_t given = std::min(wanted, read(interleaved.data(), wanted, userData));
    if (given <= 0) {
        inputEnded = true;
        ProcessSilence(stretcher.getPreferredStartPad() + kBlockFrames);
        Process(0, true);
        return;
    }
    const size_t frames = static_cast<size_t>(given);
    for (size_t channel = 0; channel < planes.size(); ++channel) {
        for (size_t frame = 0; frame < frames; ++frame)
            planes[channel][frame] = interleaved[frame * static_cast<size_t>(channels) + channel];
    }
    owed += static_cast<double>(frames) * stretcher.getTimeRatio();
    Process(frames, false);
}

int32_t DiracStretcher::Retrieve(float* output, size_t wanted)
{
    const size_t available = static_cast<size_t>(stretcher.available());
    float* const* planesOut = pointers.data();
    if (delayLeft > 0) {
        delayLeft -= stretcher.retrieve(planesOut, std::min({ available, delayLeft, kBlockFrames }));
        return 0;
    }
    const size_t frames = stretcher.retrieve(planesOut, std::min({ available, wanted, kBlockFrames }));
    for (size_t frame = 0; frame < frames; ++frame) {
        for (size_t channel = 0; channel < planes.size(); ++channel)
            output[frame * static_cast<size_t>(channels) + channel] = planes[channel][frame];
    }
    return static_cast<int32_t>(frames);
}

DiracStretcher* DiracCreateInterleaved(int32_t, int32_t, int32_t channels, float sampleRate, DiracReadCallback read)
{
    if (channels < 1 || !read || !(sampleRate >= kLowestRate && sampleRate <= kHighestRate))
        return nullptr;
    try {
        return new DiracStretcher(static_cast<size_t>(std::lround(sampleRate)), channels, read);
    } catch (...) {
        // The library's allocations throw; the caller only learns that there is no stretcher.
        return nullptr;
    }
}

int32_t DiracSetProperty(int32_t property, double value, DiracStretcher* stretcher)
{
    if (!stretcher || property != kDiracTimeFactor)
        return -1;
    if (!(value >= kDiracSmallestFactor && value <= kDiracLargestFactor))
        return -1;
    stretcher->stretcher.setTimeRatio(value);
    return 0;
}

int32_t DiracProcessInterleaved(float* output, int32_t frames, void* userData, DiracStretcher* stretcher)
{
    if (!stretcher || !output || frames <= 0)
        return 0;
    try {
        if (!stretcher->started)
            stretcher->Start();
        int32_t produced = 0;
        while (produced < frames) {
            const bool ended = stretcher->inputEnded;
            const int64_t owed = stretcher->Owed() - stretcher->delivered;
            if (ended && owed <= 0)
                break;
            const int available = stretcher->stretcher.available();
            if (available > 0) {
                float* at = output + static_cast<size_t>(produced) * static_cast<size_t>(stretcher->channels);
                const int64_t wanted = ended ? std::min<int64_t>(frames - produced, owed) : frames - produced;
                const int32_t got = stretcher->Retrieve(at, static_cast<size_t>(wanted));
                produced += got;
                stretcher->delivered += got;
                continue;
            }
            if (available < 0 || ended)
                break;
            stretcher->Feed(userData);
        }
        return produced;
    } catch (...) {
        return 0;
    }
}

void DiracDestroy(DiracStretcher* stretcher)
{
    delete stretcher;
}
