// The effects that reshape a shape's coverage through a steep alpha ramp, over a shape that
// covers a whole 1920 x 1080 frame: the angled pen (a nib convolution) at radii 8 and 30 and
// the sketchy edge (a box blur) at its default radius.
#include "bench/lib_kavo/styles/effectframe.h"
#include "lib_kavo/styles/ss_angledpen.h"
#include "lib_kavo/styles/ss_sketchy.h"

namespace {

using bench::EffectFrame;

// An opaque shape over all of the target but a 40-pixel margin, so the effects have edges.
void Run(benchmark::State& state, K_ShapeStyle& effect)
{
    EffectFrame frame;
    frame.Run(state, effect, QV_BoundingBox(), [&frame] {
        FillImage(frame.target, rgb_color {});
        FillImageRect(frame.target, rgb_color { 200, 120, 40, 255 }, 40, 40, EffectFrame::kWidth - 41,
                      EffectFrame::kHeight - 41);
    });
}

void AngledPen(benchmark::State& state)
{
    SS_AngledPen pen;
    pen.fRadius = static_cast<float>(state.range(0)) / static_cast<float>(EffectFrame::kHeight);
    Run(state, pen);
}
BENCHMARK(AngledPen)->ArgName("radius")->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);

void DefaultSketchy(benchmark::State& state)
{
    SS_Sketchy sketchy;
    Run(state, sketchy);
}
BENCHMARK(DefaultSketchy)->Unit(benchmark::kMillisecond);

} // namespace
