// MotionTrackingDlog: turning tracking-point keys into keys of the layer or of its bone. A
// tracking-point frame t is the document frame t - mOff and the layer frame t - mOff + lOff,
// mOff and lOff the two layers' total timing offsets.
#include "app/dialogs/motiontrackingdlog.h"

#include <algorithm>
#include <cmath>

#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/image/trackingpoint.h"

namespace {

// Two points closer than this at frame 0 give no scale to measure against.
constexpr float kShortestReference = 0.000001f;

// The frames of the main point's keys that are walked, and how they map.
struct Walk {
    TrackingPoint* main;
    int64_t toDocument; // -mOff
    int64_t toLayer;    // lOff - mOff
};

// The line from one point to the other at frame 0: its length and angle.
struct Reference {
    bool set = false;
    float length = 0.0f;
    float angle = 0.0f;
};

int32_t Offset(int32_t frame, int64_t offset)
{
    return KavoLayer::OffsetFrame(frame, offset);
}

// The point (pixels) in the coordinates of the movie layer's parent at the document frame.
// Both layers are siblings, so their own transforms share that parent; the document (and with
// it the camera of top-level layers) takes no part.
QV_Vector3 InParentSpace(ImageLayer& movie, const QV_Vector2& pixels, int32_t documentFrame)
{
    QV_Vector2 local;
    movie.ImageToLayer(pixels, local);
    QV_Vector3 point(local.x, local.y, 0.0f);
    QV_Matrix transform;
    movie.GetLayerTransform(documentFrame, transform, nullptr);
    transform.TransformPoint(point);
    return point;
}

Reference ReferenceOf(TrackingPoint* first, TrackingPoint* second)
{
    Reference reference;
    if (!first || !second)
        return reference;
    const QV_Vector2 line = second->fAnimPos.GetValue(0) - first->fAnimPos.GetValue(0);
    reference.set = true;
    reference.length = line.Mag();
    reference.angle = std::atan2(line.y, line.x);
    return reference;
}

// Calls step(t) for each key of the main point from its start frame (or the first frame that
// falls after the layer's frame 0) to its last frame, in order.
template <class Step>
void ForEachKey(const Walk& walk, Step step)
{
    AnimVec2& keys = walk.main->fAnimPos;
    const int32_t firstAfterRest = Offset(1, -walk.toLayer);
    const int32_t start = std::max(walk.main->StartFrame(), firstAfterRest);
    for (int32_t i = 0; i < keys.CountKeys(); ++i) {
        const int32_t t = keys.GetKeyWhen(i);
        if (t > walk.main->fLastFrame)
            break;
        if (t >= start)
            step(t);
    }
}

} // namespace

void MotionTrackingDlog::Track()
{
    ImageLayer* movie = ChosenMovie();
    TrackingPoint* first = ChosenPoint(movie, fFirstPopup->Menu());
    TrackingPoint* second = ChosenPoint(movie, fSecondPopup->Menu());
    if (second == first)
        second = nullptr;
    if (!fDocument || !fLayer || !movie || (!first && !second) || (fMode == kLayerMode && !first))
        return;

    fDocument->PrepUndo(fLayer);
    fDocument->SetDirty();
    const int32_t current = fDocument->CurFrame();
    const int64_t movieOffset = movie->TotalTimingOffset();
    const Walk walk { first ? first : second, -movieOffset,
                      static_cast<int64_t>(fLayer->TotalTimingOffset()) - movieOffset };
    const Reference reference = ReferenceOf(first, second);
    const bool angle = fAngle->Value();
    const bool scale = fScale->Value() && reference.length >= kShortestReference;
    const int32_t restFrame = Offset(walk.main->StartFrame(), walk.toLayer);

    if (fMode == kLayerMode) {
        const QV_Vector3 translation = fLayer->fTranslation.GetValue(restFrame);
        const QV_Vector3 size = fLayer->fScale.GetValue(restFrame);
        const float rotation = fLayer->fRotationZ.GetValue(restFrame);
        const QV_Vector2 origin = fLayer->Origin();
        ForEachKey(walk, [&](int32_t t) {
            const int32_t x = Offset(t, walk.toLayer);
            const QV_Vector2 p1 = first->fAnimPos.GetValue(t);
            if (reference.set) {
                const QV_Vector2 line = second->fAnimPos.GetValue(t) - p1;
                if (angle)
                    fLayer->fRotationZ.SetValue(x, rotation + reference.angle - std::atan2(line.y, line.x));
                if (scale) {
                    const float factor = line.Mag() / reference.length;
                    fLayer->fScale.SetValue(x, QV_Vector3(size.x * factor, size.y * factor, size.z * factor));
                }
            }
            const QV_Vector3 q = InParentSpace(*movie, p1, Offset(t, walk.toDocument));
            fLayer->fTranslation.SetValue(x, QV_Vector3(q.x - origin.x, q.y - origin.y, translation.z));
        });
        fLayer->SetCurFrame(current);
        return;
    }

    auto* boneLayer = dynamic_cast<BoneLayer*>(fLayer);
    K_Skeleton* skeleton = boneLayer ? boneLayer->Skeleton() : nullptr;
    const int32_t boneIndex = skeleton ? skeleton->SelectedBoneID() : -1;
    K_Bone* bone = skeleton ? skeleton->GetBone(boneIndex) : nullptr;
    if (!bone)
        return;
    const float restAngle = bone->fAnimAngle.GetValue(restFrame);
    const float restScale = bone->fAnimScale.GetValue(restFrame);
    ForEachKey(walk, [&](int32_t t) {
        const int32_t k = Offset(t, walk.toDocument);
        const int32_t x = Offset(t, walk.toLayer);
        fLayer->SetCurFrame(k);
        QV_Matrix toLayer;
        fLayer->GetLayerTransform(k, toLayer, nullptr);
        // A layer scaled to nothing has no inside to bring the points into.
        if (!toLayer.Invert())
            return;
        auto inLayer = [&](const QV_Vector2& pixels) {
            QV_Vector3 point = InParentSpace(*movie, pixels, k);
            toLayer.TransformPoint(point);
            return QV_Vector2(point.x, point.y);
        };
        if (first) {
            const QV_Vector2 p1 = first->fAnimPos.GetValue(t);
            if (reference.set) {
                const QV_Vector2 line = second->fAnimPos.GetValue(t) - p1;
                if (angle)
                    bone->fAnimAngle.SetValue(x, restAngle + reference.angle - std::atan2(line.y, line.x));
                if (scale)
                    bone->fAnimScale.SetValue(x, restScale * (line.Mag() / reference.length));
            }
            bone->fAnimPos.SetValue(x, inLayer(p1));
            return;
        }
        skeleton->UpdateBoneMatrix(boneIndex);
        skeleton->IKAngleSolver(boneIndex, inLayer(second->fAnimPos.GetValue(t)), 1);
        bone->fAnimAngle.SetValue(x, bone->fAngle);
        // Up the chain while each parent leads to this bone alone; the count guards a loop.
        int32_t parent = bone->fParent;
        for (int32_t steps = 0; parent >= 0 && steps < skeleton->GetNumBones(); ++steps) {
            K_Bone* above = skeleton->GetBone(parent);
            if (!above || skeleton->CountBoneChildren(parent, true) > 1)
                break;
            above->fAnimAngle.SetValue(x, above->fAngle);
            parent = above->fParent;
        }
    });
    fLayer->SetCurFrame(current);
}
