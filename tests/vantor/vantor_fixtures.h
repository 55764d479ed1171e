// Geometry and OBJ files for the preview engine's tests.
#pragma once

#include "tests/platform/brevik/geom_fixtures.h"
#include "tests/support/test_files.h"
#include "vantor/vtgeom.h"

#include <gtest/gtest.h>

#include <string>

namespace test {

inline std::string ModelPath(const char* name)
{
    return std::string(VELMO_TEST_DATA) + "/models/" + name;
}

// A geometry read from an OBJ text written to a temporary file.
inline void ReadObjText(VTGeom& geom, const std::string& text)
{
    TempFolder folder("vantor");
    std::string path = folder.Join("model.obj");
    WriteFile(path, text);
    ASSERT_EQ(geom.ReadWavefront(path.c_str(), nullptr), 0);
}

// Two textured quads: the first with UVs 0..3, the second with UVs 4..7.
inline std::string TexturedQuadsObj()
{
    return "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0\nvt 0.5 0.5\nvt 0.25 0.25\nvt 0.75 0.75\n"
           "f 1/1 2/2 3/3 4/4\nf 2/5 5/6 6/7 3/8\n";
}

inline bool SameVertex(const VERTEX* a, const VERTEX& b)
{
    return a && a->x == b.x && a->y == b.y && a->z == b.z;
}

} // namespace test
