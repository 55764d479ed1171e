// Shared by the shape effect benchmarks: a 1920 x 1080 target and scratch image, a document of
// that frame and a drawing context on the target.
#pragma once

#include <benchmark/benchmark.h>

#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace bench {

struct EffectFrame {
    static constexpr int32_t kWidth = 1920;
    static constexpr int32_t kHeight = 1080;

    EffectFrame()
    {
        BuildAlphaTables();
        document.SetShape(kWidth, kHeight);
        image.Allocate(kWidth, kHeight, 32);
        scratchImage.Allocate(kWidth, kHeight, 32);
        image.GetPixelBuffer(target);
        scratchImage.GetPixelBuffer(scratch);
        graphics.SetTarget(&target);
    }
    QV_Rect Whole() const { return QV_Rect(0, 0, kWidth - 1, kHeight - 1); }

    // Times the effect's render over the whole target, refilled untimed before each run;
    // finalRender false renders as the editor draws live.
    template <typename Refill>
    void Run(benchmark::State& state, K_ShapeStyle& effect, const QV_BoundingBox& bounds, Refill refill,
             bool finalRender = true)
    {
        for (auto _ : state) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
            effect.Render(&graphics, &target, Whole(), bounds, &scratch, &document, nullptr, 1.0f, nullptr,
                          finalRender);
            benchmark::DoNotOptimize(target.pixels);
        }
        state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
    }

    KavoDoc document;
    QV_BaseImage image, scratchImage;
    QV_PixelBuffer target, scratch;
    XGraphics graphics;
};

} // namespace bench
