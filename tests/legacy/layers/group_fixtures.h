// Shared by the older group and bone-layer tests: child blocks written by hand and the current
// layers that read what the converter writes.
#pragma once

#include "legacy/layers/grouplayer.h"
#include "tests/legacy/layers/layer_fixtures.h"

#include <string>

namespace test {

// A vector layer child with an empty drawing, of that name and with the extra lines.
inline std::string MeshChild(const std::string& name, const std::string& extra = "")
{
    return "layer 1\nname \"" + name + "\"\n" + extra + "end_layer\n";
}

// A child whose origin stands at that depth.
inline std::string ChildAtDepth(const std::string& name, const char* depth)
{
    return MeshChild(name, std::string("depth 1 0  0 1 ") + depth + "\n");
}

inline std::string WrittenLayer(kavo_v4::KavoLayer& layer)
{
    return WrittenText([&layer](QV_IoStream& stream) { layer.Save(stream); });
}

// The names of the group's children in drawing order.
inline std::string DrawingOrder(const kavo_v4::GroupLayer& group)
{
    std::string names;
    for (int32_t i = 0; i < group.fNumLayers; ++i)
        names += std::string(i > 0 ? " " : "") + group.fDrawingOrder[i]->fName.Buffer();
    return names;
}

} // namespace test
