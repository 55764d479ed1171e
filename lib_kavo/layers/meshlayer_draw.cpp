// MeshLayer: drawing for the editing view.
#include "lib_kavo/layers/meshlayer.h"

#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/layers/mesh3dlayer.h"

namespace {

// Draw modes that show only markers (2, 8), the shapes as a flat picture (4), or SWF output (5).
bool ModeDrawsModel(int32_t mode)
{
    return mode != 2 && mode != 4 && mode != 5 && mode != 8;
}

} // namespace

// FIXME: only the 3D model is drawn; the shapes, the bone and follow-curve previews and the
// overlay of curves and points are not drawn yet.
//
// The proxy places the model by this layer's full transform itself, so it draws outside any
// matrix this layer pushes for its shapes.
void MeshLayer::Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                     KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings)
{
    if (f3DMode != VECTOR3D_NONE && fRendering)
        return;
    for (int32_t i = 0; i < fMesh.GetNumCurves(); ++i) {
        K_Curve* curve = fMesh.GetCurve(i);
        curve->InvalidateLength();
        curve->GetProfileCurve(doc);
    }
    SyncCurFrame(doc);
    const int32_t mode = drawMode ? drawMode[0] : 0;
    if (mode == 9 && currentLayer != this)
        return;
    RunLayerScript();
    Build3DMesh(false, &scratch);
    Mesh3DLayer* proxy = Active3DProxy();
    if (proxy && ModeDrawsModel(mode))
        proxy->Draw(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
}
