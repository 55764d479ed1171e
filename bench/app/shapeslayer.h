// Vector layers of many small filled and outlined shapes, for the benchmarks of whole documents.
#pragma once

#include <cmath>
#include <cstdint>

#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace bench {

// Builds a MeshLayer of small closed pentagons at random centres, drawn from the caller's
// generator, so the same generator state gives the same layer. Each shape names its edges by curve
// index and segment number, so the curve must be in the mesh, with its points set, before the
// shape is made. The caller gets the new layer as a bare pointer.
inline float Uniform(QV_CRandom& random, float low, float high)
{
    return low + (high - low) * static_cast<float>(random.Next()) / static_cast<float>(QV_RAND_MAX);
}

// A layer of `shapes` filled and outlined five-cornered curves, each with its own style.
inline MeshLayer* NewShapesLayer(QV_CRandom& random, int64_t shapes)
{
    auto* layer = new MeshLayer;
    K_Mesh& mesh = layer->fMesh;
    for (int64_t n = 0; n < shapes; ++n) {
        K_Curve* curve = mesh.AddCurve();
        // The x is drawn before the y; swapping them changes the layout that a given seed yields.
        const float cx = Uniform(random, -1.5f, 1.5f), cy = Uniform(random, -0.8f, 0.8f);
        for (int32_t i = 0; i < 5; ++i) {
            // Corners are 72 degrees apart: i = 1 gives about 1.257 radians, an offset of (0.015,
            // 0.048) from the centre.
            const float angle = 6.2831853f * static_cast<float>(i) / 5.0f;
            curve->AddPoint(mesh.NewPoint(QV_Vector2(cx + 0.05f * std::cos(angle), cy + 0.05f * std::sin(angle)), 0),
                            curve->GetNumPoints(), 0);
        }
        curve->fClosed = true;
        auto* shape = new K_Shape;
        const int32_t curveIndex = mesh.GetCurveID(curve);
        for (int32_t s = 0; s < curve->GetNumSegments(); ++s)
            shape->AppendEdge(curveIndex, s, 0);
        shape->fHasFill = true;
        shape->fHasOutline = true;
        shape->fMyStyle.fDefineFillCol = true;
        shape->fMyStyle.fFillCol.SetValue(0, rgb_color{ 250, 200, 40, 255 });
        mesh.AddShape(shape);
    }
    return layer;
}

} // namespace bench
