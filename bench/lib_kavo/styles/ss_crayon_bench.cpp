// The crayon over a shape that covers a whole 1920 x 1080 frame, at line widths of 10 and 1
// pixels, with and without erase to background. "strokes" is the stroke count N; each stroke
// tries up to N end points.
#include <benchmark/benchmark.h>

#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/render/xgraphics.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/ss_crayon.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// The brush the crayon looks for: an opaque 32 x 32 dab.
void ListBrush()
{
    if (FindBrush(SS_Crayon::kBrushName))
        return;
    K_Brush* brush = new K_Brush;
    brush->fName = SS_Crayon::kBrushName;
    for (QV_BaseImage* image : {&brush->fImage, &brush->fMaskImage}) {
        QV_PixelBuffer pixels;
        image->Allocate(32, 32, 32);
        image->GetPixelBuffer(pixels);
        FillImage(pixels, rgb_color{255, 255, 255, 255});
    }
    BrushList().Add(brush);
}

struct Frame {
    Frame()
    {
        BuildAlphaTables();
        ListBrush();
        document.SetShape(kWidth, kHeight);
        image.Allocate(kWidth, kHeight, 32);
        scratchImage.Allocate(kWidth, kHeight, 32);
        image.GetPixelBuffer(target);
        scratchImage.GetPixelBuffer(scratch);
        graphics.SetTarget(&target);
        graphics.fViewMode = VIEW_FRAME;
        graphics.BeginDraw();
        // The whole frame in view units: half the height is one unit.
        const float halfWidth = static_cast<float>(kWidth) / kHeight;
        bounds.Include(QV_Vector2(-halfWidth, -1.0f));
        bounds.Include(QV_Vector2(halfWidth, 1.0f));
    }
    void Run(benchmark::State& state, int32_t widthPixels, bool erase)
    {
        SS_Crayon crayon;
        crayon.fLineWidth.SetValue(0, static_cast<float>(widthPixels) / kHeight);
        crayon.fEraseToBackground = erase;
        crayon.fMinimizeRandomness = true;
        for (auto _ : state) {
            state.PauseTiming();
            FillImage(target, rgb_color{200, 120, 40, 255});
            state.ResumeTiming();
            crayon.Render(&graphics, &target, QV_Rect(0, 0, kWidth - 1, kHeight - 1), bounds, &scratch, &document,
                          nullptr, 1.0f, nullptr, true);
            benchmark::DoNotOptimize(target.pixels);
        }
        state.counters["strokes"] =
            SS_Crayon::StrokeCount(bounds.fMax.x - bounds.fMin.x, bounds.fMax.y - bounds.fMin.y,
                                   crayon.fLineWidth.Value(), crayon.fDensity.Value(), 1.0f, kHeight, kWidth * kHeight);
    }

    KavoDoc document;
    QV_BaseImage image, scratchImage;
    QV_PixelBuffer target, scratch;
    XGraphics graphics;
    QV_BoundingBox bounds;
};

void Crayon(benchmark::State& state)
{
    Frame frame;
    frame.Run(state, static_cast<int32_t>(state.range(0)), state.range(1) != 0);
}
BENCHMARK(Crayon)->ArgNames({"width", "erase"})->Args({10, 0})->Args({10, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Crayon)->ArgNames({"width", "erase"})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
