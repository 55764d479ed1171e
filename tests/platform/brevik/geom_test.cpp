// The GEOM record: packed polygon records, copying, resizing, groups and the material table.
#include "platform/brevik/geom.h"

#include "tests/platform/brevik/geom_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Geom, RecordsArePackedBackToBackAtTheirByteOffsets)
{
    // The fixture holds eight vertices and six quads, so polygon p starts at index 4 * p and has
    // four corners. The numbers expected further down rest on that layout.
    test::GeomPtr geom = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    ASSERT_TRUE(geom);
    // The last field, a four byte smoothing group, starts at byte 15, and 15 + 4 gives 19. No
    // group bits are added while the geometry has no groups.
    EXPECT_EQ(geom->RecordSize(), 19);
    ELEMENT* second = geom->Element(1);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(second) - geom->elements, 19);
    ELEM_SetKind(second, ELEM_LINE);
    ELEM_SetMaterial(second, 0xBEEF);
    ELEM_SetSmoothingGroup(second, 0x01020304u);
    // The fields are read with memcpy because packed records put them at unaligned addresses.
    // Record 1 starts at byte 19 and its material at byte 32, but its first index is at 19 and its
    // smoothing group at 34.
    const unsigned char* bytes = geom->elements + 19;
    int32_t first = 0, count = 0;
    std::memcpy(&first, bytes, 4);
    std::memcpy(&count, bytes + 4, 4);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(bytes[12], 1);
    uint16_t material = 0;
    uint32_t smoothing = 0;
    std::memcpy(&material, bytes + 13, 2);
    std::memcpy(&smoothing, bytes + 15, 4);
    EXPECT_EQ(material, 0xBEEF);
    EXPECT_EQ(smoothing, 0x01020304u);
    EXPECT_EQ(ELEM_Kind(second), ELEM_LINE);
    EXPECT_EQ(ELEM_Material(second), 0xBEEF);
    EXPECT_EQ(ELEM_SmoothingGroup(second), 0x01020304u);
    // The neighbours are untouched.
    EXPECT_EQ(ELEM_Kind(geom->Element(0)), ELEM_FACE);
    // Record 2 begins right behind the one just written, so a setter that wrote too many bytes
    // would spoil this value: two quads of four corners give 8.
    EXPECT_EQ(ELEM_FirstIndex(geom->Element(2)), 8);
}

TEST(Geom, GroupAddElemMakesGroupsAndWidensTheRecords)
{
    test::GeomPtr geom = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    ASSERT_TRUE(geom);
    int group = -1;
    // The first member creates the group and adds one 32 bit word to every record, so 19 bytes
    // become 23.
    ASSERT_EQ(GEOM_GroupAddElem(geom.get(), "arm", 2, &group), 0);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(geom->groupBits, 32);
    EXPECT_EQ(geom->RecordSize(), 23);
    // A known name is looked up rather than added, so the index is 0 again and polygon 4 joins
    // polygon 2.
    ASSERT_EQ(GEOM_GroupAddElem(geom.get(), "arm", 4, &group), 0);
    EXPECT_EQ(group, 0);
    EXPECT_STREQ(geom->GroupName(0), "arm");
    EXPECT_TRUE(ELEM_InGroup(geom.get(), 2, 0));
    EXPECT_TRUE(ELEM_InGroup(geom.get(), 4, 0));
    EXPECT_FALSE(ELEM_InGroup(geom.get(), 3, 0));
    // These calls add g1 to g39, which makes 40 groups with "arm". Group 32 is the first that no
    // longer fits in 32 bits, so a second word is added and a record takes 19 + 8 = 27 bytes. The
    // remainder by six keeps the polygon number in range.
    for (int i = 1; i < 40; ++i)
        ASSERT_EQ(GEOM_GroupAddElem(geom.get(), ("g" + std::to_string(i)).c_str(), i % 6, &group), 0);
    EXPECT_EQ(group, 39);
    EXPECT_EQ(geom->groupBits, 64);
    EXPECT_EQ(geom->RecordSize(), 27);
    EXPECT_TRUE(ELEM_InGroup(geom.get(), 39 % 6, 39));
    EXPECT_TRUE(ELEM_InGroup(geom.get(), 2, 0)) << "widening keeps the bits";
    // Widening moves the records apart, so the last one shows whether its fields moved along with
    // it.
    EXPECT_EQ(test::Corners(*geom, 5), (std::vector<int32_t>{1, 3, 7, 5}));
    EXPECT_EQ(geom->GroupName(40), nullptr);
    // The cast gives both list entries the type const char*; a bare nullptr would keep the list's
    // type from being deduced. A null result pointer is accepted, as the copying test shows, so
    // the name is what gets refused.
    for (const char* name : {"", static_cast<const char*>(nullptr)})
        EXPECT_EQ(GEOM_GroupAddElem(geom.get(), name, 0, nullptr), -1);
    // The polygons run from 0 to 5, so 6 is the first index past the end. A known group name does
    // not excuse a bad index.
    EXPECT_EQ(GEOM_GroupAddElem(geom.get(), "arm", 6, nullptr), -1);
    EXPECT_EQ(GEOM_GroupAddElem(geom.get(), "arm", -1, nullptr), -1);
}

TEST(Geom, CopyIsDeepAndFreeReleasesEverything)
{
    test::GeomPtr geom = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    ASSERT_TRUE(geom);
    ASSERT_EQ(GEOM_GroupAddElem(geom.get(), "lid", 1, nullptr), 0);
    ASSERT_EQ(GEOM_MakeDefaultMaterial(geom.get()), 0);
    int marker = 0;
    geom->SetMaterialUserPointer(0, &marker);
    // These parts are filled in by hand with zeroed memory, so that the original can later be
    // expected to hold 0. The 24 normal indices match six quads of four corners.
    geom->texCoords = static_cast<GEOM_TEXCOORDS*>(MEM_Calloc(1, sizeof(GEOM_TEXCOORDS)));
    geom->texCoords->coords = static_cast<T_VERTEX*>(MEM_Calloc(1, sizeof(T_VERTEX)));
    geom->texCoords->coordCount = 1;
    geom->normals = static_cast<VERTEX*>(MEM_Calloc(1, sizeof(VERTEX)));
    geom->numNormals = 1;
    geom->normalIndices = static_cast<int32_t*>(MEM_Calloc(24, sizeof(int32_t)));

    test::GeomPtr copy(GEOM_Copy(geom.get(), 0));
    ASSERT_TRUE(copy);
    // Each write goes to a different part of the copy. If the two geometries shared that block,
    // the matching check on the original below would see the new value.
    copy->verts[0].x = 42;
    copy->indices[0] = 7;
    ELEM_SetKind(copy->Element(0), ELEM_POINTS);
    copy->texCoords->coords[0].u = 5;
    copy->normals[0].z = 3;
    copy->normalIndices[0] = -1;
    copy->materials[0].name[0] = 'X';
    copy->groupNames[0][0] = 'X';
    EXPECT_EQ(geom->verts[0].x, -1);
    EXPECT_EQ(geom->indices[0], 0);
    EXPECT_EQ(ELEM_Kind(geom->Element(0)), ELEM_FACE);
    EXPECT_EQ(geom->texCoords->coords[0].u, 0);
    EXPECT_EQ(geom->normals[0].z, 0);
    EXPECT_EQ(geom->normalIndices[0], 0);
    EXPECT_STREQ(geom->materials[0].name, "Default");
    EXPECT_STREQ(geom->GroupName(0), "lid");
    // Only the address in the user pointer is copied, so both geometries refer to the same marker.
    EXPECT_EQ(copy->materials[0].userPointer, &marker);
    EXPECT_TRUE(ELEM_InGroup(copy.get(), 1, 0));
    EXPECT_EQ(GEOM_Copy(nullptr, 0), nullptr);
}

TEST(Geom, CopyFailsCleanlyWhenMemoryRunsOut)
{
    test::GeomPtr geom = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    ASSERT_TRUE(geom);
    ASSERT_EQ(GEOM_GroupAddElem(geom.get(), "lid", 1, nullptr), 0);
    ASSERT_EQ(GEOM_MakeDefaultMaterial(geom.get()), 0);
    // The failing allocation moves from 1 to 11, which cuts the copy off at different stages.
    // GEOM_Free takes whatever the copy returned, null included, and the loop only asks that both
    // calls come back.
    for (long n = 1; n < 12; ++n) {
        MEM_FailAllocation(n);
        GEOM_Free(GEOM_Copy(geom.get(), 0));
        // The failure is switched off before the next round arms it again, and before the original
        // is released.
        MEM_FailAllocation(0);
    }
    // The flag is global, so it is cleared to keep this test's failures from showing in later
    // ones.
    gMemAllocFailed = false;
}

TEST(Geom, ReallocMembersKeepsWhatFitsAndTexFreeDropsTheCoordinates)
{
    test::GeomPtr geom = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    ASSERT_TRUE(geom);
    // The counts go in as elements, vertices and indices: 6 grows to 8, 8 to 10 and 24 to 30.
    ASSERT_EQ(GEOM_ReallocMembers(geom.get(), 8, 10, 30, 0), 0);
    EXPECT_EQ(geom->numElements, 8);
    EXPECT_EQ(geom->numVerts, 10);
    EXPECT_EQ(geom->numIndices, 30);
    EXPECT_EQ(test::Corners(*geom, 5), (std::vector<int32_t>{1, 3, 7, 5}));
    EXPECT_EQ(geom->verts[7].z, 1);
    EXPECT_EQ(geom->verts[9].x, 0) << "new room is clear";
    EXPECT_EQ(ELEM_Count(geom->Element(7)), 0);
    // Five indices keep the first quad whole but cut the second, which needs indices 4 to 7. That
    // is why only polygon 0 is compared.
    ASSERT_EQ(GEOM_ReallocMembers(geom.get(), 2, 3, 5, 0), 0);
    EXPECT_EQ(test::Corners(*geom, 0), (std::vector<int32_t>{0, 2, 3, 1}));
    EXPECT_EQ(geom->verts[2].y, 1);
    EXPECT_EQ(GEOM_ReallocMembers(geom.get(), -1, 3, 5, 0), -1);
    EXPECT_EQ(GEOM_ReallocMembers(nullptr, 1, 1, 1, 0), -1);

    geom->texCoords = static_cast<GEOM_TEXCOORDS*>(MEM_Calloc(1, sizeof(GEOM_TEXCOORDS)));
    // Only the pairs are allocated here, so freeing has to cope with a null coords array.
    geom->texCoords->pairs = static_cast<int32_t*>(MEM_Calloc(4, sizeof(int32_t)));
    GEOM_TexFree(geom.get());
    EXPECT_EQ(geom->texCoords, nullptr);
    // The first call left the pointer null, and a second one has to accept that.
    GEOM_TexFree(geom.get());
}

TEST(Geom, MaterialTableHoldsNamesAndUserPointers)
{
    test::GeomPtr geom = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    ASSERT_TRUE(geom);
    ASSERT_EQ(geom->AddMaterial("red"), 0);
    ASSERT_EQ(geom->AddMaterial("blue"), 1);
    int a = 0, b = 0;
    geom->SetMaterialUserPointer(0, &a);
    geom->SetMaterialUserPointer(1, &b);
    // Indices 2 and -1 lie outside the two entries and are ignored: no entry is added and "blue"
    // keeps its own pointer.
    geom->SetMaterialUserPointer(2, &a);
    geom->SetMaterialUserPointer(-1, &a);
    EXPECT_EQ(geom->MaterialTable()[0].userPointer, &a);
    EXPECT_EQ(geom->MaterialTable()[1].userPointer, &b);
    EXPECT_EQ(geom->MaterialCount(), 2);

    test::GeomPtr other = test::MakeGeom(test::CubeVertices(), {});
    ASSERT_EQ(other->AddMaterial("old"), 0);
    // Assigning replaces the table instead of appending to it, so "old" is gone and the count is
    // 2, not 3.
    ASSERT_TRUE(other->AssignMaterials(*geom));
    ASSERT_EQ(other->MaterialCount(), 2);
    EXPECT_STREQ(other->MaterialTable()[0].name, "red");
    EXPECT_STREQ(other->MaterialTable()[1].name, "blue");
    EXPECT_NE(other->MaterialTable()[0].name, geom->MaterialTable()[0].name);
    // Unlike GEOM_Copy, assigning materials does not carry the user pointers over.
    EXPECT_EQ(other->MaterialTable()[0].userPointer, nullptr);
    // Assigning a table to itself must not drop the entries before they are read.
    EXPECT_TRUE(other->AssignMaterials(*other));
    EXPECT_EQ(other->MaterialCount(), 2);
}

TEST(Geom, DefaultMaterialAndPurgingRenumberThePolygons)
{
    test::GeomPtr geom = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    ASSERT_TRUE(geom);
    ASSERT_EQ(GEOM_MakeDefaultMaterial(geom.get()), 0);
    ASSERT_EQ(geom->MaterialCount(), 1);
    EXPECT_STREQ(geom->MaterialTable()[0].name, "Default");
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(ELEM_Material(geom->Element(p)), 0);
    // Default (unused after this), red (unused), blue, green.
    geom->AddMaterial("red");
    geom->AddMaterial("blue");
    geom->AddMaterial("green");
    // Polygons 0 to 2 use green at index 3 and the others blue at index 2. Purging removes entries
    // 0 and 1 and keeps the order of the rest, so index 3 becomes 1 and index 2 becomes 0.
    for (int p = 0; p < 6; ++p)
        ELEM_SetMaterial(geom->Element(p), p < 3 ? 3 : 2);
    ASSERT_EQ(GEOM_PurgeUnusedMaterials(geom.get()), 0);
    ASSERT_EQ(geom->MaterialCount(), 2);
    EXPECT_STREQ(geom->MaterialTable()[0].name, "blue");
    EXPECT_STREQ(geom->MaterialTable()[1].name, "green");
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(ELEM_Material(geom->Element(p)), p < 3 ? 1 : 0);
}
