// Layer effects per 1920 x 1080 frame: one layer of 480 x 640 pixels with a shadow, shading, an
// outline and a blur, rendered through the render manager; then the same with motion blur over
// three earlier frames, each ghost finished with the same effects.
#include <benchmark/benchmark.h>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/render/rendermanager.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

// A block that moves 8 pixels right per frame, drawn where the frame lies in the pixels.
class BlockLayer : public KavoLayer {
public:
    int32_t CountRenderItems() override { return 1; }
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer&, int32_t,
                    RenderSettings*) override
    {
        const int32_t inset = (pixels.width - graphics->Width()) / 2 + (graphics->Width() - kWidth) / 2;
        const int32_t x = inset + 700 + 8 * (doc->fCurFrame % 32);
        FillImageRect(pixels, rgb_color{200, 100, 50, 255}, x, inset + 220, x + 479, inset + 859);
    }
};

// range(0): 1 with motion blur.
void BM_LayerEffects(benchmark::State& state)
{
    BuildAlphaTables();
    KavoDoc doc;
    doc.SetShape(kWidth, kHeight);
    auto* layer = new BlockLayer;
    doc.AddLayer(layer);
    layer->fLayerShadow.SetValue(0, true);
    layer->fShadowOffset.SetValue(0, 0.01f);
    layer->fShadowBlur.SetValue(0, 0.01f);
    layer->fShadowExpansion.SetValue(0, 0.002f);
    layer->fLayerShading.SetValue(0, true);
    layer->fShadingOffset.SetValue(0, 0.01f);
    layer->fShadingBlur.SetValue(0, 0.005f);
    layer->fLayerOutline.SetValue(0, true);
    layer->fOutlineWidth.SetValue(0, 0.005f);
    layer->fBlur.SetValue(0, 0.003f);
    if (state.range(0) != 0) {
        layer->fMotionBlur.SetValue(0, true);
        layer->fMotionBlurFrames.SetValue(0, 3.0f);
        layer->fMotionBlurSkip.SetValue(0, 1.0f);
    }
    QV_BaseImage target;
    target.Allocate(kWidth, kHeight, 32);
    RenderSettings settings;
    settings.fDocument = &doc;
    settings.fTarget = &target;
    settings.fLayerEffects = true;
    settings.fAntialias = true;
    settings.fFormat = -1;
    settings.fStartFrame = settings.fEndFrame = 10;
    KavoRenderMgr manager;
    for (auto _ : state) {
        manager.SetSettings(&settings);
        while (manager.RenderFrame()) {
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayerEffects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
