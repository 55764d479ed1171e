// The bones of a bone layer: their hierarchy, their block in the document, the matrices that
// move bound points, inverse kinematics, locks and the bone-dynamics state.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/forward.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/forward.h"

// How points bound to the skeleton as a whole follow it (any other mode: they do not move).
enum {
    FLEXI_BINDING = 1,
    REGION_BINDING = 2
};

// The skeleton owns its bones and refers to them by their index in its array. Parent links
// form trees (a parent may stand at a higher or lower index than its child); every stored
// bone index is -1 or names a bone. Only a deferred deletion leaves a null entry below the
// count, until the next compacting deletion.
class K_Skeleton {
public:
    K_Skeleton();
    ~K_Skeleton();
    K_Skeleton(const K_Skeleton&) = delete;
    K_Skeleton& operator=(const K_Skeleton&) = delete;

    // Destroys every bone; the capacity stays.
    void Empty();
    // Reads a skeleton block and appends its bones behind those present.
    bool Load(QV_IoStream& stream);
    void Save(QV_IoStream& stream);
    int32_t Capacity() const { return static_cast<int32_t>(fBones.size()); }
    // Never below the count.
    void SetCapacity(int32_t n);

    int32_t GetNumBones() const { return fNumBones; }
    // Null outside 0 to count-1.
    K_Bone* GetBone(int32_t index) const;
    int32_t GetBoneID(const K_Bone* bone) const;
    K_Bone* AddBone(int32_t frame);
    // Takes ownership; names an unnamed bone by its number when automatic naming is on.
    void AppendBone(K_Bone* bone);
    // Children of the bone move to its parent without moving in the rest pose. A deferred
    // deletion leaves a null entry that the next deletion without deferring compacts.
    void DeleteBone(int32_t index, bool deferCompaction);
    // The index a bone reference should take once deletedIndex is deleted and the array
    // compacted; called before the deletion.
    int32_t RemapBoneIndex(int32_t index, int32_t deletedIndex) const;

    // childIndex is index itself or lies below it; false unless both name bones.
    bool IsBoneChild(int32_t index, int32_t childIndex) const;
    // parentIndex is index itself or one of its ancestors.
    bool IsBoneParent(int32_t index, int32_t parentIndex) const;
    // A free bone has no control parent and no bone dynamics at its current frame.
    int32_t CountBoneChildren(int32_t index, bool freeOnly) const;
    int32_t GetFirstChildBone(int32_t index, bool freeOnly) const;
    bool IsAncestorSelected(int32_t index) const;
    // The bone whose rest segment lies nearest, within 1000000; -1 for none.
    int32_t NearestBone(const QV_Vector2& point) const;

    void SelectNone();
    void SelectAll();
    void SelectInverse();
    int32_t SelectedBoneID() const;
    // Spreads the selection to every tree that holds a selected bone.
    void SelectConnected();

    // A negative index rebuilds every bone's matrices and rest segment; another rebuilds
    // that bone after those of its ancestors not yet built in the current pass.
    void UpdateBoneMatrix(int32_t index);
    // An index naming no bone (also an empty slot) reports its range error; a root bone is
    // never locked.
    void LockBone(int32_t index, int32_t frame);
    void UnlockBone(int32_t index, int32_t frame);
    // Turns the chain ending in the bone toward the target by cyclic coordinate descent on
    // the current angles; the channels are not touched.
    void IKAngleSolver(int32_t index, const QV_Vector2& target, int32_t iterations);
    void SaveDynamicsState(QV_MemStream& stream);
    void LoadDynamicsState(QV_MemStream& stream);

    // Flexible and region binding; they expect the matrices of a full update.
    void FlexiTransform(QV_Vector2& out, float x, float y);
    void FlexiTransformPoint(QV_Vector2& point);
    void FlexiPointMatrix(QV_Matrix& out, float x, float y);

    // FLEXI_BINDING, REGION_BINDING or any other value.
    int32_t fBindingMode;
    // The bone layer's timing offset; a negative one chooses the rest frame.
    int32_t fTimingOffset;

private:
    friend class IKSolver;

    bool IsFree(const K_Bone& bone) const;
    // A bone of the array below the count, null for none or a deferred deletion.
    K_Bone* BoneAt(int32_t index) const;
    bool ReadBones(QV_IoStream& stream, int32_t firstIndex, int32_t& count);
    // Parent links inside the array and free of cycles, control links inside the array.
    bool LinksValid(int32_t count) const;
    void PropagateControls();
    // Builds the bone after those of its ancestors not yet built.
    void BuildWithAncestors(int32_t index);
    void BuildBone(int32_t index);
    void ReparentChildren(int32_t index);
    void Compact();

    int32_t fNumBones;
    // Owned; slots from the count to the capacity are empty.
    std::vector<std::unique_ptr<K_Bone>> fBones;
};
