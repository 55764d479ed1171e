// The render manager's own cost per 1920 x 1080 frame: set-up (target fill, canvas kept), the
// protocol's calls, and for compositing layers the blend of the work image and its clearing.
// The layers draw one small rectangle each, so the figures are the manager's, not the layers'.
#include <benchmark/benchmark.h>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/render/rendermanager.h"
#include "lib_kavo/render/rendersettings.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

class SquareLayer : public KavoLayer {
public:
    explicit SquareLayer(bool composite) : fComposite(composite) {}
    int32_t CountRenderItems() override { return 1; }
    bool BeginRender(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& target, const QV_PixelBuffer& scratch,
                     QV_BaseImage* layerImage, RenderSettings* settings) override
    {
        KavoLayer::BeginRender(doc, graphics, target, scratch, layerImage, settings);
        if (!fComposite)
            return false;
        if (layerImage->Width() != graphics->Width() || layerImage->Height() != graphics->Height()) {
            layerImage->Allocate(graphics->Width(), graphics->Height(), 32);
            QV_PixelBuffer buffer;
            layerImage->GetPixelBuffer(buffer);
            FillImage(buffer, rgb_color{0, 0, 0, 0});
        }
        return true;
    }
    void RenderItem(KavoDoc*, XGraphics*, const QV_PixelBuffer& pixels, const QV_PixelBuffer&, int32_t,
                    RenderSettings*) override
    {
        FillImageRect(pixels, rgb_color{200, 100, 50, 255}, 400, 300, 463, 363);
    }

private:
    bool fComposite;
};

// range(0): layers; range(1): 1 when they draw into work images of their own.
void BM_RenderFrame(benchmark::State& state)
{
    BuildAlphaTables();
    KavoDoc doc;
    doc.SetShape(kWidth, kHeight);
    for (int64_t i = 0; i < state.range(0); ++i)
        doc.AddLayer(new SquareLayer(state.range(1) != 0));
    QV_BaseImage target;
    target.Allocate(kWidth, kHeight, 32);
    RenderSettings settings;
    settings.fDocument = &doc;
    settings.fTarget = &target;
    KavoRenderMgr manager;
    for (auto _ : state) {
        manager.SetSettings(&settings);
        while (manager.RenderFrame()) {
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderFrame)->Args({8, 0})->Args({8, 1})->Args({32, 1})->Unit(benchmark::kMillisecond);

} // namespace
