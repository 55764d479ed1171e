// The document reader from bytes. Whatever it reads must save, read back and save again to the
// same bytes: a document that changes on its second round trip loses data on every save.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

std::string Saved(KavoDoc& doc)
{
    QV_MemStream stream;
    stream.Open(0);
    doc.WriteDocument(stream, nullptr);
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.Rewind();
    stream.Read(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

bool Read(KavoDoc& doc, const void* bytes, size_t size)
{
    QV_MemStream stream;
    stream.Open(0);
    stream.Write(bytes, static_cast<int32_t>(size));
    stream.Rewind();
    return doc.ReadDocument(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return -1;
    KavoDoc first;
    if (!Read(first, data, size))
        return 0;
    const std::string once = Saved(first);
    KavoDoc second;
    if (!Read(second, once.data(), once.size())) {
        std::fprintf(stderr, "A saved document did not read back:\n%s\n", once.c_str());
        std::abort();
    }
    const std::string twice = Saved(second);
    if (once != twice) {
        std::fprintf(stderr, "Saving again changed the document.\nfirst:\n%s\nsecond:\n%s\n", once.c_str(),
                     twice.c_str());
        std::abort();
    }
    return 0;
}
