// MeshLayer: the points of a layer inside a bone or switch layer, moved by the parent's skeleton.
//
// A point is carried into the parent's space by the layer's own matrix, moved there by its bone
// (or by the whole skeleton for a flexible binding) and carried back by the inverse, so the
// layer's own transform still applies on top of the deformation. The depth the forward matrix
// gives goes back through the inverse unchanged.
#include "lib_kavo/layers/vector/meshlayer.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"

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
            if (K_Bone* bone = skeleton->GetBone(point->fParent))
                point->fPos = MovedThroughLayer(matrix, bone->fPtMatrix, inverse, point->fPos);
            else
                point->fPos = MovedThroughLayer(matrix, QV_Matrix(), inverse, point->fPos);
        } else if (point->fParent == -2) {
            // The binding weights belong to where the point was bound, its rest place.
            QV_Vector2 rest = point->fAnimPos.GetValue(0);
            matrix.Transform(rest);
            QV_Matrix local;
            skeleton->FlexiPointMatrix(local, rest.x, rest.y);
            point->fPos = MovedThroughLayer(matrix, local, inverse, point->fPos);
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
            if (K_Bone* bone = skeleton->GetBone(point->fParent))
                point->fPos = MovedThroughLayer(matrix, bone->fPtMatrix, inverse, point->fPos);
            else
                point->fPos = MovedThroughLayer(matrix, QV_Matrix(), inverse, point->fPos);
        } else if (point->fParent == -2) {
            point->fPos = MovedThroughLayer(matrix, inverse, point->fPos,
                                            [skeleton](QV_Vector2& xy) { skeleton->FlexiTransformPoint(xy); });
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
