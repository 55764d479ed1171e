// The lines of the current layer blocks the older layers write.
#include "legacy/layers/layerlines.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavorecordio.h"

namespace kavo_v4 {
namespace LayerLines {

// Leaves the line open after the keyword and its blank, so the caller must write the value and end
// the line. The four writers below do both, while a caller that saves a channel after it leaves
// the line's end to the channel.
void BeginLine(QV_IoStream& stream, const char* keyword)
{
    stream.WriteString("\t");
    stream.WriteString(keyword);
    stream.WriteSpace();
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

void WriteFloatLine(QV_IoStream& stream, const char* keyword, float value)
{
    BeginLine(stream, keyword);
    stream.WriteFloat(value);
    stream.WriteNewline();
}

// WriteQuoted puts the text on the line as one quoted value, so a name holding blanks stays whole.
void WriteQuotedLine(QV_IoStream& stream, const char* keyword, const char* text)
{
    BeginLine(stream, keyword);
    stream.WriteQuoted(text);
    stream.WriteNewline();
}

} // namespace LayerLines
} // namespace kavo_v4
