// The fuzz input as a memory stream, for the readers of document text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/streams/qv_memstream.h"

namespace fuzz {

// The stream holds the bytes, rewound, read as the format version.
inline void FillMemoryStream(QV_MemStream& stream, const void* bytes, size_t size, int32_t version)
{
    stream.Open(0);
    stream.Write(bytes, static_cast<int32_t>(size));
    stream.Rewind();
    stream.SetVersion(version);
}

}  // namespace fuzz
