// KavoLayer: the layer's matrix, the chain of its ancestors, turning it toward the camera, and the flatness test.
//
// Design note: every piece multiplies on the right, so the piece multiplied last acts first on
// a point. GetLayerTransform builds, reading right to left from a point of the layer:
//   camera · [perspective-shadow flattening] · bone · physics · T · o · Ry · Rx · Rz · S · shear
//   · [flat imitation of depth turns] · flips · (-o)
// Most faults this matrix can hide are order faults, so the steps keep that order exactly.
#include "lib_kavo/layers/kavolayer.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "platform/physics/physicsbody.h"

namespace {

constexpr float kHalfPi = 1.5707963f;
// Where the default camera stands in front of the frame.
constexpr float kCameraDistance = 1.7321f;
// Below this a depth turn of a flat layer is not imitated; the imitated angle stays inside
// 0.001 degrees to just under a right angle, where the projection would fold flat.
constexpr float kLeastImitatedTurn = 0.001f;
constexpr float kNarrowestImitation = 0.000017453294f;
constexpr float kWidestImitation = 1.5690511f;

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

// A flat layer turned by angle about the axis (0 x, 1 y) is drawn through a projection that
// makes the far side shrink as the turn would, without giving the layer any depth. The
// projection is recentred so that the layer's origin stays put.
void ImitateDepthTurn(QV_Matrix& matrix, int32_t axis, float angle)
{
    if (!(std::fabs(angle) > kLeastImitatedTurn))
        return;
    float side = angle >= 0.0f ? kHalfPi : -kHalfPi;
    float turn = std::fabs(angle);
    if (turn < kNarrowestImitation)
        turn = kNarrowestImitation;
    if (turn > kWidestImitation)
        turn = kWidestImitation;
    float distance = 1.0f / std::tan(turn / 2.0f);
    QV_Matrix projection;
    projection.Scale(2.0f, 2.0f, 1.0f);
    projection.Rotate(axis, -side);
    projection.Perspective(turn, distance - 1.0f, distance + 1.0f, 1.0f);
    projection.Translate(0.0f, 0.0f, -distance);
    projection.Rotate(axis, side);
    projection.Scale(0.5f, 0.5f, 1.0f);
    QV_Vector3 centre(0.0f, 0.0f, 0.0f);
    projection.TransformHomo(centre);
    matrix.Translate(-centre.x, -centre.y, 0.0f);
    matrix.Multiply(projection);
}

// The part of the perspective shadow that lays the layer down about the place it had at frame 0.
void MultiplyShadowFlattening(KavoLayer& layer, int32_t layerFrame, const QV_Vector3& translation,
                              QV_Matrix& matrix)
{
    QV_Vector3 atStart = layer.fTranslation.GetValue(0);
    float x = layer.origin.x + atStart.x;
    float y = layer.origin.y + atStart.y;
    matrix.Translate(x, y, translation.z);
    matrix.Rotate(0, -kHalfPi);
    MultiplyShear(matrix, 4, layer.fPerspectiveShear.GetValue(layerFrame));
    matrix.Scale(1.0f, layer.fPerspectiveScale.GetValue(layerFrame), 0.0f);
    matrix.Translate(-x, -y, -translation.z);
}

// The turn about y that faces the layer toward the camera.
float FaceCameraTurn(KavoLayer& layer, int32_t frame, const QV_Vector3& camera, const QV_Vector3& translation,
                     const QV_Matrix& matrix)
{
    if (!layer.parent)
        return std::atan2(camera.x - (layer.origin.x + translation.x), camera.z - translation.z);
    QV_Matrix placed;
    layer.parent->GetFullTransform(frame, placed, nullptr);
    placed.Multiply(matrix);
    placed.Multiply(layer.extraMatrix);
    QV_Vector3 base(0.0f, 0.0f, 0.0f);
    QV_Vector3 ahead(0.0f, 0.0f, 1.0f);
    placed.TransformPoint(base);
    placed.TransformPoint(ahead);
    QV_Vector3 facing = (ahead - base).Norm();
    return std::atan2(-facing.x, facing.z) + std::atan2(camera.x - base.x, camera.z - base.z);
}

// Stores where the body has carried the layer as keys, so the motion stays after the world is gone.
void BakePhysics(KavoLayer& layer, int32_t layerFrame, float depth, const QV_Matrix& matrix)
{
    QV_Vector3 base(layer.origin.x, layer.origin.y, 0.0f);
    QV_Vector3 up(layer.origin.x, layer.origin.y + 0.1f, 0.0f);
    matrix.TransformPoint(base);
    matrix.TransformPoint(up);
    layer.fTranslation.SetValue(layerFrame, QV_Vector3(base.x - layer.origin.x, base.y - layer.origin.y, depth));
    layer.fRotationZ.SetValue(layerFrame, std::atan2(-(up.x - base.x), up.y - base.y));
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

// The fifteen steps in their order; see the design note at the top.
void KavoLayer::GetLayerTransform(int32_t frame, QV_Matrix& matrix, KavoDoc* doc)
{
    int32_t layerFrame = OffsetFrame(frame, TotalTimingOffset());
    if (physicsBody && (!PhysicsParent(frame) || !physicsOptions.fPhysicsEnabled))
        KavoLayer::ResetPhysics();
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
    FollowPath(frame, layerFrame, doc, t, rz);
    QV_Vector3 camera = doc ? doc->fCameraTrack.GetValue(frame) : QV_Vector3(0.0f, 0.0f, kCameraDistance);

    matrix.Identity();
    if (doc && !cameraImmune && !parent)
        doc->MultiplyCamera(frame, t, use3D, matrix);
    if (inPerspectiveShadowPass)
        MultiplyShadowFlattening(*this, layerFrame, t, matrix);
    MultiplyParentBone(frame, doc, t, matrix);
    if (physicsBody && frame > 0)
        MultiplyPhysicsBody(frame, t, rz, matrix);
    if (!use3D)
        t.z = 0.0f;
    matrix.Translate(t.x, t.y, t.z);
    if (faceCamera)
        ry += FaceCameraTurn(*this, frame, camera, t, matrix);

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
    if (!use3D) {
        ImitateDepthTurn(matrix, 1, ry);
        ImitateDepthTurn(matrix, 0, rx);
    }
    if (fFlipH.GetValue(layerFrame))
        matrix.Scale(-1.0f, 1.0f, 1.0f);
    if (fFlipV.GetValue(layerFrame))
        matrix.Scale(1.0f, -1.0f, 1.0f);
    matrix.Translate(-origin.x, -origin.y, 0.0f);

    if (physicsBody && !physicsBody->IsStatic() && frame > 0 && !inPerspectiveShadowPass)
        BakePhysics(*this, layerFrame, t.z, matrix);
}

void KavoLayer::MultiplyParentBone(int32_t frame, KavoDoc* doc, const QV_Vector3& translation, QV_Matrix& matrix)
{
    if (frame < 1 && !(doc && doc->BoneToolActive()))
        return;
    if (!parent || !parent->IsBoneType())
        return;
    auto* boneLayer = dynamic_cast<BoneLayer*>(parent);
    if (!boneLayer)
        return;
    K_Skeleton& skeleton = boneLayer->fSkeleton;
    if (parentBone >= 0) {
        // A body moves the layer on its own; the bone would pull it twice.
        K_Bone* bone = skeleton.GetBone(parentBone);
        if (bone && !physicsBody)
            matrix.Multiply(bone->fPtMatrix);
    } else if (parentBone == -2) {
        QV_Matrix flexible;
        skeleton.FlexiPointMatrix(flexible, origin.x + translation.x, origin.y + translation.y);
        matrix.Multiply(flexible);
    }
}

void KavoLayer::MultiplyPhysicsBody(int32_t frame, QV_Vector3& translation, float& rz, QV_Matrix& matrix)
{
    GroupLayer* world = PhysicsParent(frame);
    int32_t recent = world ? world->MostRecentPhysicsKeyframe(frame) : frame;
    int32_t frozenFrame = OffsetFrame(recent, static_cast<int64_t>(TotalTimingOffset()) - 1);
    if (!physicsBody->IsStatic()) {
        QV_Matrix inverse(physicsMatrix);
        inverse.Invert();
        Platform::PhysicsVec2 position = physicsBody->GetPosition();
        QV_Vector3 moved(position.x / 5.0f, position.y / 5.0f, 0.0f);
        QV_Vector3 spawned(physicsSpawnPos.x / 5.0f, physicsSpawnPos.y / 5.0f, 0.0f);
        inverse.TransformPoint(moved);
        inverse.TransformPoint(spawned);
        matrix.Translate(moved.x - spawned.x, moved.y - spawned.y, 0.0f);
        matrix.Translate(spawned.x, spawned.y, 0.0f);
        matrix.Rotate(2, physicsBody->GetAngle());
        matrix.Translate(-spawned.x, -spawned.y, 0.0f);
    }
    translation = fTranslation.GetValue(frozenFrame);
    rz = fRotationZ.GetValue(frozenFrame);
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

void KavoLayer::GetParentTransform(int32_t frame, QV_Matrix& matrix, KavoDoc* doc)
{
    matrix.Identity();
    for (KavoLayer* ancestor = parent; ancestor; ancestor = ancestor->parent) {
        QV_Matrix own;
        ancestor->GetLayerTransform(frame, own, doc);
        own.Multiply(matrix);
        matrix.Set(own);
    }
}

void KavoLayer::GetParentBoneTransform(int32_t frame, QV_Matrix& matrix, KavoDoc* doc)
{
    matrix.Identity();
    int32_t layerFrame = OffsetFrame(frame, TotalTimingOffset());
    QV_Vector3 translation = layerFrame == curFrame ? fTranslation.Value() : fTranslation.GetValue(layerFrame);
    MultiplyParentBone(frame, doc, translation, matrix);
}

namespace {

// A direction of the parent's space seen from the camera: through the inverse placement,
// less where the origin goes, normalised.
QV_Vector3 InCameraSpace(const QV_Matrix& toCamera, const QV_Vector3& direction)
{
    QV_Vector3 tip = direction;
    QV_Vector3 base(0.0f, 0.0f, 0.0f);
    toCamera.TransformPoint(tip);
    toCamera.TransformPoint(base);
    return (tip - base).Norm();
}

// Walks the angles from 0 to a full turn and keeps the first that scores highest.
template <typename Score>
float BestAngle(Score score)
{
    constexpr float kStep = 0.0031415927f;
    constexpr int32_t kSteps = 2000;
    float best = 0.0f;
    float bestScore = -2.0f;
    for (int32_t i = 0; i <= kSteps; ++i) {
        float angle = static_cast<float>(i) * kStep;
        float value = score(angle);
        if (value > bestScore) {
            bestScore = value;
            best = angle;
        }
    }
    return best;
}

QV_Vector3 Turned(QV_Vector3 vector, std::initializer_list<std::pair<int32_t, float>> turns)
{
    for (const auto& turn : turns)
        vector.Rotate(turn.first, turn.second);
    return vector;
}

} // namespace

void KavoLayer::AlignWithCamera(int32_t frame, KavoDoc* doc)
{
    if (!doc)
        return;
    int32_t layerFrame = OffsetFrame(frame, TotalTimingOffset());
    // A parent squashed flat has no inverse: no place inside it stands in front of the camera.
    QV_Matrix placement;
    if (parent) {
        parent->GetFullTransform(frame, placement, nullptr);
        if (!placement.Invert())
            return;
    }
    QV_Matrix camera;
    QV_Vector3 centre;
    float tilt;
    float pan;
    float distance;
    if (doc->GetOutsideView(centre, tilt, pan, distance)) {
        QV_Vector3 eye;
        QV_Vector3 direction;
        doc->GetEyeAndDirection(eye, direction);
        camera.LookAt(eye, centre);
        camera.Invert();
    } else {
        QV_Vector3 track = doc->fCameraTrack.Value();
        QV_Vector2 panTilt = doc->fCameraPanTilt.Value();
        camera.Translate(track.x, track.y, track.z);
        camera.Rotate(1, panTilt.y);
        camera.Rotate(0, panTilt.x);
    }
    placement.Multiply(camera);

    QV_Vector3 place(0.0f, 0.0f, -kCameraDistance);
    placement.TransformPoint(place);
    fTranslation.SetValue(layerFrame, place);

    QV_Matrix toCamera(placement);
    toCamera.Invert();
    if (InCameraSpace(toCamera, QV_Vector3(0.0f, 0.0f, 1.0f)).z >= 0.999999f)
        return;
    const QV_Vector3 normal(0.0f, 0.0f, 1.0f);
    float ry = BestAngle([&](float angle) { return InCameraSpace(toCamera, Turned(normal, {{1, angle}})).z; });
    float rx = BestAngle(
        [&](float angle) { return InCameraSpace(toCamera, Turned(normal, {{0, angle}, {1, ry}})).z; });
    float rz = BestAngle([&](float angle) {
        return InCameraSpace(toCamera, Turned(QV_Vector3(0.0f, 1.0f, 0.0f), {{2, angle}, {0, rx}, {1, ry}})).y;
    });
    fRotationY.SetValue(layerFrame, ry);
    fRotationX.SetValue(layerFrame, rx);
    fRotationZ.SetValue(layerFrame, rz);
}
