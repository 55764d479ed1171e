// The shaded and halo effects over a shape that covers a whole 1920 x 1080 frame.
#include "bench/lib_kavo/styles/effectframe.h"
#include "framework/graphics/images/pixelkernels.h"
#include "lib_kavo/styles/ss_halo.h"
#include "lib_kavo/styles/ss_shaded.h"

namespace {

using bench::EffectFrame;

// An opaque shape over all of the target but a 40-pixel margin, so the effects have edges. The
// document's frame is the target's height, so a length in pixels is length x 1080.
void Run(benchmark::State& state, K_ShapeStyle& effect, bool finalRender = true)
{
    EffectFrame frame;
    frame.Run(
        state, effect, QV_BoundingBox(),
        [&frame] {
            FillImage(frame.target, rgb_color {});
            FillImageRect(frame.target, rgb_color { 200, 120, 40, 255 }, 40, 40, EffectFrame::kWidth - 41,
                          EffectFrame::kHeight - 41);
        },
        finalRender);
}

// Offset and blur of 1/30 frame: 36 pixels each.
void DefaultShaded(benchmark::State& state)
{
    SS_Shaded shaded;
    Run(state, shaded);
}
BENCHMARK(DefaultShaded)->Unit(benchmark::kMillisecond);

// The editor's live drawing of the same effect.
void DefaultShadedInEditor(benchmark::State& state)
{
    SS_Shaded shaded;
    Run(state, shaded, false);
}
BENCHMARK(DefaultShadedInEditor)->Unit(benchmark::kMillisecond);

// Inset 1/60 frame (18 pixels) and blur 1/30 (36 pixels).
void DefaultHalo(benchmark::State& state)
{
    SS_Halo halo;
    Run(state, halo);
}
BENCHMARK(DefaultHalo)->Unit(benchmark::kMillisecond);

void HaloBlur64Pixels(benchmark::State& state)
{
    SS_Halo halo;
    halo.fBlurRadius.SetValue(0, 64.0f / static_cast<float>(EffectFrame::kHeight));
    Run(state, halo);
}
BENCHMARK(HaloBlur64Pixels)->Unit(benchmark::kMillisecond);

// Both defaults on the scalar row kernels, for the gain of the vector ones.
void DefaultsOnScalarKernels(benchmark::State& state)
{
    const KernelLevel previous = SetKernelLevel(KERNEL_SCALAR);
    SS_Shaded shaded;
    SS_Halo halo;
    if (state.range(0) == 0)
        Run(state, shaded);
    else
        Run(state, halo);
    SetKernelLevel(previous);
}
BENCHMARK(DefaultsOnScalarKernels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
