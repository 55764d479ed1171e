// KavoLayer: following a curve of another vector layer, and keeping that link valid.
//
// The link is held twice: as numbers (followLayerID, the absolute layer number, and
// followCurveID, the curve's index in the followed mesh) that survive writing and reading, and
// as pointers resolved from them. The curve index is the truth; the curve pointer is taken from
// it again on every resolution, so a curve deleted from the followed mesh is never used. The
// layer pointer holds only while the layer at its address has the serial taken with it: a layer
// made after the followed one was deleted may sit at the same address.
#include "lib_kavo/layers/kavolayer.h"

#include <algorithm>
#include <cmath>

#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

MeshLayer* AsVectorLayer(KavoLayer* layer)
{
    if (!layer || layer->LayerType() != LT_VECTOR)
        return nullptr;
    return dynamic_cast<MeshLayer*>(layer);
}

// A place on a closed curve wraps into 0 to 1; 0 and 1 themselves stay.
float WrapOnClosedCurve(float along)
{
    if (along > 1.0f)
        return along - std::trunc(along);
    if (along < 0.0f)
        return along - (std::trunc(along) - 1.0f);
    return along;
}

} // namespace

KavoLayer* KavoLayer::GetFollowingLayer()
{
    if (followLayer && !(document && IsLive(followLayer, followLayerSerial) && document->IsLayerValid(followLayer)))
        followLayer = nullptr;
    if (followLayerID >= 0 && !followLayer && document) {
        followLayer = document->LayerByAbsoluteID(followLayerID);
        followLayerSerial = followLayer ? followLayer->Serial() : 0;
        MeshLayer* followed = AsVectorLayer(followLayer);
        if (followed && !followCurve && followCurveID >= 0 && followCurveID < followed->fMesh.GetNumCurves())
            followCurve = followed->fMesh.GetCurve(followCurveID);
    }
    bool stop = followLayer == this;
    MeshLayer* followed = AsVectorLayer(followLayer);
    if (!stop && followed && followCurveID >= 0) {
        if (followCurveID < followed->fMesh.GetNumCurves())
            followCurve = followed->fMesh.GetCurve(followCurveID);
        else
            stop = true;
    } else if (!stop) {
        followCurve = nullptr;
    }
    if (stop) {
        followLayerID = -1;
        followCurveID = -1;
        followLayer = nullptr;
        followCurve = nullptr;
        fFollowing.Clear(0);
    }
    return followLayer;
}

K_Curve* KavoLayer::GetFollowingCurve()
{
    GetFollowingLayer();
    return followCurve;
}

void KavoLayer::SetFollowingCurve(KavoLayer* layer, K_Curve* curve, float percent, bool bending)
{
    if (layer == this)
        return;
    if (layer && layer->GetFollowingLayer() == this)
        return;
    if (layer && IsGroupType() && IsMyChild(layer))
        return;
    if (curve && !curve->fClosed)
        percent = std::min(std::max(percent, 0.0f), 1.0f);
    const bool sameLayer = layer == followLayer && (!layer || IsLive(layer, followLayerSerial));
    if (!sameLayer || curve != followCurve) {
        fFollowing.Clear(TotalTimingOffset());
        fFollowing.SetValue(0, percent);
        fFollowing.SetValue(curFrame, percent);
        fFollowing.SetCurFrame(curFrame);
        if (curFrame != 0)
            fFollowing.DeleteKey(0);
    }
    followLayer = layer;
    followLayerSerial = layer ? layer->Serial() : 0;
    followCurve = curve;
    followLayerID = -1;
    followCurveID = -1;
    if (MeshLayer* followed = AsVectorLayer(layer))
        followCurveID = followed->fMesh.GetCurveID(curve);
    followBending = bending;
}

void KavoLayer::FollowPath(int32_t frame, int32_t layerFrame, KavoDoc* doc, QV_Vector3& translation, float& rz)
{
    GetFollowingLayer();
    if (!doc || !followLayer || !followCurve || followBending || !doc->IsLayerValid(followLayer))
        return;
    MeshLayer* followed = AsVectorLayer(followLayer);
    if (!followed)
        return;
    K_Mesh& mesh = followed->fMesh;
    int32_t index = mesh.GetCurveID(followCurve);
    if (index < 0 && followCurveID >= 0 && followCurveID < mesh.GetNumCurves()) {
        followCurve = mesh.GetCurve(followCurveID);
        index = followCurveID;
    }
    if (index < 0)
        return;
    followCurveID = index;

    float along = layerFrame == curFrame ? fFollowing.Value() : fFollowing.GetValue(layerFrame);
    if (followCurve->fClosed)
        along = WrapOnClosedCurve(along);
    // Siblings share the parent's space, so the followed layer's own matrix places the curve.
    // Without a document the followed layer follows nothing itself, so layers following one
    // another in a ring end after one step.
    QV_Matrix placed;
    if (followLayer->parent == parent)
        followLayer->GetLayerTransform(frame, placed, nullptr);
    else
        followLayer->GetFullTransform(frame, placed, nullptr);

    QV_Vector2 onCurve = followCurve->GetPercentLocation(along, true);
    QV_Vector3 place(onCurve.x, onCurve.y, 0.0f);
    placed.TransformPoint(place);
    translation += place;
    translation -= QV_Vector3(origin.x, origin.y, 0.0f);
    if (rotateToFollow) {
        QV_Vector2 ahead = onCurve + followCurve->GetPercentTangent(along, true);
        QV_Vector2 here = onCurve;
        placed.Transform(ahead);
        placed.Transform(here);
        rz += std::atan2(-(ahead.x - here.x), ahead.y - here.y);
    }
}
