// The render manager's own cost per 1920 x 1080 frame: set-up (target fill, canvas kept), the
// protocol's calls, and for compositing layers the blend of the work image and its clearing.
// The layers draw one small rectangle each, so the figures are the manager's, not the layers'.
// Last, a scene of star-shaped vector layers, all opaque or every second one translucent: what a
// layer that goes through an image of its own costs over one drawn straight onto the frame; and
// the same stars inside a translucent group; and turned pictures, supersampled.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/lib_kavo/layers/vector/shapedocument.h"
#include "bench/lib_kavo/render/framerender.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/render/rendermanager.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"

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

// A filled and outlined five-pointed star of corner points somewhere in the frame.
MeshLayer* NewStarLayer(QV_CRandom& random)
{
    auto* layer = new MeshLayer;
    K_Mesh& mesh = layer->fMesh;
    K_Curve* curve = mesh.AddCurve();
    const float cx = bench::Uniform(random, -1.5f, 1.5f), cy = bench::Uniform(random, -0.8f, 0.8f);
    const float radius = bench::Uniform(random, 0.2f, 0.6f);
    for (int32_t i = 0; i < 10; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 10.0f;
        const float reach = i % 2 == 0 ? radius : radius * 0.45f;
        curve->AddPoint(mesh.NewPoint(QV_Vector2(cx + reach * std::cos(angle), cy + reach * std::sin(angle)), 0),
                        curve->GetNumPoints(), 0);
        curve->SetCurvature(i, 0.0f, 0);
    }
    curve->fClosed = true;
    K_Shape* shape = bench::NewShapeAlong(mesh, curve);
    K_Style& style = shape->fMyStyle;
    style.fDefineFillCol = true;
    style.fFillCol.SetValue(0, rgb_color{250, 200, 40, 255});
    style.fDefineLineCol = true;
    style.fLineCol.SetValue(0, rgb_color{120, 60, 0, 255});
    style.fDefineLineWidth = true;
    style.fLineWidth = 0.004f;
    mesh.AddShape(shape);
    return layer;
}

// range(0): star layers; range(1): 1 when every second layer is at half opacity.
void BM_StarLayers(benchmark::State& state)
{
    BuildAlphaTables();
    KavoDoc doc;
    doc.SetShape(kWidth, kHeight);
    QV_CRandom random(4321u);
    for (int64_t i = 0; i < state.range(0); ++i) {
        MeshLayer* layer = NewStarLayer(random);
        if (state.range(1) != 0 && i % 2 == 1)
            layer->fAlpha.SetValue(0, 0.5f);
        doc.AddLayer(layer);
        layer->SetCurFrame(0);
    }
    bench::RenderFramesWhileRunning(state, doc);
}
BENCHMARK(BM_StarLayers)->Args({58, 0})->Args({58, 1})->Unit(benchmark::kMillisecond);

// range(0): star layers inside one group at half opacity, every second one at half opacity too:
// what children drawing through images of their own cost inside a group's.
void BM_GroupOfStars(benchmark::State& state)
{
    BuildAlphaTables();
    KavoDoc doc;
    doc.SetShape(kWidth, kHeight);
    auto* group = new GroupLayer;
    group->fAlpha.SetValue(0, 0.5f);
    doc.AddLayer(group);
    QV_CRandom random(4321u);
    for (int64_t i = 0; i < state.range(0); ++i) {
        MeshLayer* layer = NewStarLayer(random);
        if (i % 2 == 1)
            layer->fAlpha.SetValue(0, 0.5f);
        group->AddLayer(layer);
        layer->SetCurFrame(0);
    }
    group->SetCurFrame(0);
    bench::RenderFramesWhileRunning(state, doc);
}
BENCHMARK(BM_GroupOfStars)->Arg(20)->Unit(benchmark::kMillisecond);

// range(0): picture layers, each a 256 x 256 gradient about a quarter of the frame high, turned,
// supersampled twice over in the job's spare image.
void BM_PictureLayers(benchmark::State& state)
{
    BuildAlphaTables();
    RegisterImageCodecs();
    QV_BaseImage picture;
    picture.Allocate(256, 256, 32);
    QV_PixelBuffer pixels;
    picture.GetPixelBuffer(pixels);
    for (int32_t y = 0; y < 256; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            uint8_t* at = pixels.PixelAt(x, y);
            at[0] = static_cast<uint8_t>(x);
            at[1] = static_cast<uint8_t>(y);
            at[2] = static_cast<uint8_t>(x ^ y);
            at[3] = 255;
        }
    }
    const std::string path = (std::filesystem::temp_directory_path() / "velmo_bench_picture.png").string();
    if (SaveImageFile(picture, path.c_str(), 3, 100) != 0) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    KavoDoc doc;
    doc.SetShape(kWidth, kHeight);
    QV_CRandom random(99u);
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto* layer = new ImageLayer;
        doc.AddLayer(layer);
        layer->SetSourceImage(path.c_str());
        layer->SetShape(0.5f, 0.5f);
        const float x = bench::Uniform(random, -1.4f, 1.4f), y = bench::Uniform(random, -0.7f, 0.7f);
        layer->fTranslation.SetValue(0, QV_Vector3(x, y, 0.0f));
        layer->fRotationZ.SetValue(0, bench::Uniform(random, 0.0f, 3.0f));
        layer->SetCurFrame(0);
    }
    QV_BaseImage spare;
    bench::RenderFramesWhileRunning(state, doc, &spare);
    std::filesystem::remove(path);
}
BENCHMARK(BM_PictureLayers)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
