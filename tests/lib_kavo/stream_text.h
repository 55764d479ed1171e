// Helpers for the record tests: the text written into a memory stream, and a stream holding a text.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qv_memstream.h"

namespace test {

// Everything written so far; the position is rewound afterwards.
inline std::string StreamText(QV_MemStream& stream)
{
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.Rewind();
    stream.Read(text.data(), static_cast<int32_t>(text.size()));
    stream.Rewind();
    return text;
}

// Opens the stream at the version, ready to write.
inline void OpenForWriting(QV_MemStream& stream, int32_t version = 32)
{
    stream.Open(0);
    stream.SetVersion(version);
}

// Opens the stream holding the text, rewound and ready to read.
inline void OpenWithText(QV_MemStream& stream, const std::string& text, int32_t version = 32)
{
    OpenForWriting(stream, version);
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.Rewind();
}

} // namespace test
