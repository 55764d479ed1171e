// The crayon over a shape that covers a whole 1920 x 1080 frame, at line widths of 10 and 1
// pixels, with and without erase to background. "strokes" is the stroke count N; each stroke
// tries up to N end points.
#include "bench/lib_kavo/styles/effectframe.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/ss_crayon.h"

namespace {

using bench::EffectFrame;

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

void Crayon(benchmark::State& state)
{
    ListBrush();
    EffectFrame frame;
    frame.graphics.fViewMode = VIEW_FRAME;
    frame.graphics.BeginDraw();
    // The whole frame in view units: half the height is one unit.
    const float halfWidth = static_cast<float>(EffectFrame::kWidth) / EffectFrame::kHeight;
    QV_BoundingBox bounds;
    bounds.Include(QV_Vector2(-halfWidth, -1.0f));
    bounds.Include(QV_Vector2(halfWidth, 1.0f));

    SS_Crayon crayon;
    crayon.fLineWidth.SetValue(0, static_cast<float>(state.range(0)) / EffectFrame::kHeight);
    crayon.fEraseToBackground = state.range(1) != 0;
    crayon.fMinimizeRandomness = true;
    frame.Run(state, crayon, bounds, [&frame] { FillImage(frame.target, rgb_color{200, 120, 40, 255}); });
    state.counters["strokes"] = SS_Crayon::StrokeCount(2.0f * halfWidth, 2.0f, crayon.fLineWidth.Value(),
                                                       crayon.fDensity.Value(), 1.0f, EffectFrame::kHeight,
                                                       EffectFrame::kWidth * EffectFrame::kHeight);
}
BENCHMARK(Crayon)->ArgNames({"width", "erase"})->Args({10, 0})->Args({10, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(Crayon)->ArgNames({"width", "erase"})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
