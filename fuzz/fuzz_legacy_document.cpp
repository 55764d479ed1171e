// Whole documents of format 8 to 10 through the converter: the header, the document block and
// every layer kind. A document that reads is written as current text, which the document reader
// must then read whole: the converter may write only what the current reader takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/core/streams/qv_memstream.h"
#include "fuzz/fuzz_memory_input.h"
#include "legacy/document/legacydocument.h"
#include "lib_kavo/document/kavodoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QV_MemStream input;
    fuzz::FillMemoryStream(input, data, size, 10);
    LegacyDocument record;
    ReadLegacyDocumentStream(input, record);
    if (record.fFailed)
        return 0;
    record.AnimDuration();
    QV_MemStream converted;
    converted.Open(0);
    converted.SetVersion(32);
    WriteLegacyDocumentAsCurrent(record, converted);
    converted.Rewind();
    KavoDoc doc;
    if (!doc.ReadDocument(converted))
        std::abort();
    return 0;
}
