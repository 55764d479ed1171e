// KavoLayer: the layer's matrix and the flatness test.
#include "lib_kavo/layers/kavolayer.h"

#include <cmath>

#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

bool Near0(float value)
{
    return std::fabs(value) <= 1e-6f;
}

// A single shear factor: element index gets the factor.
void MultiplyShear(QV_Matrix& matrix, int32_t element, float factor)
{
    QV_Matrix shear;
    shear[element] = factor;
    matrix.Multiply(shear);
}

} // namespace

bool KavoLayer::IsFlat()
{
    if (document && document->fAllow3D) {
        AnimVec2& panTilt = document->fCameraPanTilt;
        QV_Vector2 atStart = panTilt.GetValue(0);
        if (panTilt.CountKeys() > 1 || !Near0(atStart.x) || !Near0(atStart.y))
            return false;
    }
    if (parent && !parent->IsFlat())
        return false;
    for (AnimVal* rotation : {&fRotationX, &fRotationY}) {
        if (rotation->CountKeys() > 1 || !Near0(rotation->GetValue(0)))
            return false;
    }
    QV_Vector3 shear = fShear.GetValue(0);
    return fShear.CountKeys() <= 1 && Near0(shear.x) && Near0(shear.y) && Near0(shear.z);
}

// FIXME: path following, the bone of a parent bone layer, physics bodies, facing the camera,
// the perspective-shadow flattening and the flat imitation of depth turns join this matrix with
// the transforms work; until then a layer places itself by its own channels and the camera.
void KavoLayer::GetLayerTransform(int32_t frame, QV_Matrix& matrix, KavoDoc* doc)
{
    int32_t layerFrame = OffsetFrame(frame, TotalTimingOffset());
    bool use3D = !doc || doc->fAllow3D;
    bool current = layerFrame == curFrame;
    QV_Vector3 t = current ? fTranslation.Value() : fTranslation.GetValue(layerFrame);
    QV_Vector3 s = current ? fScale.Value() : fScale.GetValue(layerFrame);
    float rx = current ? fRotationX.Value() : fRotationX.GetValue(layerFrame);
    float ry = current ? fRotationY.Value() : fRotationY.GetValue(layerFrame);
    float rz = current ? fRotationZ.Value() : fRotationZ.GetValue(layerFrame);
    QV_Vector3 sh = current ? fShear.Value() : fShear.GetValue(layerFrame);
    if (rotateToFollow) {
        QV_Vector3 next = fTranslation.GetValue(OffsetFrame(layerFrame, 1));
        rz += std::atan2(-(next.x - t.x), next.y - t.y);
    }

    matrix.Identity();
    if (doc && !cameraImmune && !parent)
        doc->MultiplyCamera(frame, t, use3D, matrix);
    if (!use3D)
        t.z = 0.0f;
    matrix.Translate(t.x, t.y, t.z);
    matrix.Translate(origin.x, origin.y, 0.0f);
    if (use3D) {
        matrix.Rotate(1, ry);
        matrix.Rotate(0, rx);
    }
    matrix.Rotate(2, rz);
    matrix.Scale(s.x, s.y, use3D ? s.z : 1.0f);
    MultiplyShear(matrix, 6, sh.z);
    MultiplyShear(matrix, 4, sh.x);
    MultiplyShear(matrix, 1, sh.y);
    if (fFlipH.GetValue(layerFrame))
        matrix.Scale(-1.0f, 1.0f, 1.0f);
    if (fFlipV.GetValue(layerFrame))
        matrix.Scale(1.0f, -1.0f, 1.0f);
    matrix.Translate(-origin.x, -origin.y, 0.0f);
}

void KavoLayer::GetFullTransform(int32_t frame, QV_Matrix& matrix, KavoDoc* doc)
{
    if (parent)
        parent->GetFullTransform(frame, matrix, doc);
    else
        matrix.Identity();
    matrix.Multiply(extraMatrix);
    QV_Matrix own;
    GetLayerTransform(frame, own, doc);
    matrix.Multiply(own);
}
