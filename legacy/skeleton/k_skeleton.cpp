// kavo_v4::K_Skeleton: the "cSkeleton" block and the check of its links, the current skeleton
// block, the renumbering after a deletion and the hierarchy queries.
#include "legacy/skeleton/k_skeleton.h"

#include <algorithm>
#include <cstring>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/geometry/recordslots.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace kavo_v4 {

namespace {

// The first word of the block, read up to this many characters.
constexpr int32_t kWordBufferSize = 64;
constexpr int32_t kInitialCapacity = 2;
// Not a single bone record fits in fewer bytes of text.
constexpr int32_t kBoneRecordBytes = 16;

} // namespace

K_Skeleton::K_Skeleton() : fNumBones(0), fBones(kInitialCapacity) {}

void K_Skeleton::Empty()
{
    fNumBones = 0;
    FreeUncounted();
}

void K_Skeleton::FreeUncounted()
{
    for (size_t i = static_cast<size_t>(fNumBones); i < fBones.size(); ++i)
        fBones[i].reset();
}

void K_Skeleton::ReserveBones(int32_t capacity)
{
    capacity = std::max(capacity, fNumBones);
    if (capacity != Capacity())
        fBones.resize(static_cast<size_t>(capacity));
}

K_Bone* K_Skeleton::GetBone(int32_t index) const
{
    return index >= 0 && index < fNumBones ? fBones[static_cast<size_t>(index)].get() : nullptr;
}

bool K_Skeleton::Load(QV_IoStream& stream)
{
    char word[kWordBufferSize];
    if (!stream.ReadWord(kWordBufferSize, word) || std::strcmp(word, "cSkeleton") != 0)
        return false;
    return LoadAfterKeyword(stream);
}

bool K_Skeleton::LoadAfterKeyword(QV_IoStream& stream)
{
    const int32_t before = fNumBones;
    int32_t read = 0;
    if (LoadBlock(stream, read)) {
        fNumBones += read;
        // A larger batch before the last one leaves bones past the count.
        FreeUncounted();
        if (LinksValid())
            return true;
        fNumBones = before;
    }
    FreeUncounted();
    return false;
}

// Each "num_bones" line reads its bones into the slots from the block's first on, over those of
// an earlier line of the block, so only the last line's bones count.
bool K_Skeleton::LoadBlock(QV_IoStream& stream, int32_t& read)
{
    bool selection = false;
    KavoBlockReader words(stream, KavoBlockReader::Comments::kToLineEnd, "end_cSkeleton");
    const BlockEnd end = ReadKeywordBlock(
        words,
        [&](KavoBlockReader& word) {
            if (word.Is("selection"))
                return stream.ReadBool(selection) ? OwnKeyword::kRead : OwnKeyword::kFailed;
            int32_t n = 0;
            if (!word.Is("num_bones") || !KavoRecordIO::ReadCount(stream, n, kBoneRecordBytes))
                return OwnKeyword::kFailed;
            read = 0;
            FreeUncounted();
            PrepareSlots(fBones, fNumBones, n);
            for (int32_t k = 0; k < n; ++k) {
                EnsureSlot(fBones, fNumBones + k);
                std::unique_ptr<K_Bone>& slot = fBones[static_cast<size_t>(fNumBones + k)];
                slot = std::make_unique<K_Bone>(this);
                if (!slot->Load(stream, selection, fNumBones))
                    return OwnKeyword::kFailed;
            }
            read = n;
            return OwnKeyword::kRead;
        },
        [](KavoBlockReader&) { return false; });
    return end == BlockEnd::kClosed;
}

// Only once every link is known to name a bone can a walk up follow them: a parent may stand at
// a higher index than its child. A walk stops at a bone an earlier walk cleared, so a chain costs
// one step per bone; meeting a bone of the walk itself is a cycle.
bool K_Skeleton::LinksValid() const
{
    for (int32_t i = 0; i < fNumBones; ++i) {
        const K_Bone& bone = *fBones[static_cast<size_t>(i)];
        for (int32_t link : {bone.fParent, bone.fAngleControlBone, bone.fPosControlBone, bone.fScaleControlBone}) {
            if (link < -1 || link >= fNumBones)
                return false;
        }
    }
    enum : uint8_t { kUnseen, kOnWalk, kCleared };
    std::vector<uint8_t> state(static_cast<size_t>(fNumBones), kUnseen);
    for (int32_t i = 0; i < fNumBones; ++i) {
        int32_t up = i;
        while (up >= 0 && state[static_cast<size_t>(up)] == kUnseen) {
            state[static_cast<size_t>(up)] = kOnWalk;
            up = fBones[static_cast<size_t>(up)]->fParent;
        }
        if (up >= 0 && state[static_cast<size_t>(up)] == kOnWalk)
            return false;
        for (int32_t walked = i; walked != up; walked = fBones[static_cast<size_t>(walked)]->fParent)
            state[static_cast<size_t>(walked)] = kCleared;
    }
    return true;
}

void K_Skeleton::Save(QV_IoStream& stream)
{
    stream.WriteString("[");
    stream.WriteNewline();
    stream.WriteNewline();
    stream.WriteString("bones ");
    stream.WriteInt(fNumBones);
    stream.WriteNewline();
    for (int32_t i = 0; i < fNumBones && !stream.HasWriteError(); ++i)
        fBones[static_cast<size_t>(i)]->Save(stream);
    stream.WriteNewline();
    stream.WriteString("]");
    stream.WriteNewline();
}

bool K_Skeleton::IsAncestorOrSelf(int32_t index, int32_t candidate) const
{
    int32_t current = index;
    for (int32_t steps = 0; steps <= fNumBones; ++steps) {
        if (current == candidate)
            return true;
        const K_Bone* bone = GetBone(current);
        if (!bone)
            return false;
        current = bone->fParent;
    }
    return false;
}

std::vector<int32_t> K_Skeleton::ChildCounts() const
{
    std::vector<int32_t> counts(static_cast<size_t>(fNumBones), 0);
    for (int32_t i = 0; i < fNumBones; ++i) {
        const int32_t parent = fBones[static_cast<size_t>(i)]->fParent;
        if (parent >= 0 && parent < fNumBones)
            ++counts[static_cast<size_t>(parent)];
    }
    return counts;
}

std::vector<int32_t> K_Skeleton::RemapTable(int32_t deleted) const
{
    const size_t n = static_cast<size_t>(fNumBones);
    // Whether each bone goes with the deleted one: found by one walk up per bone that stops at a
    // bone already decided, so the whole table costs one step per bone.
    enum : uint8_t { kUndecided, kOnWalk, kGone, kKept };
    std::vector<uint8_t> state(n, kUndecided);
    if (deleted >= 0 && deleted < fNumBones)
        state[static_cast<size_t>(deleted)] = kGone;
    std::vector<int32_t> walk;
    for (int32_t i = 0; i < fNumBones; ++i) {
        walk.clear();
        int32_t up = i;
        uint8_t decided = kKept;
        for (;;) {
            if (up < 0 || up >= fNumBones)
                break;
            const uint8_t seen = state[static_cast<size_t>(up)];
            if (seen == kGone || seen == kKept) {
                decided = seen;
                break;
            }
            // A cycle never reaches the deleted bone.
            if (seen == kOnWalk)
                break;
            state[static_cast<size_t>(up)] = kOnWalk;
            walk.push_back(up);
            up = fBones[static_cast<size_t>(up)]->fParent;
        }
        for (int32_t walked : walk)
            state[static_cast<size_t>(walked)] = decided;
    }
    std::vector<int32_t> table(n);
    int32_t goneBelow = 0;
    for (size_t i = 0; i < n; ++i) {
        table[i] = static_cast<int32_t>(i) - goneBelow;
        if (state[i] == kGone)
            ++goneBelow;
    }
    // Every gone bone lies below the deleted one, whose parent is the nearest survivor.
    const K_Bone* removed = GetBone(deleted);
    const int32_t survivor = removed ? removed->fParent : -1;
    const int32_t replacement =
        survivor >= 0 && survivor < fNumBones && state[static_cast<size_t>(survivor)] == kKept
            ? table[static_cast<size_t>(survivor)]
            : -1;
    for (size_t i = 0; i < n; ++i) {
        if (state[i] == kGone)
            table[i] = replacement;
    }
    return table;
}

int32_t K_Skeleton::RemapBoneIndex(int32_t index, int32_t deleted) const
{
    if (index < 0 || index >= fNumBones)
        return -1;
    return RemapTable(deleted)[static_cast<size_t>(index)];
}

} // namespace kavo_v4
