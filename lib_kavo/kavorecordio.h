// Small pieces shared by the document model's record readers and writers.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"

class KavoRecordIO {
public:
    // "Read error at line <line>. In code file ..\..\..\lib_kavo\<sourceName>, line <site>."
    // Like every failure text, stored only when the stream holds no error yet, so the first
    // failure of a whole document is the one reported.
    static void StoreReadError(QV_IoStream& stream, const char* sourceName, int32_t site);
    // "Unknown keyword: <word> at line <line>", stored likewise.
    static void StoreUnknownKeyword(QV_IoStream& stream, const char* word);

    // A stored index moved behind the base elements already present. A negative index, or one the
    // base would carry past the integer range, gives -1, so that it cannot name an existing element.
    static int32_t ShiftedIndex(int32_t index, int32_t base);

    // The number of records that follow, each taking at least bytesEach bytes of the text: 0 or
    // more, and, past the small counts taken as they come, no more than the rest of the text can
    // hold. A count beyond the 32-bit range (read as the range's limit) fails here, at its own
    // line, instead of where the records run out.
    static bool ReadCount(QV_IoStream& stream, int32_t& count, int32_t bytesEach = 2);

    // "true" or "false", as every record writes its flags.
    static void WriteFlag(QV_IoStream& stream, bool flag);
};

// The lines of a block in the document text: the indent, then the keyword as given (a keyword
// followed by a value carries its own blank), the value, the line's end.
namespace KavoLines {
void BeginLine(QV_IoStream& stream, const char* keyword);
void WriteWordLine(QV_IoStream& stream, const char* word);
void WriteFlagLine(QV_IoStream& stream, const char* keyword, bool flag);
void WriteIntLine(QV_IoStream& stream, const char* keyword, int32_t value);
void WriteFloatLine(QV_IoStream& stream, const char* keyword, float value);
} // namespace KavoLines
