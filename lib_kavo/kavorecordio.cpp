// KavoRecordIO: failure texts and flag words of the keyword block readers and writers.
#include "lib_kavo/kavorecordio.h"

#include <algorithm>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/text/qv_string.h"

void KavoRecordIO::StoreReadError(QV_IoStream& stream, const char* sourceName, int32_t site)
{
    QV_String text("Read error at line ");
    text.AppendInt(stream.CurrentLine());
    text.Append(". In code file ..\\..\\..\\lib_kavo\\");
    text.Append(sourceName);
    text.Append(", line ");
    text.AppendInt(site);
    text.Append(".");
    stream.SetErrorText(text.Buffer());
}

void KavoRecordIO::StoreUnknownKeyword(QV_IoStream& stream, const char* word)
{
    QV_String text("Unknown keyword: ");
    text.Append(word);
    text.Append(" at line ");
    text.AppendInt(stream.CurrentLine());
    stream.SetErrorText(text.Buffer());
}

int32_t KavoRecordIO::ShiftedIndex(int32_t index, int32_t base)
{
    // Taken wide, so that a huge index cannot overflow.
    int64_t shifted = static_cast<int64_t>(index) + base;
    return index < 0 || shifted > INT32_MAX ? -1 : static_cast<int32_t>(shifted);
}

// Measuring the rest of a file costs seeks, so only counts that could allocate or loop for long
// are measured.
bool KavoRecordIO::ReadCount(QV_IoStream& stream, int32_t& count, int32_t bytesEach)
{
    constexpr int32_t kCountsTakenAsTheyCome = 1024;
    int32_t value = 0;
    if (!stream.ReadInt(value) || value < 0)
        return false;
    if (value > kCountsTakenAsTheyCome) {
        // The last record needs no separator after it.
        const int64_t rest = stream.Size() - stream.Tell() + 1;
        if (static_cast<int64_t>(value) * std::max(bytesEach, 1) > rest)
            return false;
    }
    count = value;
    return true;
}

void KavoRecordIO::WriteFlag(QV_IoStream& stream, bool flag)
{
    stream.WriteString(flag ? "true" : "false");
}

namespace KavoLines {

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

void WriteFloatLine(QV_IoStream& stream, const char* keyword, float value)
{
    BeginLine(stream, keyword);
    stream.WriteFloat(value);
    stream.WriteNewline();
}

} // namespace KavoLines
