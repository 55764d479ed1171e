// The drop shadow and the soft edge over a shape that covers a whole 1920 x 1080 frame.
#include "bench/lib_kavo/styles/effectframe.h"
#include "lib_kavo/styles/ss_shadow.h"
#include "lib_kavo/styles/ss_soft.h"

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

void DefaultShadow(benchmark::State& state)
{
    SS_Shadow shadow;
    Run(state, shadow);
}
BENCHMARK(DefaultShadow)->Unit(benchmark::kMillisecond);

void SoftEdge16Pixels(benchmark::State& state)
{
    SS_Soft soft(16.0f / static_cast<float>(EffectFrame::kHeight));
    Run(state, soft);
}
BENCHMARK(SoftEdge16Pixels)->Unit(benchmark::kMillisecond);

} // namespace
