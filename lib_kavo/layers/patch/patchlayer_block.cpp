// PatchLayer: the patch block in the document text.
#include "lib_kavo/layers/patch/patchlayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/layers/group/grouplayer.h"

namespace {

using KavoLines::WriteWordLine;

constexpr const char* kSourceName = "patchlayer";
constexpr int32_t kNoWordSite = 34;
// From this version on the stored index counts siblings (or top-level layers) instead of
// every layer of the document.
constexpr int32_t kSiblingIndexVersion = 30;

} // namespace

const KavoFieldTable<PatchLayer>& PatchLayer::OwnFields()
{
    // After the generic fields.
    static const KavoField<PatchLayer> kFields[] = {
        {"target_layer", 48, FieldAt<&PatchLayer::fTargetIndex>},
    };
    static const KavoFieldTable<PatchLayer> table(kFields);
    return table;
}

void PatchLayer::Save(QV_IoStream& stream)
{
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    WriteGenericValues(stream);
    stream.WriteNewline();

    WriteWordLine(stream, "### patch layer values");
    RefreshTargetIndex();
    OwnFields().WriteRows(*this, stream);
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

void PatchLayer::RefreshTargetIndex()
{
    // A target deleted meanwhile is not found, even when a new layer took its address.
    if (fTargetLayer && document) {
        if (!TargetIsLive())
            fTargetIndex = -1;
        else if (auto* group = dynamic_cast<GroupLayer*>(parent))
            fTargetIndex = group->LayerIndex(fTargetLayer);
        else
            fTargetIndex = document->LayerID(fTargetLayer);
        // The index just written counts siblings, whatever the file it came from.
        fIndexIsAbsoluteID = false;
    }
}

bool PatchLayer::Load(QV_IoStream& stream)
{
    fIndexIsAbsoluteID = stream.Version() < kSiblingIndexVersion;
    ClearPoses();
    return ReadLayerBlock(stream, kSourceName, kNoWordSite, [&](KavoBlockReader& words) {
        return OwnFields().ReadKeyword(*this, stream, words.Keyword(), kSourceName);
    });
}
