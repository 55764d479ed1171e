// The recording window's pitch shift: a 60-second mono take at 44.1 kHz through the time
// stretcher at the slider's ends (+8, twice as long; -8, half as long), as each Play after a
// change of the slider runs it on the interface thread. Milliseconds per take.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/exportwindows/audiorecordingwnd.h"
#include "platform/media/dirac.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kSeconds = 60;

struct Take {
    std::vector<float> samples;
    size_t position = 0;

    static int32_t Read(float* destination, int32_t frames, void* user)
    {
        auto* self = static_cast<Take*>(user);
        const size_t count = std::min(static_cast<size_t>(frames), self->samples.size() - self->position);
        std::copy_n(self->samples.begin() + static_cast<std::ptrdiff_t>(self->position), count, destination);
        self->position += count;
        return static_cast<int32_t>(count);
    }
};

// A voice-like take: a few harmonics of a gliding pitch with a slow swell.
std::vector<float> MakeTake()
{
    std::vector<float> samples(static_cast<size_t>(kRate) * kSeconds);
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 2.0 * 3.14159265358979 * (180.0 + 40.0 * std::sin(t * 0.7)) / kRate;
        const double swell = 0.5 + 0.4 * std::sin(t * 2.3);
        samples[i] = static_cast<float>(swell * (0.5 * std::sin(phase) + 0.25 * std::sin(2 * phase) +
                                                 0.12 * std::sin(3 * phase)));
    }
    return samples;
}

void BM_PitchShift(benchmark::State& state)
{
    const int32_t k = static_cast<int32_t>(state.range(0));
    Take take;
    take.samples = MakeTake();
    const int64_t capacity = 2 * static_cast<int64_t>(take.samples.size());
    std::unique_ptr<float[]> output(new float[static_cast<size_t>(capacity)]);
    int64_t total = 0;
    for (auto _ : state) {
        take.position = 0;
        DiracStretcher* stretcher = DiracCreateInterleaved(200, 300, 1, static_cast<float>(kRate), Take::Read);
        DiracSetProperty(kDiracTimeFactor, AudioRecordingWnd::StretchFactor(k), stretcher);
        total = AudioRecordingWnd::PullStretched(stretcher, output.get(), capacity, 1,
                                                 static_cast<int64_t>(take.samples.size()), &take);
        DiracDestroy(stretcher);
        benchmark::DoNotOptimize(output.get());
    }
    state.counters["output_seconds"] = static_cast<double>(total) / kRate;
}

} // namespace

BENCHMARK(BM_PitchShift)->Arg(8)->Arg(-8)->Unit(benchmark::kMillisecond)->Iterations(3);
