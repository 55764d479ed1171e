// GroupLayer: the group's block in the document text, with the blocks of its children inside.
#include "lib_kavo/layers/group/grouplayer.h"

#include <cstring>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

using KavoLines::WriteWordLine;
using KavoLines::WriteIntLine;

// Files before this version kept one physics flag where the channel is now.
constexpr int32_t kPhysicsChannelVersion = 23;
// Files before this version set the group mask without marking the first child as the mask.
constexpr int32_t kMaskModesVersion = 32;

// Groups are read inside one another, one call deeper for each level, so a damaged or hostile
// file could nest them until the stack runs out. No document made in the program comes near
// this depth.
constexpr int32_t kMaxNesting = 256;
thread_local int32_t gNesting = 0;

const GroupBlockSites kGroupSites = {"grouplayer.cpp", 115, 127, 128, 129, 130, 131, 132, 140, 146, 149, 150, 154};

using G = GroupLayer;

// The group kinds' fields report the sites of their kind: a row's site names one of the sites.
enum GroupSite {
    GS_EXPANDED,
    GS_GROUP_MASK,
    GS_DEPTH_SORT,
    GS_DISTANCE_SORT,
    GS_ANIMATED_ORDER,
    GS_LAYER_ORDERING,
    GS_PHYSICS_FLAG,
    GS_PHYSICS_CHANNEL,
    GS_GRAVITY,
    GS_BAKED_PHYSICS
};

constexpr int32_t GroupBlockSites::*kSiteOf[] = {
    &GroupBlockSites::expanded,     &GroupBlockSites::groupMask,      &GroupBlockSites::depthSort,
    &GroupBlockSites::distanceSort, &GroupBlockSites::animatedOrder,  &GroupBlockSites::layerOrdering,
    &GroupBlockSites::physicsFlag,  &GroupBlockSites::physicsChannel, &GroupBlockSites::gravity,
    &GroupBlockSites::bakedPhysics,
};

// Before version 23 the switch was one flag: it becomes the value at frame 0 of a channel
// cleared after the layer's own start.
bool ReadEnablePhysics(GroupLayer& group, QV_IoStream& stream, int32_t& site)
{
    if (stream.Version() >= kPhysicsChannelVersion)
        return group.fEnablePhysics.Load(stream, true);
    site = GS_PHYSICS_FLAG;
    group.fEnablePhysics.Clear(group.TotalTimingOffset());
    bool enabled = false;
    if (!stream.ReadBool(enabled))
        return false;
    group.fEnablePhysics.SetValue(0, enabled);
    return true;
}

bool OrderingOn(GroupLayer& group, QV_IoStream&)
{
    return group.fLayerOrderingOn;
}

} // namespace

GroupLayer::BlockNesting::BlockNesting()
{
    ++gNesting;
}

GroupLayer::BlockNesting::~BlockNesting()
{
    --gNesting;
}

bool GroupLayer::BlockNesting::Full()
{
    return gNesting >= kMaxNesting;
}

const KavoFieldTable<GroupLayer>& GroupLayer::OwnFields()
{
    // Read by every group kind. Sections: "expanded", which every kind writes; the mask, sorting
    // and ordering values; the physics values, which the plain group alone writes.
    static const KavoField<GroupLayer> kFields[] = {
        {"expanded", GS_EXPANDED, FieldAt<&G::fExpanded>, {}, GROUP_FIELDS_EXPANDED},
        {"group_mask", GS_GROUP_MASK, FieldAt<&G::fGroupMask>, {}, GROUP_FIELDS_ORDERING},
        {"depth_sort", GS_DEPTH_SORT, FieldAt<&G::fDepthSort>, {}, GROUP_FIELDS_ORDERING},
        {"distance_sort", GS_DISTANCE_SORT, FieldAt<&G::fDistanceSort>, {}, GROUP_FIELDS_ORDERING},
        {"animated_layer_order", GS_ANIMATED_ORDER, FieldAt<&G::fLayerOrderingOn>, {}, GROUP_FIELDS_ORDERING,
         OrderingOn},
        // The drawing order is read from the keys at the frame the group draws.
        {"layer_ordering", GS_LAYER_ORDERING, FieldAt<&G::fLayerOrdering>, {0}, GROUP_FIELDS_ORDERING, nullptr,
         nullptr, nullptr, FIELD_NOT_FRAMED},
        // The keyword line ends with a blank, as files have always had it.
        {"enable_physics ", GS_PHYSICS_CHANNEL, FieldAt<&G::fEnablePhysics>, {1}, GROUP_FIELDS_PHYSICS, nullptr,
         ReadEnablePhysics},
        {"gravity", GS_GRAVITY, FieldAt<&G::fGravity>, {}, GROUP_FIELDS_PHYSICS},
        {"use_baked_physics", GS_BAKED_PHYSICS, FieldAt<&G::fUseBakedPhysics>, {}, GROUP_FIELDS_PHYSICS},
    };
    static const KavoFieldTable<GroupLayer> table(kFields);
    return table;
}

void GroupLayer::Save(QV_IoStream& stream)
{
    SaveGroupBlock(stream, "### group layer values");
}

void GroupLayer::SaveGroupBlock(QV_IoStream& stream, const char* header)
{
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    WriteGenericValues(stream);
    stream.WriteNewline();

    WriteWordLine(stream, header);
    WriteGroupValues(stream);
    WriteKindValues(stream);
    stream.WriteNewline();

    WriteWordLine(stream, "### sub-layers");
    for (KavoLayer* child : fLayers) {
        WriteIntLine(stream, "layer_type ", child->LayerType());
        child->Save(stream);
    }
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

void GroupLayer::WriteGroupValues(QV_IoStream& stream)
{
    OwnFields().WriteRows(*this, stream, GROUP_FIELDS_EXPANDED);
    OwnFields().WriteRows(*this, stream, GROUP_FIELDS_ORDERING);
}

void GroupLayer::WriteKindValues(QV_IoStream& stream)
{
    OwnFields().WriteRows(*this, stream, GROUP_FIELDS_PHYSICS);
}

bool GroupLayer::ReadKindKeyword(QV_IoStream&, const char*, bool&, int32_t&)
{
    return false;
}

bool GroupLayer::Load(QV_IoStream& stream)
{
    if (!LoadGroupBlock(stream, kGroupSites))
        return false;
    ConvertOldGroupMask(stream);
    return true;
}

bool GroupLayer::LoadGroupBlock(QV_IoStream& stream, const GroupBlockSites& sites, bool deriveOrdering)
{
    BlockNesting level;
    fLoading = true;
    ClearPoses();
    DeleteChildren();
    const bool read = ReadBlock(stream, sites);
    fLoading = false;
    // The children were added without sorting, and each group among them sorted its own when it
    // was read: one sort here instead of one of the whole subtree per child keeps a group of
    // many children, or of many levels, from taking time that grows with the square of them.
    fDepthLayers = fLayers;
    SortChildren(nullptr, false);
    if (!read)
        return false;
    // Older files switched the ordering on by keying it.
    if (deriveOrdering && fLayerOrdering.CountKeys() > 1)
        fLayerOrderingOn = true;
    return true;
}

void GroupLayer::ConvertOldGroupMask(QV_IoStream& stream)
{
    if (stream.Version() < kMaskModesVersion && fGroupMask != GROUP_MASK_NONE) {
        const int32_t mask = fGroupMask;
        fGroupMask = GROUP_MASK_NONE;
        SetGroupMask(mask);
    }
}

bool GroupLayer::ReadBlock(QV_IoStream& stream, const GroupBlockSites& sites)
{
    return ReadLayerBlock(stream, sites.sourceName, sites.noWord, [&](KavoBlockReader& words) {
        if (words.Is("layer_type"))
            return ReadChild(stream, sites) ? OwnKeyword::kRead : OwnKeyword::kFailed;
        int32_t site = sites.noWord;
        bool read = true;
        if (const KavoField<GroupLayer>* row = OwnFields().Find(words.Keyword())) {
            int32_t slot = row->site;
            read = OwnFields().ReadRow(*row, *this, stream, slot);
            site = sites.*kSiteOf[slot];
        } else if (!ReadKindKeyword(stream, words.Keyword(), read, site)) {
            return OwnKeyword::kNotMine;
        }
        if (read)
            return OwnKeyword::kRead;
        KavoRecordIO::StoreReadError(stream, sites.sourceName, site);
        return OwnKeyword::kFailed;
    });
}

bool GroupLayer::ReadChild(QV_IoStream& stream, const GroupBlockSites& sites)
{
    int32_t type = 0;
    if (!stream.ReadInt(type) || BlockNesting::Full()) {
        KavoRecordIO::StoreReadError(stream, sites.sourceName, sites.layerType);
        return false;
    }
    KavoLayer* child = CreateLayerOfType(type);
    if (!child->Load(stream)) {
        delete child;
        // The child's own failure is stored first and stays the one reported.
        KavoRecordIO::StoreReadError(stream, sites.sourceName, sites.layerType);
        return false;
    }
    AddLayer(child, false);
    return true;
}
