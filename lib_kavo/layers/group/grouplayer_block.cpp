// GroupLayer: the group's block in the document text, with the blocks of its children inside.
#include "lib_kavo/layers/group/grouplayer.h"

#include <cstring>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

using KavoLines::BeginLine;
using KavoLines::WriteWordLine;
using KavoLines::WriteFlagLine;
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

// One keyword of the group's own: its reader and the failure site it reports.
using GroupReader = bool (*)(GroupLayer& group, QV_IoStream& stream, const GroupBlockSites& sites, int32_t& site);

struct GroupKeyword {
    const char* keyword;
    int32_t GroupBlockSites::*site;
    GroupReader read;
};

template <auto Field>
bool ReadValueField(GroupLayer& group, QV_IoStream& stream, const GroupBlockSites&, int32_t&)
{
    return ReadFieldValue(stream, group.*Field);
}

bool ReadGroupMask(GroupLayer& group, QV_IoStream& stream, const GroupBlockSites&, int32_t&)
{
    return stream.ReadInt(group.fGroupMask);
}

bool ReadLayerOrdering(GroupLayer& group, QV_IoStream& stream, const GroupBlockSites&, int32_t&)
{
    return group.fLayerOrdering.Load(stream, true);
}

// Before version 23 the switch was one flag: it becomes the value at frame 0 of a channel
// cleared after the layer's own start.
bool ReadEnablePhysics(GroupLayer& group, QV_IoStream& stream, const GroupBlockSites& sites, int32_t& site)
{
    if (stream.Version() >= kPhysicsChannelVersion)
        return group.fEnablePhysics.Load(stream, true);
    site = sites.physicsFlag;
    group.fEnablePhysics.Clear(group.TotalTimingOffset());
    bool enabled = false;
    if (!stream.ReadBool(enabled))
        return false;
    group.fEnablePhysics.SetValue(0, enabled);
    return true;
}

bool ReadGravity(GroupLayer& group, QV_IoStream& stream, const GroupBlockSites&, int32_t&)
{
    return stream.ReadVector2(group.fGravity);
}

const GroupKeyword kGroupKeywords[] = {
    {"expanded", &GroupBlockSites::expanded, ReadValueField<&GroupLayer::fExpanded>},
    {"group_mask", &GroupBlockSites::groupMask, ReadGroupMask},
    {"depth_sort", &GroupBlockSites::depthSort, ReadValueField<&GroupLayer::fDepthSort>},
    {"distance_sort", &GroupBlockSites::distanceSort, ReadValueField<&GroupLayer::fDistanceSort>},
    {"animated_layer_order", &GroupBlockSites::animatedOrder, ReadValueField<&GroupLayer::fLayerOrderingOn>},
    {"layer_ordering", &GroupBlockSites::layerOrdering, ReadLayerOrdering},
    {"enable_physics", &GroupBlockSites::physicsChannel, ReadEnablePhysics},
    {"gravity", &GroupBlockSites::gravity, ReadGravity},
    {"use_baked_physics", &GroupBlockSites::bakedPhysics, ReadValueField<&GroupLayer::fUseBakedPhysics>},
};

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
    WriteFlagLine(stream, "expanded ", fExpanded);
    WriteIntLine(stream, "group_mask ", fGroupMask);
    WriteFlagLine(stream, "depth_sort ", fDepthSort);
    WriteFlagLine(stream, "distance_sort ", fDistanceSort);
    if (fLayerOrderingOn)
        WriteFlagLine(stream, "animated_layer_order ", true);
    WriteWordLine(stream, "layer_ordering");
    fLayerOrdering.Save(stream, true);
}

void GroupLayer::WriteKindValues(QV_IoStream& stream)
{
    // The keyword line ends with a blank, as files have always had it.
    WriteWordLine(stream, "enable_physics ");
    fEnablePhysics.Save(stream, true);
    BeginLine(stream, "gravity ");
    stream.WriteFloat(fGravity.x);
    stream.WriteSpace();
    stream.WriteFloat(fGravity.y);
    stream.WriteNewline();
    WriteFlagLine(stream, "use_baked_physics ", fUseBakedPhysics);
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
        if (const GroupKeyword* entry = FindKeywordEntry(kGroupKeywords, words.Keyword())) {
            site = sites.*(entry->site);
            read = entry->read(*this, stream, sites, site);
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
