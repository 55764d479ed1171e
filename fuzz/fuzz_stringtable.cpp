// A string table file, then a few lookups through it.
#include <cstddef>
#include <cstdint>

#include "framework/core/text/qv_stringtable.h"
#include "fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QV_StringTable table;
    if (!table.Load(fuzz::InputFile(data, size, "txt").c_str()))
        return 0;
    table.CurrentLocale();
    table.CurrentLanguageName();
    for (const char* literal : { "/Strings/Locale", "/Menus/File=File", "plain", "" })
        table.Lookup(literal);
    return 0;
}
