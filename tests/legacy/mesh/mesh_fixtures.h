// Shared by the older mesh tests: "cMesh" blocks written by hand from the older record list, and
// the mesh block read back from text.
#pragma once

#include "legacy/mesh/k_mesh.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <string>

namespace test {

// A legacy point record: a position channel with one key, width, bone, memberships (curve, place).
inline std::string LegacyPoint(const char* position, const char* memberships, const char* selected = "")
{
    return std::string("1 0  0 1 ") + position + "  -1  -1 " + selected + " " + memberships + "\n";
}

// A square: 4 points, one closed curve, one filled outlined shape "Box", one group.
inline std::string SquareMesh()
{
    return "cMesh\n"
           "num_points 4\n" +
           LegacyPoint("0 0", "1 0 0") + LegacyPoint("1 0", "1 0 1") + LegacyPoint("1 1", "1 0 2") +
           LegacyPoint("0 1", "1 0 3") +
           "num_curves 1\n"
           "4 true  0 1 0 0 1 0.5  1 1 0 0 1 0.5  2 1 0 0 1 0.5  3 1 0 0 1 0.5\n"
           "num_shapes 1\n"
           "\"Box\" 4 true  1 0 0 1 200 100 50 255  0.01  1 0 0 1 10 20 30 255  -1 -1 -1  0 0 0 1 0 2 0 3\n"
           "num_groups 1\n"
           "\"Corners\" 2 0 2\n"
           "end_cMesh\n";
}

// An open stroke of three points, its first point and its curvatures keyed, with an unfilled
// shape along it and a filled one over both segments, each with effects.
inline std::string StrokeMesh()
{
    return "cMesh\n"
           "# an open stroke\n"
           "num_points 3\n"
           "2 0  0 0 0 0  10 0 1 0  0.5 -1 1 0 0\n" +
           LegacyPoint("2 0", "1 0 1") + LegacyPoint("4 1", "1 0 2") +
           "num_curves 1\n"
           "3 false  0 2 0 0 0 0.2 8 0 0.8  1 1 0 0 1 0.5  2 1 0 0 1 0.5\n"
           "num_shapes 2\n"
           "\"Stroke\" 2 false  1 0 0 1 255 255 255 255  0.02  2 0 0 0 0 0 0 255 12 0 255 0 0 255"
           "  2 0.05  -1  4 0.01 0.02 255 255 0 255 false  0 0 0 1\n"
           "\"Glow\" 2 true  2 0 0 0 0 0 255 255 6 0 0 255 0 255  0  1 0 0 1 0 0 0 255  -1 -1 -1  0 0 0 1\n"
           "num_groups 0\n"
           "end_cMesh\n";
}

// One open curve through n points in a row, and one unfilled shape along its first segment.
inline std::string ChainMesh(int32_t n)
{
    std::string text = "cMesh\nnum_points " + std::to_string(n) + "\n";
    for (int32_t i = 0; i < n; ++i)
        text += LegacyPoint((std::to_string(i) + " 0").c_str(), ("1 0 " + std::to_string(i)).c_str());
    text += "num_curves 1\n" + std::to_string(n) + " false";
    for (int32_t i = 0; i < n; ++i)
        text += "  " + std::to_string(i) + " 1 0 0 1 0.5";
    return text + "\nnum_shapes 1\n\"Chain\" 1 false  1 0 0 1 0 0 0 255 0.01 1 0 0 1 0 0 0 255  -1 -1 -1  0 0\n"
                  "end_cMesh\n";
}

// Reads one block into the mesh from a memory stream at the format version.
inline bool LoadMesh(kavo_v4::K_Mesh& mesh, const std::string& text, int32_t version = 10)
{
    QV_MemStream stream;
    FillStream(stream, text, version);
    return mesh.Load(stream);
}

inline std::string WrittenMesh(kavo_v4::K_Mesh& mesh)
{
    return WrittenText([&mesh](QV_IoStream& stream) { mesh.Save(stream); });
}

} // namespace test
