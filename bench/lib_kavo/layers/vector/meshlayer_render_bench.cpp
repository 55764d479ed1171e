// Whole 1920 x 1080 anti-aliased frames of generated vector layers through the render manager:
// N layers of M shapes, each a smooth closed cubic outline with a fill and a stroke of its own
// width; a third of the shapes are translucent and go through the scratch buffer, the rest are
// opaque and drawn straight onto the frame.
#include <cmath>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/lib_kavo/render/framerender.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/render/rendermanager.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

float Uniform(QV_CRandom& random, float low, float high)
{
    return low + (high - low) * static_cast<float>(random.Next()) / static_cast<float>(QV_RAND_MAX);
}

uint8_t Byte(QV_CRandom& random)
{
    return static_cast<uint8_t>(random.Next() & 0xFF);
}

// Five points round a centre of the frame (view units: half the frame height each way).
void AddShape(K_Mesh& mesh, QV_CRandom& random, int32_t index)
{
    K_Curve* curve = mesh.AddCurve();
    const float cx = Uniform(random, -1.6f, 1.6f), cy = Uniform(random, -0.9f, 0.9f);
    const float radius = Uniform(random, 0.03f, 0.2f);
    for (int32_t i = 0; i < 5; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 5.0f + Uniform(random, -0.3f, 0.3f);
        const float reach = radius * Uniform(random, 0.6f, 1.0f);
        curve->AddPoint(mesh.NewPoint(QV_Vector2(cx + reach * std::cos(angle), cy + reach * std::sin(angle)), 0),
                        curve->GetNumPoints(), 0);
    }
    for (int32_t i = 0; i < curve->GetNumPoints(); ++i)
        curve->SetCurvature(i, K_Curve::SMOOTH, 0);
    curve->fClosed = true;
    auto* shape = new K_Shape;
    const int32_t curveIndex = mesh.GetCurveID(curve);
    for (int32_t s = 0; s < curve->GetNumSegments(); ++s)
        shape->AppendEdge(curveIndex, s, 0);
    shape->fHasFill = true;
    shape->fHasOutline = true;
    K_Style& style = shape->fMyStyle;
    style.fDefineFillCol = true;
    const uint8_t alpha = index % 3 == 2 ? 160 : 255;
    style.fFillCol.SetValue(0, rgb_color{Byte(random), Byte(random), Byte(random), alpha});
    style.fDefineLineCol = true;
    style.fLineCol.SetValue(0, rgb_color{Byte(random), Byte(random), Byte(random), 255});
    style.fDefineLineWidth = true;
    style.fLineWidth = Uniform(random, 0.001f, 0.008f);
    mesh.AddShape(shape);
}

void BuildDocument(KavoDoc& doc, int64_t layers, int64_t shapes)
{
    doc.SetShape(kWidth, kHeight);
    QV_CRandom random(1234u);
    for (int64_t l = 0; l < layers; ++l) {
        auto* layer = new MeshLayer;
        for (int64_t s = 0; s < shapes; ++s)
            AddShape(layer->fMesh, random, static_cast<int32_t>(s));
        doc.AddLayer(layer);
        layer->SetCurFrame(0);
    }
}

// range(0): layers N; range(1): shapes per layer M.
void BM_VectorFrame(benchmark::State& state)
{
    BuildAlphaTables();
    KavoDoc doc;
    BuildDocument(doc, state.range(0), state.range(1));
    bench::RenderFramesWhileRunning(state, doc);
}
// One layer of 1,000 and of 10,000 shapes: the work per shape should not grow with the shapes before it.
BENCHMARK(BM_VectorFrame)
    ->Args({10, 100})
    ->Args({1, 1000})
    ->Args({1, 10000})
    ->Args({58, 20})
    ->Unit(benchmark::kMillisecond);

} // namespace
