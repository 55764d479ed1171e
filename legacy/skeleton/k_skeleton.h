// kavo_v4::K_Skeleton: the bones of an older bone layer, read from "cSkeleton" blocks and written
// as the current skeleton block, with the bone matrices, inverse kinematics, the flexible binding
// and the renumbering after a deletion.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/forward.h"
#include "framework/core/values/qv_vector2.h"
#include "legacy/skeleton/k_bone.h"

namespace kavo_v4 {

// Bones live in the slots below the count; slots past it hold none. Once a block has read,
// every parent and control link is -1 or names a bone and the parents form trees; walks up the
// parents are bounded by the count all the same, and no walk recurses.
class K_Skeleton {
public:
    K_Skeleton();

    // One "cSkeleton" block, its bones behind those present. On failure the skeleton keeps what
    // it held before.
    bool Load(QV_IoStream& stream);
    // The same block once its "cSkeleton" word has been read by the layer's block reader.
    bool LoadAfterKeyword(QV_IoStream& stream);
    void Save(QV_IoStream& stream);
    void Empty();
    // Never below the count.
    void ReserveBones(int32_t capacity);
    int32_t CountBones() const { return fNumBones; }
    int32_t Capacity() const { return static_cast<int32_t>(fBones.size()); }
    // Null outside 0 to count-1.
    K_Bone* GetBone(int32_t index) const;

    // Driven values first, then the matrices of one bone and the ancestors it needs, or of every
    // bone for -1, and for -1 every rest segment.
    void UpdateBoneMatrix(int32_t index);
    // Turns the chain above the bone, through parents with one child bone and 32 bones at most,
    // so that its tip reaches toward the target; the current angles change, no channel does.
    void SolveIK(int32_t index, const QV_Vector2& target);
    // Where the rest point goes under every bone, each weighted by its nearness.
    QV_Vector2 FlexiblePoint(float x, float y);
    // The local form of that motion at the point: moved, and turned as its x direction turns.
    QV_Matrix FlexibleMatrix(float x, float y);
    // The index a reference to the bone takes once the deleted bone and its descendants are gone:
    // a gone bone gives its nearest surviving ancestor, -1 for none or for no bone.
    int32_t RemapBoneIndex(int32_t index, int32_t deleted) const;
    // The same for every bone at once.
    std::vector<int32_t> RemapTable(int32_t deleted) const;
    // Whether candidate is the bone or one of its ancestors.
    bool IsAncestorOrSelf(int32_t index, int32_t candidate) const;
    // The number of child bones of every bone.
    std::vector<int32_t> ChildCounts() const;

private:
    bool LoadBlock(QV_IoStream& stream, int32_t& read);
    bool LinksValid() const;
    void FreeUncounted();
    void UpdateControlledValues();
    // Builds the bone after those of its ancestors not yet built.
    void BuildWithAncestors(int32_t index);
    void BuildBone(K_Bone& bone);

    int32_t fNumBones;
    std::vector<std::unique_ptr<K_Bone>> fBones;
};

} // namespace kavo_v4
