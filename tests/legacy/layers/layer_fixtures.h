// Shared by the older-layer tests: blocks read from text and the common lines a layer writes.
#pragma once

#include "framework/core/streams/qv_memstream.h"
#include "legacy/layers/kavolayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <string>

namespace test {

// Reads the layer's block from a memory stream holding the text, at the format version.
inline bool LoadLayer(kavo_v4::KavoLayer& layer, const std::string& text, int32_t version = 10)
{
    QV_MemStream stream;
    FillStream(stream, text, version);
    return layer.Load(stream);
}

// What WriteValues puts into a fresh memory stream.
inline std::string WrittenValues(kavo_v4::KavoLayer& layer)
{
    return WrittenText([&layer](QV_IoStream& stream) { layer.WriteValues(stream); });
}

// The written line that begins with the tab and the keyword, without its line end; empty when
// there is none.
inline std::string WrittenLine(const std::string& written, const std::string& keyword)
{
    const std::string start = "\t" + keyword + " ";
    for (size_t at = 0; at < written.size();) {
        const size_t end = written.find('\n', at);
        const std::string line = written.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind(start, 0) == 0)
            return line;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return std::string();
}

} // namespace test
