// PatchLayer: the patch block in the document text.
#include "lib_kavo/layers/patch/patchlayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/layers/group/grouplayer.h"

namespace {

using KavoLines::WriteIntLine;
using KavoLines::WriteWordLine;

constexpr const char* kSourceName = "patchlayer";
constexpr int32_t kNoWordSite = 34;
constexpr int32_t kTargetSite = 48;
// From this version on the stored index counts siblings (or top-level layers) instead of
// every layer of the document.
constexpr int32_t kSiblingIndexVersion = 30;

} // namespace

void PatchLayer::Save(QV_IoStream& stream)
{
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    WriteGenericValues(stream);
    stream.WriteNewline();

    WriteWordLine(stream, "### patch layer values");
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
    WriteIntLine(stream, "target_layer ", fTargetIndex);
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

bool PatchLayer::Load(QV_IoStream& stream)
{
    fIndexIsAbsoluteID = stream.Version() < kSiblingIndexVersion;
    ClearPoses();
    return ReadLayerBlock(stream, kSourceName, kNoWordSite, [&](KavoBlockReader& words) {
        if (!words.Is("target_layer"))
            return OwnKeyword::kNotMine;
        if (stream.ReadInt(fTargetIndex))
            return OwnKeyword::kRead;
        KavoRecordIO::StoreReadError(stream, kSourceName, kTargetSite);
        return OwnKeyword::kFailed;
    });
}
