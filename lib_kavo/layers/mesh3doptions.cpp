// Mesh3DOptions: the options block the 3D layer and the vector layer write.
#include "lib_kavo/layers/mesh3doptions.h"

#include <cstring>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

// The options were born in the 3D layer's source, and the failure texts still name it.
constexpr const char* kSourceName = "mesh3dlayer";
// Reported when no keyword could be read, since there is then no table row to supply a site.
constexpr int32_t kNoWordSite = 417;

// One keyword: the site it reports and how its value is read.
struct OptionKeyword {
    const char* keyword;
    int32_t site;
    // Returns false when the value cannot be read; Load then reports this row's site.
    bool (*read)(Mesh3DOptions& options, QV_IoStream& stream);
};

// The member pointer is a template argument, so each field gets its own plain function that fits
// the table's read pointer.
template <auto Field>
bool ReadOption(Mesh3DOptions& options, QV_IoStream& stream)
{
    return ReadFieldValue(stream, options.*Field);
}

// The colour is read by the stream's ReadColor instead of ReadFieldValue, wrapped in the same
// signature so it can sit in the table.
bool ReadShadingColor(Mesh3DOptions& options, QV_IoStream& stream)
{
    return stream.ReadColor(options.fShadingColor);
}

// These words must match the ones Save writes: a word saved without a row here makes Load fail as
// unknown. A new option needs a row here, a line in Save and a default in the constructor.
const OptionKeyword kKeywords[] = {
    {"3d_shading_mode", 429, ReadOption<&Mesh3DOptions::fShadingMode>},
    {"3d_shading_density", 430, ReadOption<&Mesh3DOptions::fShadingDensity>},
    {"3d_shading_color", 431, ReadShadingColor},
    {"3d_silhouette_edges", 433, ReadOption<&Mesh3DOptions::fSilhouetteEdges>},
    {"3d_material_edges", 434, ReadOption<&Mesh3DOptions::fMaterialEdges>},
    {"3d_crease_edges", 435, ReadOption<&Mesh3DOptions::fCreaseEdges>},
    {"3d_crease_angle", 436, ReadOption<&Mesh3DOptions::fCreaseAngle>},
    {"3d_edge_extension", 437, ReadOption<&Mesh3DOptions::fEdgeExtension>},
    {"3d_backface_removal", 439, ReadOption<&Mesh3DOptions::fBackfaceRemoval>},
    {"3d_reset_z", 440, ReadOption<&Mesh3DOptions::fResetZ>},
};

} // namespace

// These values stay in force for options a loaded block leaves out, because Load changes only the
// fields whose keywords it meets.
Mesh3DOptions::Mesh3DOptions()
    : fShadingMode(SHADING_TOON)
    , fShadingDensity(50)
    , fShadingColor{64, 64, 64, 255}
    , fSilhouetteEdges(true)
    , fMaterialEdges(true)
    , fCreaseEdges(true)
    , fCreaseAngle(0.5235988f)
    , fEdgeExtension(0.0f)
    , fBackfaceRemoval(true)
    , fResetZ(false)
{
}

// Takes keywords in whatever order they come until the block ends; a repeated one overwrites the
// earlier value. On failure it returns false at once, and fields read before that keep their new
// values.
bool Mesh3DOptions::Load(QV_IoStream& stream)
{
    KavoBlockReader words(stream, KavoBlockReader::Comments::kToLineEnd);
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
        const OptionKeyword* found = FindKeywordEntry(kKeywords, words.Keyword());
        if (!found) {
            KavoRecordIO::StoreUnknownKeyword(stream, words.Keyword());
            return false;
        }
        // For 3d_shading_density the row's function fills fShadingDensity; if that value is
        // unreadable, site 430 is reported.
        if (!found->read(*this, stream)) {
            KavoRecordIO::StoreReadError(stream, kSourceName, found->site);
            return false;
        }
    }
}

// Writes every option, defaults included, so the block does not depend on the constructor's values
// when it is read back.
void Mesh3DOptions::Save(QV_IoStream& stream) const
{
    stream.WriteIndent();
    stream.WriteString("[");
    stream.WriteNewline();
    // Paired with DecreaseIndent before the closing bracket, so both brackets line up and the
    // caller's indent is restored.
    stream.IncreaseIndent();
    KavoLines::WriteIntLine(stream, "3d_shading_mode ", fShadingMode);
    KavoLines::WriteIntLine(stream, "3d_shading_density ", fShadingDensity);
    KavoLines::BeginLine(stream, "3d_shading_color ");
    stream.WriteColor(fShadingColor);
    stream.WriteNewline();
    KavoLines::WriteFlagLine(stream, "3d_silhouette_edges ", fSilhouetteEdges);
    KavoLines::WriteFlagLine(stream, "3d_material_edges ", fMaterialEdges);
    KavoLines::WriteFlagLine(stream, "3d_crease_edges ", fCreaseEdges);
    KavoLines::WriteFloatLine(stream, "3d_crease_angle ", fCreaseAngle);
    KavoLines::WriteFloatLine(stream, "3d_edge_extension ", fEdgeExtension);
    KavoLines::WriteFlagLine(stream, "3d_backface_removal ", fBackfaceRemoval);
    KavoLines::WriteFlagLine(stream, "3d_reset_z ", fResetZ);
    stream.DecreaseIndent();
    stream.WriteIndent();
    stream.WriteString("]");
    stream.WriteNewline();
}
