// SwitchLayer: its block in the document text, the bone layer's with the switch's values in
// place of the group's ordering values and physics settings.
#include "lib_kavo/layers/switch/switchlayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

// The file name is that of the files this format was first written by; read errors name it.
const GroupBlockSites kSwitchSites = {"switchlayer.cpp", 37, 49, 50, 51, 52, 53, 54, 62, 68, 71, 72, 86};
using S = SwitchLayer;

// The file's keys come in now; a "switch_keys" later in the block replaces them.
bool ReadSourceFile(SwitchLayer& layer, QV_IoStream& stream, int32_t&)
{
    if (!ReadFieldValue(stream, layer.fSourceFile))
        return false;
    layer.LoadSourceFile();
    return true;
}

} // namespace

void SwitchLayer::Save(QV_IoStream& stream)
{
    SaveGroupBlock(stream, "### switch layer values");
}

// The group's fields come first, of which a switch writes "expanded" alone; its skeleton
// reports a site of its own.
const KavoFieldTable<SwitchLayer>& SwitchLayer::OwnFields()
{
    static const KavoField<SwitchLayer> kFields[] = {
        {"switch_data", 76, FieldAt<&S::fSourceFile>, {}, 0, nullptr, ReadSourceFile},
        {"switch_interpolation", 81, FieldAt<&S::fSwitchInterpolation>},
        {"switch_keys", 82, FieldAt<&S::fSwitchKeys>, {0}},
        {"skeleton", 103, RecordAt<&S::fSkeleton>},
    };
    static const KavoFieldTable<SwitchLayer> table(kFields);
    return table;
}

void SwitchLayer::WriteGroupValues(QV_IoStream& stream)
{
    GroupLayer::OwnFields().WriteRows(*this, stream, GROUP_FIELDS_EXPANDED);
}

void SwitchLayer::WriteKindValues(QV_IoStream& stream)
{
    OwnFields().WriteRows(*this, stream);
}

bool SwitchLayer::ReadKindKeyword(QV_IoStream& stream, const char* word, bool& read, int32_t& site)
{
    return OwnFields().ReadWord(*this, stream, word, read, site);
}

bool SwitchLayer::Load(QV_IoStream& stream)
{
    fSkeleton.Empty();
    // A switch keeps the ordering flag as written and has no old group masks to convert.
    if (!LoadGroupBlock(stream, kSwitchSites, false))
        return false;
    fEnablePhysics.Clear(0);
    fEnablePhysics.SetValue(0, false);
    return true;
}
