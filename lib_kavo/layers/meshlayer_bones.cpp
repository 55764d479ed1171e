// MeshLayer: the points of a layer inside a bone or switch layer, moved by the parent's skeleton.
//
// A point is carried into the parent's space by the layer's own matrix, moved there by its bone
// (or by the whole skeleton for a flexible binding) and carried back by the inverse, so the
// layer's own transform still applies on top of the deformation. The depth the forward matrix
// gives goes back through the inverse unchanged.
#include "lib_kavo/layers/meshlayer.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bonelayer.h"

namespace {

QV_Vector3 Forward(const QV_Matrix& matrix, const QV_Vector2& point)
{
    QV_Vector3 v(point.x, point.y, 0.0f);
    matrix.TransformPoint(v);
    return v;
}

// The x and y of v moved in place by a 2D transform with the divide.
void MoveXY(const QV_Matrix& matrix, QV_Vector3& v)
{
    QV_Vector2 xy(v.x, v.y);
    matrix.Transform(xy);
    v.x = xy.x;
    v.y = xy.y;
}

QV_Vector2 Back(const QV_Matrix& inverse, QV_Vector3 v)
{
    inverse.TransformPoint(v);
    return QV_Vector2(v.x, v.y);
}

} // namespace

K_Skeleton* MeshLayer::DeformingSkeleton() const
{
    if (!parent || parentBone != -1 || f3DMode == VECTOR3D_LATHE)
        return nullptr;
    const int32_t type = parent->LayerType();
    if (type != LT_BONE && type != LT_SWITCH)
        return nullptr;
    auto* bones = dynamic_cast<BoneLayer*>(parent);
    return bones ? &bones->fSkeleton : nullptr;
}

// A layer matrix that cannot be inverted (scaled to nothing) would send every bound point to
// nonsense on the way back, so such a frame leaves the points at their channel values.
bool MeshLayer::DeformationMatrices(int32_t frame, KavoDoc* doc, QV_Matrix& matrix, QV_Matrix& inverse)
{
    GetLayerTransform(frame, matrix, doc);
    inverse = matrix;
    return inverse.Invert();
}

void MeshLayer::DeformPointsByBones(int32_t frame)
{
    K_Skeleton* skeleton = DeformingSkeleton();
    QV_Matrix matrix, inverse;
    if (!skeleton || !DeformationMatrices(frame, nullptr, matrix, inverse))
        return;
    for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
        K_Point* point = fMesh.GetPoint(i);
        if (point->fParent >= 0) {
            QV_Vector3 v = Forward(matrix, point->fPos);
            if (K_Bone* bone = skeleton->GetBone(point->fParent))
                MoveXY(bone->fPtMatrix, v);
            point->fPos = Back(inverse, v);
        } else if (point->fParent == -2) {
            // The binding weights belong to where the point was bound, its rest place.
            QV_Vector2 rest = point->fAnimPos.GetValue(0);
            matrix.Transform(rest);
            QV_Matrix local;
            skeleton->FlexiPointMatrix(local, rest.x, rest.y);
            QV_Vector3 v = Forward(matrix, point->fPos);
            MoveXY(local, v);
            point->fPos = Back(inverse, v);
        }
    }
}

bool MeshLayer::PreviewBoneDeformation(KavoDoc* doc)
{
    if (!doc || doc->fCurFrame != 0 || !doc->BoneToolActive())
        return false;
    K_Skeleton* skeleton = DeformingSkeleton();
    QV_Matrix matrix, inverse;
    if (!skeleton || !DeformationMatrices(LocalFrame(), doc, matrix, inverse))
        return false;
    for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
        K_Point* point = fMesh.GetPoint(i);
        point->fTempPos = point->fPos;
        if (point->fParent >= 0) {
            QV_Vector3 v = Forward(matrix, point->fPos);
            if (K_Bone* bone = skeleton->GetBone(point->fParent))
                MoveXY(bone->fPtMatrix, v);
            point->fPos = Back(inverse, v);
        } else if (point->fParent == -2) {
            QV_Vector3 v = Forward(matrix, point->fPos);
            QV_Vector2 xy(v.x, v.y);
            skeleton->FlexiTransformPoint(xy);
            v.x = xy.x;
            v.y = xy.y;
            point->fPos = Back(inverse, v);
        }
    }
    return true;
}

void MeshLayer::DeleteParentBone(int32_t boneID)
{
    if (!parent || !parent->IsBoneType())
        return;
    auto* bones = dynamic_cast<BoneLayer*>(parent);
    if (!bones)
        return;
    KavoLayer::DeleteParentBone(boneID);
    for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
        K_Point* point = fMesh.GetPoint(i);
        if (point->fParent >= 0)
            point->fParent = bones->fSkeleton.RemapBoneIndex(point->fParent, boneID);
    }
}
