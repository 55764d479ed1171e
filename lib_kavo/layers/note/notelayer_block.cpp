// NoteLayer: the layer's block in the document text.
#include "lib_kavo/layers/note/notelayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

using KavoLines::WriteWordLine;

constexpr const char* kSourceName = "notelayer";
constexpr int32_t kNoWordSite = 27;

} // namespace

const KavoFieldTable<NoteLayer>& NoteLayer::OwnFields()
{
    // After the generic fields. A quoted value cannot hold a double quote, so the text is stored
    // as read.
    static const KavoField<NoteLayer> kFields[] = {
        {"note_text", 41, FieldAt<&NoteLayer::fNoteText>},
    };
    static const KavoFieldTable<NoteLayer> table(kFields);
    return table;
}

void NoteLayer::Save(QV_IoStream& stream)
{
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    WriteGenericValues(stream);
    stream.WriteNewline();

    WriteWordLine(stream, "### note layer values");
    OwnFields().WriteRows(*this, stream);
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

bool NoteLayer::Load(QV_IoStream& stream)
{
    ClearPoses();
    return ReadBlock(stream);
}

bool NoteLayer::ReadBlock(QV_IoStream& stream)
{
    return ReadLayerBlock(stream, kSourceName, kNoWordSite, [&](KavoBlockReader& words) {
        return OwnFields().ReadKeyword(*this, stream, words.Keyword(), kSourceName);
    });
}
