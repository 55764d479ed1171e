// kavo_v4::GroupLayer: the children, their drawing order, the group block read and written.
#include "legacy/layers/grouplayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector3.h"
#include "legacy/layers/bonelayer.h"
#include "legacy/layers/imagelayer.h"
#include "legacy/layers/layerlines.h"
#include "legacy/layers/meshlayer.h"
#include "legacy/layers/particlelayer.h"
#include "legacy/layers/switchlayer.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace kavo_v4 {

namespace {

// The kinds' type numbers, the current LT_ numbers.
constexpr int32_t kMeshLayerType = 1;
constexpr int32_t kImageLayerType = 2;
constexpr int32_t kGroupLayerType = 3;
constexpr int32_t kBoneLayerType = 4;
constexpr int32_t kSwitchLayerType = 5;
constexpr int32_t kParticleLayerType = 6;
// The current group masks, and the masking modes they give the first child.
constexpr int32_t kGroupMaskNone = 0;
constexpr int32_t kGroupMaskShowAll = 1;
constexpr int32_t kGroupMaskHideAll = 2;
constexpr int32_t kAddMask = 2;
constexpr int32_t kSubMask = 3;
constexpr int32_t kInvisibleOffset = 2;
// The eye of a document without a camera.
constexpr float kEyeZ = 1.7321f;
// A child moves before its predecessor only when it is farther by more than this.
constexpr float kDepthTolerance = 0.000001f;

// Groups read inside one another, one call deeper for each level; no document comes near this.
constexpr int32_t kMaxNesting = 256;
// One count for each thread, so loads on different threads do not add to each other's depth.
thread_local int32_t gNesting = 0;

// Counts one open group block for as long as the object lives, so each way out of ReadGroupBlock
// takes the level off again. A copy would take off a level it never added, hence no copying.
class Nesting {
public:
    Nesting() { ++gNesting; }
    ~Nesting() { --gNesting; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    bool Outermost() const { return gNesting == 1; }
};

// Pairs an older keyword with the flag it sets; a further plain flag needs one more row and no new
// branch in ReadGroupFlag.
struct GroupKeyword {
    const char* keyword;
    bool GroupLayer::*field;
};

const GroupKeyword kKeywords[] = {
    {"expanded", &GroupLayer::fExpanded},
    {"mask", &GroupLayer::fMask},
    {"invisible_mask", &GroupLayer::fInvisibleMask},
    {"reversed_mask", &GroupLayer::fReversedMask},
    {"depth_sort", &GroupLayer::fDepthSort},
    {"distance_sort", &GroupLayer::fDistanceSort},
};

// Null for every child whose type is not 3 or 4, so DepthSort does not go down into a switch
// layer, type 5.
GroupLayer* SortedGroup(KavoLayer* layer)
{
    const int32_t type = layer->LayerType();
    return type == kGroupLayerType || type == kBoneLayerType ? dynamic_cast<GroupLayer*>(layer) : nullptr;
}

// A layer another group owns, the group itself or one of its parents would be owned twice or
// close a loop.
bool CanTake(const GroupLayer& group, const KavoLayer* layer)
{
    if (!layer || layer->fParent)
        return false;
    // The walk starts at the group itself, so a group cannot take itself either.
    for (const KavoLayer* up = &group; up; up = up->fParent) {
        if (up == layer)
            return false;
    }
    return true;
}

} // namespace

// Never null: an unknown number gives a plain layer, whose Load still reads that child's block, so
// the reading goes on behind it.
std::unique_ptr<KavoLayer> CreateLayerOfType(int32_t type)
{
    switch (type) {
    case kMeshLayerType:
        return std::make_unique<MeshLayer>();
    case kImageLayerType:
        return std::make_unique<ImageLayer>();
    case kGroupLayerType:
        return std::make_unique<GroupLayer>();
    case kBoneLayerType:
        return std::make_unique<BoneLayer>();
    case kSwitchLayerType:
        return std::make_unique<SwitchLayer>();
    case kParticleLayerType:
        return std::make_unique<ParticleLayer>();
    default:
        return std::make_unique<KavoLayer>();
    }
}

GroupLayer::GroupLayer()
    : fExpanded(false)
    , fNumLayers(0)
    , fDrawingOrder()
    , fMask(false)
    , fInvisibleMask(false)
    , fReversedMask(false)
    , fDepthSort(false)
    , fDistanceSort(false)
    , fLoading(false)
{
}

GroupLayer::~GroupLayer() = default;

// Reaches the children held at the time of the call; AddLayer does not pass the document on.
void GroupLayer::SetDocument(LegacyDocument* document)
{
    KavoLayer::SetDocument(document);
    for (int32_t i = 0; i < fNumLayers; ++i)
        fLayers[i]->SetDocument(document);
}

int32_t GroupLayer::LayerType() const
{
    return kGroupLayerType;
}

void GroupLayer::SetCurFrame(int32_t frame)
{
    if (frame == fCurFrame)
        return;
    SetChildrenFrame(frame);
    fCurFrame = frame;
}

void GroupLayer::SetChildrenFrame(int32_t frame)
{
    for (int32_t i = 0; i < fNumLayers; ++i)
        fLayers[i]->SetCurFrame(frame);
}

int32_t GroupLayer::AnimDuration() const
{
    return std::max(ChildrenDuration(), KavoLayer::AnimDuration());
}

int32_t GroupLayer::ChildrenDuration() const
{
    int32_t duration = 0;
    for (int32_t i = 0; i < fNumLayers; ++i)
        duration = std::max(duration, fLayers[i]->AnimDuration());
    return duration;
}

bool GroupLayer::IsMyChild(const KavoLayer* layer) const
{
    for (int32_t i = 0; i < fNumLayers; ++i) {
        if (fLayers[i].get() == layer || fLayers[i]->IsMyChild(layer))
            return true;
    }
    return false;
}

bool GroupLayer::AddLayer(KavoLayer* layer)
{
    // With 126 children the layer is taken, with 127 it is refused. A refused layer is unchanged
    // and still the caller's.
    if (fNumLayers >= kMaxChildren - 1 || !CanTake(*this, layer))
        return false;
    // Set before the drawing order is refreshed, because DepthSort finds the child's place through
    // its parents.
    layer->fParent = this;
    fLayers[fNumLayers++].reset(layer);
    RefreshDrawingOrder();
    layer->SetCurFrame(fCurFrame);
    return true;
}

void GroupLayer::RemoveLayer(KavoLayer* layer)
{
    for (int32_t i = 0; i < fNumLayers; ++i) {
        if (fLayers[i].get() != layer)
            continue;
        // Released, not reset: the caller gets the layer alive. The cleared parent then lets
        // another group take it.
        fLayers[i].release();
        layer->fParent = nullptr;
        // Closes the gap: with five children and the second removed, slots 2 to 4 move to 1 to 3
        // and slot 4 is left null.
        std::move(fLayers + i + 1, fLayers + fNumLayers, fLayers + i);
        --fNumLayers;
        RefreshDrawingOrder();
        return;
    }
}

bool GroupLayer::InsertLayer(KavoLayer* layer, KavoLayer* neighbour, bool after)
{
    // Unlike AddLayer this may fill the last slot. The limit also keeps the shift below inside the
    // array, as it writes up to index fNumLayers.
    if (fNumLayers >= kMaxChildren || !CanTake(*this, layer))
        return false;
    int32_t at = 0;
    while (at < fNumLayers && fLayers[at].get() != neighbour)
        ++at;
    if (!neighbour || at == fNumLayers)
        return false;
    if (after)
        ++at;
    // The ranges overlap, so the move runs from the last child down. With three children and a
    // place after the first, at is 1, slots 1 and 2 go to 2 and 3, and the emptied slot 1 takes
    // the layer.
    std::move_backward(fLayers + at, fLayers + fNumLayers, fLayers + fNumLayers + 1);
    fLayers[at].reset(layer);
    layer->fParent = this;
    ++fNumLayers;
    RefreshDrawingOrder();
    return true;
}

void GroupLayer::DeleteChildren()
{
    for (int32_t i = 0; i < fNumLayers; ++i)
        fLayers[i].reset();
    fNumLayers = 0;
    // The drawing order points at the children just deleted, so it is emptied with them.
    std::fill(fDrawingOrder, fDrawingOrder + kMaxChildren, nullptr);
}

// Starts again from the order read, so an earlier sort leaves no trace and children of equal depth
// stand as they were read.
void GroupLayer::RefreshDrawingOrder()
{
    for (int32_t i = 0; i < kMaxChildren; ++i)
        fDrawingOrder[i] = i < fNumLayers ? fLayers[i].get() : nullptr;
    // While the block reads, the outermost group sorts once at its end instead of the whole
    // subtree once per child.
    if (!fLoading)
        DepthSort();
}

void GroupLayer::DepthSort()
{
    float depths[kMaxChildren];
    for (int32_t i = 0; i < fNumLayers; ++i) {
        KavoLayer& child = *fDrawingOrder[i];
        QV_Matrix toDocument;
        child.GetFullTransform(fCurFrame, toDocument);
        // A child is measured at its origin point, not at its nearest or farthest part.
        QV_Vector3 at(child.fOrigin.x, child.fOrigin.y, 0.0f);
        toDocument.TransformPoint(at);
        const float dz = at.z - kEyeZ;
        // Larger means farther. A child at z 0 gets 1.7321 and one at z -1 gets 2.7321, so the
        // second is drawn first. By distance, a point at (3, 4, 0) gets about 5.29.
        depths[i] = fDistanceSort ? std::sqrt(at.x * at.x + at.y * at.y + dz * dz) : -dz;
        // Done before the fDepthSort test, so groups further down are sorted even when this one
        // keeps its order.
        if (GroupLayer* group = SortedGroup(&child))
            group->DepthSort();
    }
    if (!fDepthSort)
        return;
    // Insertion sort; depths and children are swapped together so that an index means the same
    // child in both arrays.
    for (int32_t i = 1; i < fNumLayers; ++i) {
        for (int32_t j = i; j > 0 && depths[j - 1] + kDepthTolerance < depths[j]; --j) {
            std::swap(depths[j - 1], depths[j]);
            std::swap(fDrawingOrder[j - 1], fDrawingOrder[j]);
        }
    }
}

bool GroupLayer::Load(QV_IoStream& stream)
{
    return ReadGroupBlock(stream, [this, &stream](KavoBlockReader& word) { return ReadGroupFlag(word, stream); });
}

OwnKeyword GroupLayer::ReadGroupFlag(KavoBlockReader& word, QV_IoStream& stream)
{
    const GroupKeyword* entry = FindKeywordEntry(kKeywords, word.Keyword());
    if (!entry)
        return OwnKeyword::kNotMine;
    return stream.ReadBool(this->*(entry->field)) ? OwnKeyword::kRead : OwnKeyword::kFailed;
}

bool GroupLayer::ReadGroupBlock(QV_IoStream& stream, const std::function<OwnKeyword(KavoBlockReader&)>& own)
{
    // Tested before the level is counted and before the children are deleted, so a refused group
    // stays as it was.
    if (gNesting >= kMaxNesting)
        return false;
    const Nesting level;
    DeleteChildren();
    fLoading = true;
    const bool read = ReadBlock(stream, [this, &stream, &own](KavoBlockReader& word) {
        if (word.Is("layer"))
            return ReadChild(stream) ? OwnKeyword::kRead : OwnKeyword::kFailed;
        return own(word);
    });
    // Cleared before the refresh, which would otherwise skip the sort. A failed read comes through
    // here too, and the children read until then stay.
    fLoading = false;
    if (level.Outermost())
        RefreshDrawingOrder();
    return read;
}

bool GroupLayer::ReadChild(QV_IoStream& stream)
{
    int32_t type = 0;
    if (!stream.ReadInt(type))
        return false;
    std::unique_ptr<KavoLayer> child = CreateLayerOfType(type);
    // The local pointer owns the child until AddLayer accepts it, so a failed block or a full
    // group deletes it with its subtree. A 128th child therefore fails the whole block.
    if (!child->Load(stream) || !AddLayer(child.get()))
        return false;
    child.release();
    return true;
}

// The group values go before the children, because WriteGroupValues sets the first child's masking
// mode, which must stand before that child is saved.
void GroupLayer::Save(QV_IoStream& stream)
{
    stream.WriteString("{");
    stream.WriteNewline();
    WriteValues(stream);
    WriteGroupValues(stream);
    WriteChildren(stream);
    stream.WriteString("}");
    stream.WriteNewline();
}

void GroupLayer::WriteGroupValues(QV_IoStream& stream)
{
    LayerLines::WriteFlagLine(stream, "expanded", fExpanded);
    int32_t mask = kGroupMaskNone;
    // The three older flags become one number and a mode for the first child. A reversed mask
    // gives 1 and mode 3, or 5 when invisible; a plain one gives 2 and mode 2, or 4. Without fMask
    // the other two flags have no effect and the child's mode is left alone.
    if (fMask) {
        mask = fReversedMask ? kGroupMaskShowAll : kGroupMaskHideAll;
        if (fNumLayers > 0)
            fLayers[0]->fMaskingMode = (fReversedMask ? kSubMask : kAddMask) + (fInvisibleMask ? kInvisibleOffset : 0);
    }
    LayerLines::WriteIntLine(stream, "group_mask", mask);
    LayerLines::WriteFlagLine(stream, "depth_sort", fDepthSort);
    LayerLines::WriteFlagLine(stream, "distance_sort", fDistanceSort);
}

void GroupLayer::WriteChildren(QV_IoStream& stream)
{
    // Stops quietly at a write error; the caller learns of it from the stream.
    for (int32_t i = 0; i < fNumLayers && !stream.HasWriteError(); ++i) {
        stream.WriteString("layer_type ");
        stream.WriteInt(fLayers[i]->LayerType());
        stream.WriteNewline();
        fLayers[i]->Save(stream);
    }
}

} // namespace kavo_v4
