// The effects that reshape a shape's coverage through a steep alpha ramp, over an elliptic shape
// that covers a 1920 x 1080 target: the angled pen (a nib convolution) at radii 8 and 30 and
// the sketchy edge (a box blur) at its default radius.
#include <benchmark/benchmark.h>

#include <cstring>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/styles/ss_angledpen.h"
#include "lib_kavo/styles/ss_sketchy.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

struct Target {
    Target()
    {
        document.SetShape(kWidth, kHeight);
        shape.Allocate(kWidth, kHeight, 32);
        image.Allocate(kWidth, kHeight, 32);
        scratch.Allocate(kWidth, kHeight, 32);
        shape.GetPixelBuffer(shapeBuffer);
        image.GetPixelBuffer(buffer);
        scratch.GetPixelBuffer(scratchBuffer);
        // An opaque ellipse touching the target's edges, transparent in the corners.
        const float halfWidth = kWidth / 2.0f, halfHeight = kHeight / 2.0f;
        for (int32_t y = 0; y < kHeight; ++y) {
            uint8_t* pixel = shapeBuffer.Row(y);
            for (int32_t x = 0; x < kWidth; ++x, pixel += 4) {
                const float u = (x + 0.5f - halfWidth) / halfWidth, v = (y + 0.5f - halfHeight) / halfHeight;
                pixel[0] = 40, pixel[1] = 90, pixel[2] = 200;
                pixel[3] = u * u + v * v <= 1.0f ? 255 : 0;
            }
        }
    }
    void Run(K_ShapeStyle& effect, benchmark::State& state)
    {
        for (auto _ : state) {
            state.PauseTiming();
            for (int32_t y = 0; y < kHeight; ++y)
                std::memcpy(buffer.Row(y), shapeBuffer.Row(y), static_cast<size_t>(kWidth) * 4);
            state.ResumeTiming();
            effect.FilterImage(&buffer, QV_Rect(0, 0, kWidth - 1, kHeight - 1), &scratchBuffer, &document, 1.0f);
            benchmark::DoNotOptimize(buffer.pixels);
        }
        state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    }

    KavoDoc document;
    QV_BaseImage shape, image, scratch;
    QV_PixelBuffer shapeBuffer, buffer, scratchBuffer;
};

void BM_AngledPen(benchmark::State& state)
{
    Target target;
    SS_AngledPen pen;
    pen.fRadius = static_cast<float>(state.range(0)) / kHeight;
    target.Run(pen, state);
}
BENCHMARK(BM_AngledPen)->ArgName("radius")->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_Sketchy(benchmark::State& state)
{
    Target target;
    SS_Sketchy sketchy;
    target.Run(sketchy, state);
}
BENCHMARK(BM_Sketchy)->Unit(benchmark::kMillisecond);

} // namespace
