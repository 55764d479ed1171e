// NoteLayer: the layer's block in the document text.
#include "lib_kavo/layers/note/notelayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

using KavoLines::BeginLine;
using KavoLines::WriteWordLine;

constexpr const char* kSourceName = "notelayer";
constexpr int32_t kNoWordSite = 27;
constexpr int32_t kNoteTextSite = 41;

} // namespace

void NoteLayer::Save(QV_IoStream& stream)
{
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    WriteGenericValues(stream);
    stream.WriteNewline();

    WriteWordLine(stream, "### note layer values");
    BeginLine(stream, "note_text ");
    stream.WriteQuoted(fNoteText.Buffer());
    stream.WriteNewline();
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
        if (!words.Is("note_text"))
            return OwnKeyword::kNotMine;
        // A quoted value cannot hold a double quote, so the text is stored as read.
        if (stream.ReadString(fNoteText))
            return OwnKeyword::kRead;
        KavoRecordIO::StoreReadError(stream, kSourceName, kNoteTextSite);
        return OwnKeyword::kFailed;
    });
}
