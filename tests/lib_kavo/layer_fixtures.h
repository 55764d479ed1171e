// Shared by the layer block and document file tests: a layer kind whose block is the generic part
// alone, and the lines of a written text.
#pragma once

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/layers/kavolayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test {

// Writes "{", the generic values and "}", as every kind's block starts and ends; reads with
// the base loop. It claims the type number it is given, so documents written with it read
// back as layers of that kind.
class GenericBlockLayer : public KavoLayer {
public:
    explicit GenericBlockLayer(int32_t type = LT_VECTOR) : fType(type) {}

    int32_t LayerType() const override { return fType; }
    void Save(QV_IoStream& stream) override
    {
        if (fOnSave)
            fOnSave(*this, stream);
        stream.WriteIndent();
        stream.WriteString("{");
        stream.WriteNewline();
        stream.IncreaseIndent();
        WriteGenericValues(stream);
        stream.DecreaseIndent();
        stream.WriteIndent();
        stream.WriteString("}");
        stream.WriteNewline();
    }

    // Called as the block is written, to see the document as the writer leaves it then.
    std::function<void(GenericBlockLayer&, QV_IoStream&)> fOnSave;

private:
    int32_t fType;
};

// The text's lines without their line ends (LF or CR LF) and without leading tabs.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line.erase(0, line.find_first_not_of('\t') == std::string::npos ? line.size() : line.find_first_not_of('\t'));
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

inline bool HasLine(const std::string& text, const std::string& line)
{
    for (const std::string& each : Lines(text)) {
        if (each == line)
            return true;
    }
    return false;
}

// The layer block tests' base: a layer's block written to text, and text read into a layer
// through a fresh memory stream (a stream keeps its first error for good).
class LayerBlockTest : public ::testing::Test {
protected:
    static std::string ToMemory(KavoLayer& layer, int32_t indent = 0, int32_t version = 32)
    {
        return WrittenText([&layer](QV_IoStream& stream) { layer.Save(stream); }, indent, version);
    }
    QV_MemStream& Refill(const std::string& text, int32_t version = 32)
    {
        fStream = std::make_unique<QV_MemStream>();
        FillStream(*fStream, text, version);
        return *fStream;
    }
    bool Load(KavoLayer& layer, const std::string& text, int32_t version = 32)
    {
        return layer.Load(Refill(text, version));
    }
    std::string Error() const { return fStream->ErrorText().Buffer(); }

    std::unique_ptr<QV_MemStream> fStream = std::make_unique<QV_MemStream>();
};

} // namespace test
