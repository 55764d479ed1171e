// BoneLayer: its block in the document text, the group's with the skeleton inside.
#include "lib_kavo/layers/bone/bonelayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/channels/kavofieldtable.h"

namespace {

// The file name is that of the files this format was first written by; read errors name it.
const GroupBlockSites kBoneSites = {"bonelayer.cpp", 50, 62, 63, 64, 65, 66, 67, 75, 81, 84, 85, 89};
} // namespace

// The group's fields come first, as a bone layer writes them: "expanded" and the ordering
// values, without the physics values; the bones' channels are the kind's own entries.
const KavoFieldTable<BoneLayer>& BoneLayer::OwnFields()
{
    static const KavoField<BoneLayer> kFields[] = {
        {"skeleton", 106, RecordAt<&BoneLayer::fSkeleton>},
    };
    static const KavoFieldTable<BoneLayer> table(kFields);
    return table;
}

void BoneLayer::Save(QV_IoStream& stream)
{
    SaveGroupBlock(stream, "### bone layer values");
}

void BoneLayer::WriteKindValues(QV_IoStream& stream)
{
    OwnFields().WriteRows(*this, stream);
}

bool BoneLayer::ReadKindKeyword(QV_IoStream& stream, const char* word, bool& read, int32_t& site)
{
    return OwnFields().ReadWord(*this, stream, word, read, site);
}

bool BoneLayer::Load(QV_IoStream& stream)
{
    fSkeleton.Empty();
    if (!LoadGroupBlock(stream, kBoneSites))
        return false;
    // A bone layer never runs a physics world of its own from a file; physics runs in the group
    // above it.
    fEnablePhysics.Clear(0);
    fEnablePhysics.SetValue(0, false);
    ConvertOldGroupMask(stream);
    return true;
}
