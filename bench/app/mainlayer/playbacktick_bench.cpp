// One playback tick of the main layer: the frame advance, the frame change's handling and the
// redraw of one 960 x 540 view, on a document of 20 vector layers of 40 shapes inside a bone
// layer of four bones. The tick keeps the document's 24 frames per second at 41.7 ms or less;
// the tick's sleep for the rest of the frame is not counted.
#include <memory>

#include <benchmark/benchmark.h>

#include "app/canvas/canvasview.h"
#include "app/mainlayer/mainlayer.h"
#include "bench/lib_kavo/layers/vector/shapedocument.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "platform/system/platform_sleep.h"

namespace {

constexpr int32_t kWidth = 960, kHeight = 540;

void NoSleep(int32_t) {}

void BuildBonedDocument(KavoDoc& doc)
{
    KavoDoc shapes;
    bench::BuildShapeDocument(shapes, kWidth, kHeight, 20, 40);
    doc.SetShape(kWidth, kHeight);
    auto* bones = new BoneLayer;
    K_Skeleton& skeleton = *bones->Skeleton();
    for (int32_t i = 0; i < 4; ++i) {
        K_Bone* bone = skeleton.AddBone(0);
        bone->fParent = i - 1;
        bone->fAnimPos.SetValue(0, QV_Vector2(i == 0 ? 0.0f : 0.25f, 0.0f));
        bone->fAnimAngle.SetValue(0, 0.0f);
        bone->fAnimAngle.SetValue(48, 0.5f);
    }
    skeleton.UpdateBoneMatrix(-1);
    doc.AddLayer(bones);
    for (KavoLayer* layer : shapes.fLayers)
        bones->AddLayer(layer);
    shapes.fLayers.clear();
    doc.RebuildLayerList();
    doc.SetSelLayer(bones->Layer(0));
    doc.SetFps(24.0f);
    doc.SetEndFrame(48);
}

void BM_PlaybackTick(benchmark::State& state)
{
    BuildAlphaTables();
    QV_App app;
    Platform::SetSleepHook(NoSleep);
    KavoDoc doc;
    BuildBonedDocument(doc);
    // The view area is what the strips leave: the layer is grown until it is 960 x 540.
    QV_Rect area;
    {
        MainLayer probe(QV_Rect(0, 0, kWidth - 1, kHeight - 1));
        probe.ViewArea(area);
    }
    const int32_t areaWidth = area.right - area.left + 1;
    const int32_t areaHeight = area.bottom - area.top + 1;
    MainLayer layer(QV_Rect(0, 0, 2 * kWidth - areaWidth - 1, 2 * kHeight - areaHeight - 1));
    layer.SetDocument(&doc);
    if (!layer.fActiveView)
        layer.SetViewLayout(1);
    auto* view = dynamic_cast<CanvasView*>(layer.fActiveView);
    if (!view) {
        state.SkipWithError("the layer made no canvas view");
        Platform::SetSleepHook(nullptr);
        return;
    }
    QV_BaseImage target;
    target.Allocate(view->Width(), view->Height(), 32);
    QV_PixelBuffer pixels;
    target.GetPixelBuffer(pixels);
    view->fGraphics.SetTarget(&pixels);
    view->ResetView(2);
    QV_Message play(1104);
    layer.DispatchMessage(&play);
    for (auto _ : state) {
        QV_Message tick(1108);
        layer.DispatchMessage(&tick);
        benchmark::DoNotOptimize(pixels.pixels[0]);
    }
    state.counters["view_width"] = view->Width();
    state.counters["view_height"] = view->Height();
    QV_Message stop(1103);
    layer.DispatchMessage(&stop);
    layer.SetDocument(nullptr);
    Platform::SetSleepHook(nullptr);
}
BENCHMARK(BM_PlaybackTick)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
