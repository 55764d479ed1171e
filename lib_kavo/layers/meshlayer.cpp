// MeshLayer: the vector layer's hold on its mesh.
#include "lib_kavo/layers/meshlayer.h"

#include "lib_kavo/geometry/k_curve.h"

int32_t MeshLayer::LayerType() const
{
    return LT_VECTOR;
}

// Points move with the frame, so no cached length may survive it.
void MeshLayer::SetCurFrame(int32_t frame)
{
    KavoLayer::SetCurFrame(frame);
    for (int32_t i = 0; i < fMesh.GetNumCurves(); ++i)
        fMesh.GetCurve(i)->InvalidateLength();
    RunLayerScript();
}
