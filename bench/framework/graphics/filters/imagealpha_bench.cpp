// The alpha rows over a 400 x 400 picture, the size the trace dialog's preview has at most, at
// each level the processor has: the last argument is 0 scalar, 1 SSE2, 2 AVX2. The scalar rows
// are the per-pixel loops the steps started as.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/graphics/filters/imagealpha.h"

namespace {

constexpr int32_t kSide = 400;

// Random colours over alphas mostly clear or solid, a photo cut out over transparency.
struct Picture {
    std::vector<uint8_t> source;
    std::vector<uint8_t> dest;
    std::vector<uint8_t> rgba;

    Picture() : source(4 * kSide * kSide), dest(source.size()), rgba(source.size())
    {
        std::mt19937 random(11);
        for (size_t i = 0; i < source.size(); ++i) {
            const bool alpha = i % 4 == 3;
            const uint32_t pick = random() % 4;
            source[i] = static_cast<uint8_t>(!alpha ? random() : pick == 0 ? 0 : pick == 1 ? 11 : 255);
            dest[i] = static_cast<uint8_t>(random());
        }
    }

    uint8_t* Row(std::vector<uint8_t>& pixels, int32_t y) { return pixels.data() + 4 * static_cast<size_t>(y) * kSide; }
};

template <typename Body>
void AtLevel(benchmark::State& state, Body body)
{
    const AlphaRows* rows = AlphaRowsAt(static_cast<KernelLevel>(state.range(0)));
    if (rows == nullptr) {
        state.SkipWithError("level not available on this processor");
        return;
    }
    Picture picture;
    for (auto _ : state) {
        for (int32_t y = 0; y < kSide; ++y)
            body(*rows, picture, y);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_WhitenClear(benchmark::State& state)
{
    // A copy of the source each time, so every pass meets the clear pixels again.
    AtLevel(state, [](const AlphaRows& rows, Picture& p, int32_t y) {
        std::copy(p.Row(p.source, y), p.Row(p.source, y) + 4 * kSide, p.Row(p.dest, y));
        rows.whitenClear(p.Row(p.dest, y), kSide, 12);
    });
}

void BM_CopyOnly(benchmark::State& state)
{
    // The copy BM_WhitenClear makes, to subtract from it.
    AtLevel(state, [](const AlphaRows&, Picture& p, int32_t y) {
        std::copy(p.Row(p.source, y), p.Row(p.source, y) + 4 * kSide, p.Row(p.dest, y));
    });
}

void BM_BlueToAlpha(benchmark::State& state)
{
    AtLevel(state, [](const AlphaRows& rows, Picture& p, int32_t y) {
        rows.blueToAlpha(p.Row(p.source, y), p.Row(p.dest, y), kSide);
    });
}

void BM_AlphaToGrey(benchmark::State& state)
{
    AtLevel(state, [](const AlphaRows& rows, Picture& p, int32_t y) {
        rows.alphaToGrey(p.Row(p.source, y), p.Row(p.dest, y), kSide);
    });
}

void BM_OpaqueRgba(benchmark::State& state)
{
    AtLevel(state, [](const AlphaRows& rows, Picture& p, int32_t y) {
        rows.opaqueRgba(p.Row(p.source, y), p.Row(p.rgba, y), kSide, 12);
    });
}

} // namespace

BENCHMARK(BM_WhitenClear)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyOnly)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlueToAlpha)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaToGrey)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpaqueRgba)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
