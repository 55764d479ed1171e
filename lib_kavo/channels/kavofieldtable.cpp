// KavoFieldTable: the reading and writing of a plain field by its kind.
#include "lib_kavo/channels/kavofieldtable.h"

#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"

namespace {

// The values whose text is the same in a keyword line and in a record.
void WritePlain(QV_IoStream& stream, const KavoFieldRef& field)
{
    // The callers pass only the six kinds listed here and deal with vectors, channels and records
    // themselves. A kind that reaches the default writes nothing, so a new plain kind needs a case
    // here as well as in both callers.
    switch (field.kind) {
    case KavoFieldKind::kFlag:
        KavoRecordIO::WriteFlag(stream, *static_cast<bool*>(field.value));
        break;
    case KavoFieldKind::kInt:
        stream.WriteInt(*static_cast<int32_t*>(field.value));
        break;
    case KavoFieldKind::kFloat:
        stream.WriteFloat(*static_cast<float*>(field.value));
        break;
    case KavoFieldKind::kColor:
        stream.WriteColor(*static_cast<rgb_color*>(field.value));
        break;
    case KavoFieldKind::kPath:
        stream.WritePath(static_cast<QV_Path*>(field.value)->Buffer());
        break;
    case KavoFieldKind::kText:
        stream.WriteQuoted(static_cast<QV_String*>(field.value)->Buffer());
        break;
    default:
        break;
    }
}

} // namespace

namespace KavoFields {

// The whole word must match, with one trailing blank of the keyword left out of the comparison.
// The keyword "width " accepts the word "width" but neither "wid" nor "widths". An empty keyword
// matches only an empty word.
bool KeywordMatches(const char* keyword, const char* word)
{
    size_t length = std::strlen(keyword);
    if (length > 0 && keyword[length - 1] == ' ')
        --length;
    // Once strncmp finds the first length characters equal, the word is known to have that many,
    // so word[length] is at worst its terminator and is never read out of bounds.
    return std::strncmp(keyword, word, length) == 0 && word[length] == '\0';
}

// Reads directly into the owner's storage through the untyped pointer, so kind must describe the
// real type behind value. No copy of the old value is kept to put back after a failed read. A
// field of kind kNone counts as a failure, which makes the caller report the row's site.
bool ReadValue(QV_IoStream& stream, const KavoFieldRef& field)
{
    switch (field.kind) {
    case KavoFieldKind::kFlag:
        return stream.ReadBool(*static_cast<bool*>(field.value));
    case KavoFieldKind::kInt:
        return stream.ReadInt(*static_cast<int32_t*>(field.value));
    case KavoFieldKind::kFloat:
        return stream.ReadFloat(*static_cast<float*>(field.value));
    case KavoFieldKind::kVector2:
        return stream.ReadVector2(*static_cast<QV_Vector2*>(field.value));
    case KavoFieldKind::kVector3:
        return stream.ReadVector3(*static_cast<QV_Vector3*>(field.value));
    case KavoFieldKind::kColor:
        return stream.ReadColor(*static_cast<rgb_color*>(field.value));
    case KavoFieldKind::kPath:
        return stream.ReadPath(*static_cast<QV_Path*>(field.value));
    case KavoFieldKind::kText:
        return stream.ReadString(*static_cast<QV_String*>(field.value));
    case KavoFieldKind::kChannel:
        return static_cast<AnimChannel*>(field.value)->Load(stream, true);
    case KavoFieldKind::kRecord:
        // The loader casts the pointer back to the record type it was made for, so value and
        // record must come from the same accessor call.
        return field.record->load(field.value, stream);
    case KavoFieldKind::kNone:
        break;
    }
    return false;
}

// A value line is the keyword, one blank and the value; the keyword line of a channel or a
// record holds the keyword alone, its block follows.
void WriteValue(QV_IoStream& stream, const char* keyword, const KavoFieldRef& field)
{
    KavoLines::BeginLine(stream, keyword);
    if (field.kind == KavoFieldKind::kChannel) {
        stream.WriteNewline();
        static_cast<AnimChannel*>(field.value)->Save(stream, true);
        return;
    }
    if (field.kind == KavoFieldKind::kRecord) {
        stream.WriteNewline();
        // The keyword or the newline may already have failed, and a record is not started on a
        // stream in that state.
        if (!stream.HasWriteError())
            field.record->save(field.value, stream);
        return;
    }
    stream.WriteSpace();
    // Vectors are written here and not in WritePlain because WriteRecordValue, the other user of
    // that function, gives them no text.
    switch (field.kind) {
    case KavoFieldKind::kVector2: {
        const QV_Vector2& value = *static_cast<QV_Vector2*>(field.value);
        stream.WriteFloat(value.x);
        stream.WriteSpace();
        stream.WriteFloat(value.y);
        break;
    }
    case KavoFieldKind::kVector3: {
        const QV_Vector3& value = *static_cast<QV_Vector3*>(field.value);
        stream.WriteFloat(value.x);
        stream.WriteSpace();
        stream.WriteFloat(value.y);
        stream.WriteSpace();
        stream.WriteFloat(value.z);
        break;
    }
    case KavoFieldKind::kFlag:
    case KavoFieldKind::kInt:
    case KavoFieldKind::kFloat:
    case KavoFieldKind::kColor:
    case KavoFieldKind::kPath:
    case KavoFieldKind::kText:
        WritePlain(stream, field);
        break;
    // Channels and records have returned above. They are named so that the switch covers each
    // kind.
    case KavoFieldKind::kChannel:
    case KavoFieldKind::kRecord:
    case KavoFieldKind::kNone:
        break;
    }
    stream.WriteNewline();
}

// Without keywords only the order identifies a value, so the writing order must equal the order in
// which ReadRecordValue is called. Vectors, records and empty fields leave no text here, not even
// the blank. To appear in such a record they need a row with its own writer.
void WriteRecordValue(QV_IoStream& stream, const KavoFieldRef& field)
{
    switch (field.kind) {
    case KavoFieldKind::kChannel:
        static_cast<AnimChannel*>(field.value)->Save(stream, true);
        stream.WriteString("\t\t");
        return;
    case KavoFieldKind::kFlag:
    case KavoFieldKind::kInt:
    case KavoFieldKind::kFloat:
    case KavoFieldKind::kColor:
    case KavoFieldKind::kPath:
    case KavoFieldKind::kText:
        WritePlain(stream, field);
        break;
    case KavoFieldKind::kVector2:
    case KavoFieldKind::kVector3:
    case KavoFieldKind::kRecord:
    case KavoFieldKind::kNone:
        return;
    }
    stream.WriteSpace();
}

bool ReadRecordValue(QV_IoStream& stream, const KavoFieldRef& field, bool plainChannels)
{
    AnimChannel* channel = field.Channel();
    // Only channels have two forms. Everything else is read the same way whatever plainChannels
    // says.
    if (!channel || !plainChannels)
        return ReadValue(stream, field);
    if (channel->ChannelType() == CHANNEL_VAL) {
        float value = 0.0f;
        if (!stream.ReadFloat(value))
            return false;
        // The number went into a local first, so a failed read leaves the channel as it was. The
        // cast relies on the type test above.
        static_cast<AnimVal*>(channel)->SetValue(0, value);
        return true;
    }
    if (channel->ChannelType() == CHANNEL_COLOR) {
        rgb_color color;
        if (!stream.ReadColor(color))
            return false;
        static_cast<AnimColor*>(channel)->SetValue(0, color);
        return true;
    }
    // A channel that is neither number nor colour is read as a block even when plainChannels is
    // set.
    return ReadValue(stream, field);
}

} // namespace KavoFields
