// K_Skeleton: bone storage, the skeleton block, hierarchy queries, selection, deletion, the
// matrix build, locks, inverse kinematics and the bone-dynamics state.
#include "lib_kavo/geometry/k_skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/application/rangeerror.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/geometry/flexibinding.h"
#include "lib_kavo/geometry/iksolver.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

constexpr int32_t kInitialCapacity = 2;
constexpr float kFullTurn = 6.2831855f;

// Failure sites of the block reader.
constexpr int32_t kSiteWord = 62;
constexpr int32_t kSiteBindingMode = 74;
constexpr int32_t kSiteBoneCount = 78;
constexpr int32_t kSiteBoneRecord = 88;

// A broken bone count must not allocate before the bones are really there.
constexpr int32_t kBonesAllocatedAhead = 1024;

QV_Vector2 Transformed(const QV_Matrix& matrix, float x, float y)
{
    QV_Vector2 point(x, y);
    matrix.Transform(point);
    return point;
}

// The direction from base to tip, brought into 0 to 2 pi.
float TurnAngle(const QV_Vector2& base, const QV_Vector2& tip)
{
    float angle = std::atan2(tip.y - base.y, tip.x - base.x);
    while (angle > kFullTurn)
        angle -= kFullTurn;
    while (angle < 0.0f)
        angle += kFullTurn;
    return angle;
}

} // namespace

K_Skeleton::K_Skeleton() : fBindingMode(FLEXI_BINDING), fTimingOffset(0), fNumBones(0), fBones(kInitialCapacity) {}

K_Skeleton::~K_Skeleton()
{
    KavoObjectDestroyed(this, "K_Skeleton");
    Empty();
}

void K_Skeleton::Empty()
{
    for (std::unique_ptr<K_Bone>& bone : fBones)
        bone.reset();
    fNumBones = 0;
}

void K_Skeleton::SetCapacity(int32_t n)
{
    n = std::max(n, fNumBones);
    if (n == Capacity())
        return;
    for (size_t i = fNumBones; i < fBones.size(); ++i)
        fBones[i].reset();
    fBones.resize(n);
}

K_Bone* K_Skeleton::BoneAt(int32_t index) const
{
    return index >= 0 && index < fNumBones ? fBones[index].get() : nullptr;
}

K_Bone* K_Skeleton::GetBone(int32_t index) const
{
    return BoneAt(index);
}

int32_t K_Skeleton::GetBoneID(const K_Bone* bone) const
{
    for (int32_t i = 0; i < fNumBones; ++i) {
        if (bone && fBones[i].get() == bone)
            return i;
    }
    return -1;
}

K_Bone* K_Skeleton::AddBone(int32_t frame)
{
    K_Bone* bone = new K_Bone(frame);
    AppendBone(bone);
    return bone;
}

void K_Skeleton::AppendBone(K_Bone* bone)
{
    if (!bone)
        return;
    if (fNumBones >= Capacity())
        SetCapacity(std::max(2 * Capacity(), fNumBones + 1));
    if (KavoGlobals::AutoNaming && bone->fName.IsEmpty()) {
        QV_String name;
        name.SetInt(fNumBones + 1);
        bone->SetName(name.Buffer());
    }
    bone->fSkeleton = this;
    fBones[fNumBones++].reset(bone);
}

// The block's indices count from its first bone and are shifted behind the bones present.
// Whatever a failed read made is destroyed, and a block whose links leave the array or
// form a cycle fails, since every walk up the parents relies on them.
bool K_Skeleton::Load(QV_IoStream& stream)
{
    int32_t firstIndex = fNumBones;
    int32_t count = 0;
    bool bonesRead = false;
    KavoBlockReader words(stream, KavoBlockReader::Comments::kToLineEnd);
    int32_t failedSite = kSiteWord;
    for (;;) {
        KavoBlockReader::Next next = words.NextKeyword();
        if (next == KavoBlockReader::Next::kNoWord)
            break;
        if (next == KavoBlockReader::Next::kBlockEnd) {
            fNumBones = firstIndex + count;
            if (LinksValid(firstIndex))
                return true;
            fNumBones = firstIndex;
            failedSite = kSiteBoneRecord;
            break;
        }
        if (words.Is("binding_mode")) {
            if (!stream.ReadInt(fBindingMode)) {
                failedSite = kSiteBindingMode;
                break;
            }
        } else if (words.Is("bones")) {
            // A second count would replace bones already read; a file never holds one.
            if (bonesRead || !KavoRecordIO::ReadCount(stream, count)) {
                failedSite = kSiteBoneCount;
                break;
            }
            bonesRead = true;
            if (!ReadBones(stream, firstIndex, count)) {
                failedSite = kSiteBoneRecord;
                break;
            }
        } else {
            KavoRecordIO::StoreUnknownKeyword(stream, words.Keyword());
            failedSite = -1;
            break;
        }
    }
    if (failedSite >= 0)
        KavoRecordIO::StoreReadError(stream, "k_skeleton", failedSite);
    for (size_t i = firstIndex; i < fBones.size(); ++i)
        fBones[i].reset();
    return false;
}

bool K_Skeleton::ReadBones(QV_IoStream& stream, int32_t firstIndex, int32_t& count)
{
    int64_t end = static_cast<int64_t>(firstIndex) + count;
    if (end > INT32_MAX / 2)
        return false;
    bool grow = Capacity() <= end;
    for (int32_t i = 0; i < count; ++i) {
        int32_t slot = firstIndex + i;
        if (slot >= Capacity())
            fBones.resize(std::max<int64_t>(slot + 1, std::min<int64_t>(2 * end, slot + kBonesAllocatedAhead)));
        fBones[slot] = std::make_unique<K_Bone>(0);
        fBones[slot]->fSkeleton = this;
        if (!fBones[slot]->Load(stream, firstIndex))
            return false;
    }
    if (grow && Capacity() < 2 * end)
        fBones.resize(2 * end);
    return true;
}

bool K_Skeleton::LinksValid(int32_t firstIndex) const
{
    for (int32_t i = firstIndex; i < fNumBones; ++i) {
        const K_Bone& bone = *fBones[i];
        for (int32_t link : {bone.fParent, bone.fAngleControlParent, bone.fPosControlParent, bone.fScaleControlParent}) {
            if (link < -1 || link >= fNumBones)
                return false;
        }
    }
    // Only once every link is known to name a bone can the walks up follow them: a parent may
    // stand at a higher index than its child. Each walk stops at a bone an earlier walk has
    // cleared, so a long chain costs one step per bone; meeting a bone of the walk itself is a
    // cycle. Read bones name parents at firstIndex or above, the bones before are trees already.
    enum : uint8_t { UNSEEN, ON_WALK, CLEARED };
    std::vector<uint8_t> state(static_cast<size_t>(fNumBones - firstIndex), UNSEEN);
    auto stateOf = [&state, firstIndex](int32_t index) -> uint8_t& { return state[index - firstIndex]; };
    for (int32_t i = firstIndex; i < fNumBones; ++i) {
        int32_t up = i;
        for (; up >= firstIndex && stateOf(up) == UNSEEN; up = fBones[up]->fParent)
            stateOf(up) = ON_WALK;
        if (up >= firstIndex && stateOf(up) == ON_WALK)
            return false;
        for (int32_t walked = i; walked != up; walked = fBones[walked]->fParent)
            stateOf(walked) = CLEARED;
    }
    return true;
}

// The block holds the bones there are, so its links count them the way the next compacting
// deletion will: written as they stand, a link above an empty slot named the wrong bone or a
// bone past the block, and the document failed to read back. A link to an empty slot names no
// bone.
void K_Skeleton::Save(QV_IoStream& stream)
{
    std::vector<int32_t> compacted(static_cast<size_t>(fNumBones), -1);
    int32_t present = 0;
    for (int32_t i = 0; i < fNumBones; ++i) {
        if (fBones[i])
            compacted[i] = present++;
    }
    auto written = [&](int32_t link) { return link >= 0 && link < fNumBones ? compacted[link] : link; };
    stream.WriteIndent();
    stream.WriteString("[");
    stream.WriteNewline();
    stream.IncreaseIndent();
    stream.WriteIndent();
    stream.WriteString("binding_mode ");
    stream.WriteInt(fBindingMode);
    stream.WriteNewline();
    stream.WriteIndent();
    stream.WriteString("bones ");
    stream.WriteInt(present);
    stream.WriteNewline();
    stream.IncreaseIndent();
    for (int32_t i = 0; i < fNumBones; ++i) {
        K_Bone* bone = fBones[i].get();
        if (!bone)
            continue;
        // The bone writes its own record; its links hold the written numbering for that call only.
        int32_t* links[] = {&bone->fParent, &bone->fAngleControlParent, &bone->fPosControlParent,
                            &bone->fScaleControlParent};
        int32_t kept[4];
        for (size_t k = 0; k < 4; ++k) {
            kept[k] = *links[k];
            *links[k] = written(kept[k]);
        }
        bone->Save(stream);
        for (size_t k = 0; k < 4; ++k)
            *links[k] = kept[k];
    }
    stream.DecreaseIndent();
    stream.DecreaseIndent();
    stream.WriteIndent();
    stream.WriteString("]");
    stream.WriteNewline();
}

bool K_Skeleton::IsFree(const K_Bone& bone) const
{
    K_Bone& channels = const_cast<K_Bone&>(bone);
    return bone.fAngleControlParent < 0 && bone.fPosControlParent < 0 && bone.fScaleControlParent < 0
           && !channels.fBoneDynamics.GetValue(channels.fBoneDynamics.GetCurFrame());
}

// Walks are bounded by the count, so that a cycle made after reading cannot hang them. Only
// bones are related: an empty slot or an index past the count is nobody's child, not even its
// own.
bool K_Skeleton::IsBoneChild(int32_t index, int32_t childIndex) const
{
    if (index < 0 || childIndex < 0)
        return false;
    int32_t current = childIndex;
    for (int32_t steps = 0; steps <= fNumBones && current >= 0; ++steps) {
        K_Bone* bone = BoneAt(current);
        if (!bone)
            return false;
        if (current == index)
            return true;
        current = bone->fParent;
    }
    return false;
}

bool K_Skeleton::IsBoneParent(int32_t index, int32_t parentIndex) const
{
    return IsBoneChild(parentIndex, index);
}

int32_t K_Skeleton::CountBoneChildren(int32_t index, bool freeOnly) const
{
    if (index < 0 || index >= fNumBones)
        return RangeError("K_Skeleton:CountBoneChildren", 0);
    int32_t count = 0;
    for (int32_t i = 0; i < fNumBones; ++i) {
        K_Bone* bone = fBones[i].get();
        if (bone && bone->fParent == index && (!freeOnly || IsFree(*bone)))
            count++;
    }
    return count;
}

int32_t K_Skeleton::GetFirstChildBone(int32_t index, bool freeOnly) const
{
    if (index < 0 || index >= fNumBones)
        return RangeError("K_Skeleton:GetFirstChildBone", -1);
    for (int32_t i = 0; i < fNumBones; ++i) {
        K_Bone* bone = fBones[i].get();
        if (bone && bone->fParent == index && (!freeOnly || IsFree(*bone)))
            return i;
    }
    return -1;
}

bool K_Skeleton::IsAncestorSelected(int32_t index) const
{
    K_Bone* bone = BoneAt(index);
    for (int32_t steps = 0; steps <= fNumBones; ++steps) {
        if (!bone)
            return RangeError("K_Skeleton:IsAncestorSelected", true);
        if (bone->fParent < 0)
            return false;
        bone = BoneAt(bone->fParent);
        if (bone && bone->fSelected)
            return true;
    }
    return false;
}

int32_t K_Skeleton::NearestBone(const QV_Vector2& point) const
{
    int32_t nearest = -1;
    float best = 1000000.0f;
    for (int32_t i = 0; i < fNumBones; ++i) {
        K_Bone* bone = fBones[i].get();
        if (!bone)
            continue;
        QV_Vector2 base = bone->fRestBase;
        QV_Vector2 tip = bone->fRestTip;
        float distance;
        if ((point - base).Dot(base - tip) >= 0.0f) {
            distance = (point - base).Mag();
        } else if ((point - tip).Dot(tip - base) >= 0.0f) {
            distance = (point - tip).Mag();
        } else {
            QV_Vector2 along = (tip - base).Norm();
            QV_Vector2 offset = point - base;
            distance = (offset - along * offset.Dot(along)).Mag();
        }
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

void K_Skeleton::SelectNone()
{
    for (int32_t i = 0; i < fNumBones; ++i) {
        if (fBones[i])
            fBones[i]->fSelected = false;
    }
}

void K_Skeleton::SelectAll()
{
    for (int32_t i = 0; i < fNumBones; ++i) {
        if (fBones[i])
            fBones[i]->fSelected = true;
    }
}

void K_Skeleton::SelectInverse()
{
    for (int32_t i = 0; i < fNumBones; ++i) {
        if (fBones[i])
            fBones[i]->fSelected = !fBones[i]->fSelected;
    }
}

int32_t K_Skeleton::SelectedBoneID() const
{
    for (int32_t i = 0; i < fNumBones; ++i) {
        if (fBones[i] && fBones[i]->fSelected)
            return i;
    }
    return -1;
}

void K_Skeleton::SelectConnected()
{
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t i = 0; i < fNumBones; ++i) {
            K_Bone* bone = fBones[i].get();
            if (!bone || !bone->fSelected)
                continue;
            K_Bone* parent = BoneAt(bone->fParent);
            if (parent && !parent->fSelected) {
                parent->fSelected = true;
                changed = true;
            }
            for (int32_t j = 0; j < fNumBones; ++j) {
                K_Bone* other = fBones[j].get();
                if (other && !other->fSelected && IsBoneChild(i, j)) {
                    other->fSelected = true;
                    changed = true;
                }
            }
        }
    }
}

void K_Skeleton::DeleteBone(int32_t index, bool deferCompaction)
{
    if (!BoneAt(index))
        return RangeError("K_Skeleton:DeleteBone");
    ReparentChildren(index);
    fBones[index].reset();
    if (!deferCompaction)
        Compact();
}

// Each child keeps its rest placement: its rest base and tip are taken into the frame of
// its new parent and keyed at frame 0.
void K_Skeleton::ReparentChildren(int32_t index)
{
    int32_t grandParent = fBones[index]->fParent;
    if (grandParent == index || !BoneAt(grandParent))
        grandParent = -1;
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t i = 0; i < fNumBones; ++i) {
            K_Bone* bone = fBones[i].get();
            if (!bone || i == index)
                continue;
            for (int32_t* link : {&bone->fAngleControlParent, &bone->fPosControlParent, &bone->fScaleControlParent}) {
                if (*link == index)
                    *link = -1;
            }
            if (bone->fParent != index)
                continue;
            QV_Vector2 base = Transformed(bone->fRestMatrix, 0.0f, 0.0f);
            QV_Vector2 tip = Transformed(bone->fRestMatrix, bone->fLength, 0.0f);
            if (grandParent >= 0) {
                QV_Matrix inverse = fBones[grandParent]->fRestMatrix;
                inverse.Invert();
                inverse.Transform(base);
                inverse.Transform(tip);
            }
            bone->fAnimPos.SetValue(0, base);
            bone->fAnimAngle.SetValue(0, TurnAngle(base, tip));
            bone->fParent = grandParent;
            UpdateBoneMatrix(-1);
            changed = true;
        }
    }
}

void K_Skeleton::Compact()
{
    for (;;) {
        int32_t hole = -1;
        for (int32_t i = 0; i < fNumBones && hole < 0; ++i) {
            if (!fBones[i])
                hole = i;
        }
        if (hole < 0)
            return;
        std::rotate(fBones.begin() + hole, fBones.begin() + hole + 1, fBones.begin() + fNumBones);
        fNumBones--;
        for (int32_t i = 0; i < fNumBones; ++i) {
            K_Bone* bone = fBones[i].get();
            if (!bone)
                continue;
            for (int32_t* link : {&bone->fParent, &bone->fAngleControlParent, &bone->fPosControlParent,
                                  &bone->fScaleControlParent}) {
                if (*link > hole)
                    (*link)--;
            }
        }
    }
}

// The compaction after the deletion also closes the slots earlier deferred deletions left, so
// those below the reference count as well; a reference to such a slot names no bone.
int32_t K_Skeleton::RemapBoneIndex(int32_t index, int32_t deletedIndex) const
{
    if (!BoneAt(index))
        return -1;
    int32_t reached = index;
    for (int32_t steps = 0; reached == deletedIndex; ++steps) {
        K_Bone* bone = BoneAt(reached);
        if (!bone || steps > fNumBones)
            return -1;
        reached = bone->fParent;
        if (!BoneAt(reached))
            return -1;
    }
    int32_t closed = 0;
    for (int32_t i = 0; i < reached; ++i)
        closed += i == deletedIndex || !fBones[i] ? 1 : 0;
    return reached - closed;
}

// A driven bone follows its driver's change from the driver's rest value, on top of its
// own rest value. Repeated by every update, so chains of drivers settle over the passes.
void K_Skeleton::PropagateControls()
{
    for (int32_t i = 0; i < fNumBones; ++i) {
        K_Bone* bone = fBones[i].get();
        if (!bone)
            continue;
        if (K_Bone* driver = BoneAt(bone->fAngleControlParent)) {
            float rest = K_Bone::RestValue(bone->fAnimAngle);
            bone->fAngle = rest + (driver->fAngle - K_Bone::RestValue(driver->fAnimAngle)) * bone->fAngleControlScale;
            if (bone->fConstraints) {
                if (rest + bone->fMinConstraint > bone->fAngle)
                    bone->fAngle = rest + bone->fMinConstraint;
                else if (rest + bone->fMaxConstraint < bone->fAngle)
                    bone->fAngle = rest + bone->fMaxConstraint;
            }
        }
        if (K_Bone* driver = BoneAt(bone->fPosControlParent)) {
            QV_Vector2 change = driver->fPos - K_Bone::RestValue(driver->fAnimPos);
            QV_Vector2 rest = K_Bone::RestValue(bone->fAnimPos);
            bone->fPos = QV_Vector2(rest.x + change.x * bone->fPosControlScale.x,
                                    rest.y + change.y * bone->fPosControlScale.y);
        }
        if (K_Bone* driver = BoneAt(bone->fScaleControlParent)) {
            bone->fScale = K_Bone::RestValue(bone->fAnimScale)
                           + (driver->fScale - K_Bone::RestValue(driver->fAnimScale)) * bone->fScaleControlScale;
        }
    }
}

void K_Skeleton::UpdateBoneMatrix(int32_t index)
{
    PropagateControls();
    if (index >= 0) {
        if (BoneAt(index)) {
            fBones[index]->fUpdated = false;
            BuildWithAncestors(index);
        }
        return;
    }
    for (int32_t i = 0; i < fNumBones; ++i) {
        if (fBones[i])
            fBones[i]->fUpdated = false;
    }
    for (int32_t i = 0; i < fNumBones; ++i) {
        if (fBones[i] && !fBones[i]->fUpdated)
            BuildWithAncestors(i);
    }
    for (int32_t i = 0; i < fNumBones; ++i) {
        K_Bone* bone = fBones[i].get();
        if (!bone)
            continue;
        bone->fRestBase = Transformed(bone->fRestMatrix, 0.0f, 0.0f);
        bone->fRestTip = Transformed(bone->fRestMatrix, bone->fLength, 0.0f);
    }
}

// Iterative, and each bone is marked before it is built, so that neither a long chain nor
// a cycle of parent links made after reading can exhaust the stack or loop.
void K_Skeleton::BuildWithAncestors(int32_t index)
{
    std::vector<int32_t> pending;
    for (int32_t current = index; BoneAt(current) && !fBones[current]->fUpdated;
         current = fBones[current]->fParent) {
        fBones[current]->fUpdated = true;
        pending.push_back(current);
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        BuildBone(*it);
}

void K_Skeleton::BuildBone(int32_t index)
{
    K_Bone& bone = *fBones[index];
    int32_t restFrame = fTimingOffset < 0 && bone.fAnimAngle.HasKey(fTimingOffset) ? fTimingOffset : 0;
    float restAngle = bone.fAnimAngle.GetValue(restFrame);
    float parentScale = 1.0f;
    QV_Matrix restStart, movedStart, pointStart;
    if (K_Bone* parent = BoneAt(bone.fParent)) {
        parentScale = parent->fScale;
        restStart = parent->fRestMatrix;
        movedStart = parent->fChildMovedMatrix;
        pointStart = parent->fChildPtMatrix;
    }
    // The parent's scale stretches only along its own x axis: children sit farther along.
    QV_Vector2 restPos = K_Bone::RestValue(bone.fAnimPos);
    QV_Vector2 current((bone.fPos.x + bone.fOffset.x) * parentScale, bone.fPos.y + bone.fOffset.y);
    QV_Vector2 moved = Transformed(restStart, current.x, current.y) - Transformed(restStart, restPos.x, restPos.y);

    bone.fRestMatrix = restStart;
    bone.fRestMatrix.Translate(restPos.x, restPos.y, 0.0f);
    bone.fRestMatrix.Rotate(2, restAngle);

    bone.fChildMovedMatrix = movedStart;
    bone.fChildMovedMatrix.Translate(current.x, current.y, 0.0f);
    bone.fChildMovedMatrix.Rotate(2, bone.fAngle);
    bone.fMovedMatrix = bone.fChildMovedMatrix;
    bone.fMovedMatrix.Scale(bone.fScale, 1.0f, 1.0f);

    QV_Vector2 base = Transformed(bone.fRestMatrix, 0.0f, 0.0f);
    QV_Vector2 tip = Transformed(bone.fRestMatrix, bone.fLength, 0.0f);
    float beta = std::atan2(tip.y - base.y, tip.x - base.x);

    // Points stretch along the rest direction about the rest base, turn about it by the
    // change of angle and move with the base.
    bone.fChildPtMatrix = pointStart;
    bone.fChildPtMatrix.Translate(moved.x, moved.y, 0.0f);
    bone.fChildPtMatrix.Translate(base.x, base.y, 0.0f);
    bone.fChildPtMatrix.Rotate(2, bone.fAngle - restAngle);
    bone.fPtMatrix = bone.fChildPtMatrix;
    bone.fPtMatrix.Rotate(2, beta);
    bone.fPtMatrix.Scale(bone.fScale, 1.0f, 1.0f);
    bone.fPtMatrix.Rotate(2, -beta);
    bone.fPtMatrix.Translate(-base.x, -base.y, 0.0f);
    bone.fChildPtMatrix.Translate(-base.x, -base.y, 0.0f);
    bone.fUpdated = true;
}

void K_Skeleton::LockBone(int32_t index, int32_t frame)
{
    K_Bone* bone = BoneAt(index);
    if (!bone)
        return RangeError("K_Skeleton:LockBone");
    K_Bone* parent = BoneAt(bone->fParent);
    if (!parent)
        return;
    bone->fIKLock.SetValue(frame, true);
    bone->fIKParentTarget.SetValue(frame, Transformed(parent->fMovedMatrix, parent->fLength, 0.0f));
    QV_Vector2 base = Transformed(bone->fMovedMatrix, 0.0f, 0.0f);
    QV_Vector2 tip = Transformed(bone->fMovedMatrix, bone->fLength, 0.0f);
    bone->fIKGlobalAngle.SetValue(frame, TurnAngle(base, tip));
}

void K_Skeleton::UnlockBone(int32_t index, int32_t frame)
{
    K_Bone* bone = BoneAt(index);
    if (!bone)
        return RangeError("K_Skeleton:UnlockBone");
    bone->fIKLock.SetValue(frame, false);
    bone->fIKParentTarget.SetValue(frame, bone->fIKParentTarget.GetValue(frame));
    bone->fIKGlobalAngle.SetValue(frame, bone->fIKGlobalAngle.GetValue(frame));
}

void K_Skeleton::IKAngleSolver(int32_t index, const QV_Vector2& target, int32_t iterations)
{
    IKSolver::Solve(*this, index, target, iterations);
}

// One line per bone whose dynamics are on: previous base, previous tip, angle,
// drag torque, velocity.
void K_Skeleton::SaveDynamicsState(QV_MemStream& stream)
{
    if (!stream.IsOpen()) {
        stream.Close();
        stream.Open(128);
    }
    stream.SetVersion(32);
    stream.Rewind();
    stream.WriteInt(fNumBones);
    stream.WriteNewline();
    for (int32_t i = 0; i < fNumBones; ++i) {
        K_Bone* bone = fBones[i].get();
        if (!bone || !bone->fBoneDynamics.GetValue(bone->fBoneDynamics.GetCurFrame()))
            continue;
        const float values[] = {bone->fDynBase.x, bone->fDynBase.y, bone->fDynTip.x, bone->fDynTip.y,
                                bone->fDynAngle,      bone->fDynTorque,      bone->fDynVelocity};
        for (size_t k = 0; k < sizeof values / sizeof values[0]; ++k) {
            if (k > 0)
                stream.WriteSpace();
            stream.WriteFloat(values[k]);
        }
        stream.WriteNewline();
    }
}

void K_Skeleton::LoadDynamicsState(QV_MemStream& stream)
{
    if (!stream.IsOpen())
        return;
    stream.Rewind();
    int32_t count = 0;
    if (!stream.ReadInt(count) || count != fNumBones)
        return;
    for (int32_t i = 0; i < fNumBones; ++i) {
        K_Bone* bone = fBones[i].get();
        if (!bone || !bone->fBoneDynamics.GetValue(bone->fBoneDynamics.GetCurFrame()))
            continue;
        if (!stream.ReadVector2(bone->fDynBase) || !stream.ReadVector2(bone->fDynTip)
            || !stream.ReadFloat(bone->fDynAngle) || !stream.ReadFloat(bone->fDynTorque)
            || !stream.ReadFloat(bone->fDynVelocity))
            return;
    }
}

void K_Skeleton::FlexiTransform(QV_Vector2& out, float x, float y)
{
    FlexiBinding::Transform(*this, out, x, y);
}

void K_Skeleton::FlexiTransformPoint(QV_Vector2& point)
{
    FlexiBinding::Transform(*this, point, point.x, point.y);
}

void K_Skeleton::FlexiPointMatrix(QV_Matrix& out, float x, float y)
{
    FlexiBinding::PointMatrix(*this, out, x, y);
}
