// The names of older records.
#include "legacy/legacyname.h"

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/text/qv_string.h"

namespace kavo_v4 {

namespace {

// Reads a quoted name into a local buffer and sets the caller's string only on success, so a
// failed read leaves it unchanged.
constexpr int32_t kNameBufferSize = 257;

} // namespace

bool ReadLegacyName(QV_IoStream& stream, QV_String& name)
{
    char text[kNameBufferSize];
    if (!stream.ReadQuoted(kNameBufferSize, text))
        return false;
    name.Set(text);
    return true;
}

} // namespace kavo_v4
