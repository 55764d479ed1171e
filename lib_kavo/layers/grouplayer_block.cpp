// GroupLayer: the group's block in the document text, with the blocks of its children inside.
#include "lib_kavo/layers/grouplayer.h"

#include <cstring>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

constexpr const char* kSourceName = "grouplayer.cpp";
constexpr int32_t kNoWordSite = 115;
constexpr int32_t kChildSite = 154;
// Files before this version kept one physics flag where the channel is now.
constexpr int32_t kPhysicsChannelVersion = 23;
// Files before this version set the group mask without marking the first child as the mask.
constexpr int32_t kMaskModesVersion = 32;

// Groups are read inside one another, one call deeper for each level, so a damaged or hostile
// file could nest them until the stack runs out. No document made in the program comes near
// this depth.
constexpr int32_t kMaxNesting = 256;
thread_local int32_t gNesting = 0;

void BeginLine(QV_IoStream& stream, const char* keyword)
{
    stream.WriteIndent();
    stream.WriteString(keyword);
}

void WriteWordLine(QV_IoStream& stream, const char* word)
{
    BeginLine(stream, word);
    stream.WriteNewline();
}

void WriteFlagLine(QV_IoStream& stream, const char* keyword, bool flag)
{
    BeginLine(stream, keyword);
    KavoRecordIO::WriteFlag(stream, flag);
    stream.WriteNewline();
}

void WriteIntLine(QV_IoStream& stream, const char* keyword, int32_t value)
{
    BeginLine(stream, keyword);
    stream.WriteInt(value);
    stream.WriteNewline();
}

// One keyword of the group's own: its reader and the failure site it reports.
using GroupReader = bool (*)(GroupLayer& group, QV_IoStream& stream, int32_t& site);

struct GroupKeyword {
    const char* keyword;
    int32_t site;
    GroupReader read;
};

template <auto Field>
bool ReadValueField(GroupLayer& group, QV_IoStream& stream, int32_t&)
{
    return ReadFieldValue(stream, group.*Field);
}

bool ReadGroupMask(GroupLayer& group, QV_IoStream& stream, int32_t&)
{
    return stream.ReadInt(group.fGroupMask);
}

bool ReadLayerOrdering(GroupLayer& group, QV_IoStream& stream, int32_t&)
{
    return group.fLayerOrdering.Load(stream, true);
}

// Before version 23 the switch was one flag: it becomes the value at frame 0 of a channel
// cleared after the layer's own start.
bool ReadEnablePhysics(GroupLayer& group, QV_IoStream& stream, int32_t& site)
{
    if (stream.Version() >= kPhysicsChannelVersion)
        return group.fEnablePhysics.Load(stream, true);
    site = 140;
    group.fEnablePhysics.Clear(group.TotalTimingOffset());
    bool enabled = false;
    if (!stream.ReadBool(enabled))
        return false;
    group.fEnablePhysics.SetValue(0, enabled);
    return true;
}

bool ReadGravity(GroupLayer& group, QV_IoStream& stream, int32_t&)
{
    return stream.ReadVector2(group.fGravity);
}

const GroupKeyword kGroupKeywords[] = {
    {"expanded", 127, ReadValueField<&GroupLayer::fExpanded>},
    {"group_mask", 128, ReadGroupMask},
    {"depth_sort", 129, ReadValueField<&GroupLayer::fDepthSort>},
    {"distance_sort", 130, ReadValueField<&GroupLayer::fDistanceSort>},
    {"animated_layer_order", 131, ReadValueField<&GroupLayer::fLayerOrderingOn>},
    {"layer_ordering", 132, ReadLayerOrdering},
    {"enable_physics", 146, ReadEnablePhysics},
    {"gravity", 149, ReadGravity},
    {"use_baked_physics", 150, ReadValueField<&GroupLayer::fUseBakedPhysics>},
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
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    WriteGenericValues(stream);
    stream.WriteNewline();

    WriteWordLine(stream, "### group layer values");
    WriteFlagLine(stream, "expanded ", fExpanded);
    WriteIntLine(stream, "group_mask ", fGroupMask);
    WriteFlagLine(stream, "depth_sort ", fDepthSort);
    WriteFlagLine(stream, "distance_sort ", fDistanceSort);
    if (fLayerOrderingOn)
        WriteFlagLine(stream, "animated_layer_order ", true);
    WriteWordLine(stream, "layer_ordering");
    fLayerOrdering.Save(stream, true);
    // The keyword line ends with a blank, as files have always had it.
    WriteWordLine(stream, "enable_physics ");
    fEnablePhysics.Save(stream, true);
    BeginLine(stream, "gravity ");
    stream.WriteFloat(fGravity.x);
    stream.WriteSpace();
    stream.WriteFloat(fGravity.y);
    stream.WriteNewline();
    WriteFlagLine(stream, "use_baked_physics ", fUseBakedPhysics);
    stream.WriteNewline();

    WriteWordLine(stream, "### sub-layers");
    for (KavoLayer* child : fLayers) {
        WriteIntLine(stream, "layer_type ", child->LayerType());
        child->Save(stream);
    }
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

bool GroupLayer::Load(QV_IoStream& stream)
{
    BlockNesting level;
    fLoading = true;
    ClearPoses();
    DeleteChildren();
    const bool read = ReadBlock(stream);
    fLoading = false;
    // The children were added without sorting, and each group among them sorted its own when it
    // was read: one sort here instead of one of the whole subtree per child keeps a group of
    // many children, or of many levels, from taking time that grows with the square of them.
    fDepthLayers = fLayers;
    SortChildren(nullptr, false);
    if (!read)
        return false;
    // Older files switched the ordering on by keying it.
    if (fLayerOrdering.CountKeys() > 1)
        fLayerOrderingOn = true;
    if (stream.Version() < kMaskModesVersion && fGroupMask != GROUP_MASK_NONE) {
        const int32_t mask = fGroupMask;
        fGroupMask = GROUP_MASK_NONE;
        SetGroupMask(mask);
    }
    return true;
}

bool GroupLayer::ReadBlock(QV_IoStream& stream)
{
    KavoBlockReader words(stream, KavoBlockReader::Comments::kToLineEnd, KavoBlockReader::Brackets::kBraces);
    for (;;) {
        switch (words.NextKeyword()) {
        case KavoBlockReader::Next::kNoWord:
            KavoRecordIO::StoreReadError(stream, kSourceName, kNoWordSite);
            return false;
        case KavoBlockReader::Next::kBlockEnd:
            return true;
        case KavoBlockReader::Next::kKeyword:
            break;
        }
        if (words.Is("layer_type")) {
            if (!ReadChild(stream))
                return false;
            continue;
        }
        if (const GroupKeyword* entry = FindKeywordEntry(kGroupKeywords, words.Keyword())) {
            int32_t site = entry->site;
            if (!entry->read(*this, stream, site)) {
                KavoRecordIO::StoreReadError(stream, kSourceName, site);
                return false;
            }
            continue;
        }
        // The generic reader stores its own failure, an unknown keyword included.
        if (!ReadGenericValues(stream, words.Keyword())) {
            KavoRecordIO::StoreUnknownKeyword(stream, words.Keyword());
            return false;
        }
    }
}

bool GroupLayer::ReadChild(QV_IoStream& stream)
{
    int32_t type = 0;
    if (!stream.ReadInt(type) || BlockNesting::Full()) {
        KavoRecordIO::StoreReadError(stream, kSourceName, kChildSite);
        return false;
    }
    KavoLayer* child = CreateLayerOfType(type);
    if (!child->Load(stream)) {
        delete child;
        // The child's own failure is stored first and stays the one reported.
        KavoRecordIO::StoreReadError(stream, kSourceName, kChildSite);
        return false;
    }
    AddLayer(child, false);
    return true;
}
