// Generated vector documents for the frame benchmarks: N layers of M shapes, each a smooth
// closed cubic outline with a fill and a stroke of its own width; a third of the shapes are
// translucent, the rest opaque.
#pragma once

#include <cmath>
#include <cstdint>

#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace bench {

inline float Uniform(QV_CRandom& random, float low, float high)
{
    return low + (high - low) * static_cast<float>(random.Next()) / static_cast<float>(QV_RAND_MAX);
}

inline uint8_t RandomByte(QV_CRandom& random)
{
    return static_cast<uint8_t>(random.Next() & 0xFF);
}

// A filled and outlined shape along every segment of the curve, not yet added to the mesh.
inline K_Shape* NewShapeAlong(K_Mesh& mesh, K_Curve* curve)
{
    auto* shape = new K_Shape;
    const int32_t curveIndex = mesh.GetCurveID(curve);
    for (int32_t s = 0; s < curve->GetNumSegments(); ++s)
        shape->AppendEdge(curveIndex, s, 0);
    shape->fHasFill = true;
    shape->fHasOutline = true;
    return shape;
}

// Five points round a centre of a 16:9 frame (view units: half the frame height each way).
inline void AddGeneratedShape(K_Mesh& mesh, QV_CRandom& random, int32_t index)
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
    K_Shape* shape = NewShapeAlong(mesh, curve);
    K_Style& style = shape->fMyStyle;
    style.fDefineFillCol = true;
    const uint8_t alpha = index % 3 == 2 ? 160 : 255;
    style.fFillCol.SetValue(0, rgb_color{RandomByte(random), RandomByte(random), RandomByte(random), alpha});
    style.fDefineLineCol = true;
    style.fLineCol.SetValue(0, rgb_color{RandomByte(random), RandomByte(random), RandomByte(random), 255});
    style.fDefineLineWidth = true;
    style.fLineWidth = Uniform(random, 0.001f, 0.008f);
    mesh.AddShape(shape);
}

inline void BuildShapeDocument(KavoDoc& doc, int32_t width, int32_t height, int64_t layers, int64_t shapes)
{
    doc.SetShape(width, height);
    QV_CRandom random(1234u);
    for (int64_t l = 0; l < layers; ++l) {
        auto* layer = new MeshLayer;
        for (int64_t s = 0; s < shapes; ++s)
            AddGeneratedShape(layer->fMesh, random, static_cast<int32_t>(s));
        doc.AddLayer(layer);
        layer->SetCurFrame(0);
    }
}

} // namespace bench
