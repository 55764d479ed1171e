// Geometry and OBJ files for the preview engine's tests.
#pragma once

#include "tests/platform/brevik/geom_fixtures.h"
#include "tests/support/test_files.h"
#include "vantor/vtgeom.h"
#include "vantor/vtobject.h"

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

// A closed cube of six quads around (x, y, z), its faces wound outward, all of material "paint".
inline std::string CubeObj(float x, float y, float z, float side)
{
    std::string text = "usemtl paint\n";
    float h = side / 2;
    for (int i = 0; i < 8; ++i)
        text += "v " + std::to_string(x + (i & 1 ? h : -h)) + " " + std::to_string(y + (i & 2 ? h : -h)) + " " +
                std::to_string(z + (i & 4 ? h : -h)) + "\n";
    return text + "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
}

// An object whose control geometry (its own) is read from OBJ text.
inline VTObject* ObjectFromObj(const std::string& text)
{
    VTGeom geom;
    ReadObjText(geom, text);
    auto* object = new VTObject;
    object->SetGeom(&geom, true, false);
    return object;
}

inline VTObject* CubeObject(float x, float y, float z, float side)
{
    return ObjectFromObj(CubeObj(x, y, z, side));
}

inline bool SameVertex(const VERTEX* a, const VERTEX& b)
{
    return a && a->x == b.x && a->y == b.y && a->z == b.z;
}

// Each coordinate of v within tolerance of expected's; what names the point.
inline void ExpectNear(const VERTEX& v, const VERTEX& expected, const std::string& what, float tolerance)
{
    EXPECT_NEAR(v.x, expected.x, tolerance) << what;
    EXPECT_NEAR(v.y, expected.y, tolerance) << what;
    EXPECT_NEAR(v.z, expected.z, tolerance) << what;
}

inline void ExpectIdentity(float (*m)[4], const std::string& what)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(m[row][column], row == column ? 1.0f : 0.0f) << what << " [" << row << "][" << column << "]";
}

} // namespace test
