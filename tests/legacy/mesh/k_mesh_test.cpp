// The older mesh block: the indices it names checked before they count, failed reads that leave
// the mesh as it was, blocks read after others, and the growth of the record arrays.
#include "legacy/mesh/k_mesh.h"

#include "legacy/layers/meshlayer.h"
#include "tests/legacy/layers/layer_fixtures.h"
#include "tests/legacy/mesh/mesh_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A block with the lines given, kept whole but for the one replaced.
std::string Replaced(const std::string& text, const std::string& from, const std::string& to)
{
    // Only the first match is replaced, so the searched text has to single out one place: "-1 -1
    // -1" with single spaces matches just the shape's effects, since the point records put two
    // spaces between their -1 values.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.substr(0, at) + to + text.substr(at + from.size());
}

// No record stays past a count.
::testing::AssertionResult NothingUncounted(const kavo_v4::K_Mesh& mesh)
{
    auto check = [](const auto& slots, int32_t count, const char* what) {
        // The arrays grow ahead of their records, so slots from the count onward may exist, but
        // they have to be null.
        for (size_t i = static_cast<size_t>(count); i < slots.size(); ++i) {
            if (slots[i])
                return ::testing::AssertionFailure() << what << " slot " << i << " holds a record";
        }
        return ::testing::AssertionSuccess();
    };
    ::testing::AssertionResult result = check(mesh.fPoints, mesh.fNumPoints, "point");
    if (result)
        result = check(mesh.fCurves, mesh.fNumCurves, "curve");
    if (result)
        result = check(mesh.fShapes, mesh.fNumShapes, "shape");
    if (result)
        result = check(mesh.fGroups, mesh.fNumGroups, "group");
    return result;
}

TEST(LegacyMeshReading, BadIndicesAndCountsFailTheBlockAndLeaveTheMeshAsItWas)
{
    const std::string square = test::SquareMesh();
    const std::string points = "num_points 4\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // In a curve line the point count and closed flag are followed by a point index and a keyed
    // channel for each place, so the last 1 in the replaced piece is the second point's index; 9
    // and -1 both fall outside points 0 to 3. Memberships and curves must agree both ways: point 1
    // claiming place 2 clashes with the curve, which has point 2 there.
    const Case cases[] = {
        {"a first word other than cMesh", Replaced(square, "cMesh\n", "cMeshes\n")},
        {"a negative count", Replaced(square, "num_groups 1", "num_groups -1")},
        {"a count past the records", Replaced(square, "num_groups 1", "num_groups 2")},
        {"a word no block knows", Replaced(square, "num_groups", "num_things")},
        {"the end of the text", square.substr(0, square.find("end_cMesh"))},
        {"a curve naming no point", Replaced(square, "4 true  0 1 0 0 1 0.5  1", "4 true  0 1 0 0 1 0.5  9")},
        {"a negative point on a curve", Replaced(square, "4 true  0 1 0 0 1 0.5  1", "4 true  0 1 0 0 1 0.5  -1")},
        {"a membership naming no curve", Replaced(square, "-1  -1  1 0 0", "-1  -1  1 1 0")},
        {"a negative membership", Replaced(square, "-1  -1  1 0 0", "-1  -1  1 -1 0")},
        {"a position the curve does not hold", Replaced(square, "-1  -1  1 0 3", "-1  -1  1 0 4")},
        {"a membership another point holds", Replaced(square, "-1  -1  1 0 1", "-1  -1  1 0 2")},
        {"a membership twice", Replaced(square, "-1  -1  1 0 0", "-1  -1  2 0 0 0 0")},
        {"a place on a curve no membership names", Replaced(square, "-1  -1  1 0 3", "-1  -1  0")},
        {"a second points line", Replaced(square, "num_curves", "num_points 0\nnum_curves")},
        {"a second curves line", Replaced(square, "num_shapes", "num_curves 0\nnum_shapes")},
        {"a second shapes line", Replaced(square, "num_groups", "num_shapes 0\nnum_groups")},
        {"a second groups line", Replaced(square, "end_cMesh", "num_groups 0\nend_cMesh")},
        {"an effect type the factory does not make", Replaced(square, "-1 -1 -1", "9 -1 -1")},
        {"an effect that fails its fields", Replaced(square, "-1 -1 -1  0 0", "2 -1 -1  x 0")},
    };
    for (const Case& c : cases) {
        kavo_v4::K_Mesh mesh;
        // The mesh starts with 3 points, 1 curve and 2 shapes, so a failed read has records to
        // preserve; an empty mesh would hide a failure that cleared it.
        ASSERT_TRUE(test::LoadMesh(mesh, test::StrokeMesh()));
        const std::string before = test::WrittenMesh(mesh);
        EXPECT_FALSE(test::LoadMesh(mesh, c.text)) << c.what;
        // The written text need not show records left behind the counts, so they get this separate
        // look.
        EXPECT_TRUE(NothingUncounted(mesh)) << c.what;
        EXPECT_EQ(test::WrittenMesh(mesh), before) << c.what;
    }
    kavo_v4::K_Mesh mesh;
    EXPECT_TRUE(test::LoadMesh(mesh, Replaced(square, points, "# the corners\n" + points)));
}

TEST(LegacyMeshReading, AnAbsentEffectReadsNothing)
{
    kavo_v4::K_Mesh mesh;
    ASSERT_TRUE(test::LoadMesh(mesh, test::SquareMesh()));
    ASSERT_EQ(mesh.fNumShapes, 1);
    for (const auto& style : mesh.fShapes[0]->fStyles)
        EXPECT_EQ(style, nullptr);
    // An effect of -1 has no fields, so the number after the third one already belongs to the
    // first edge. Reading anything more for an absent effect would shift the edge pairs.
    EXPECT_EQ(mesh.fShapes[0]->NumEdges(), 4);
}

TEST(LegacyMeshReading, AnUnknownEffectFailsTheLayer)
{
    const std::string bad = Replaced(test::SquareMesh(), "-1 -1 -1", "-1 -1 9");
    kavo_v4::MeshLayer layer;
    EXPECT_FALSE(test::LoadLayer(layer, bad + "end_layer\n"));
}

TEST(LegacyMeshReading, ASecondBlockIsNumberedAfterTheFirst)
{
    // Both blocks number from zero. After the square's 4 points and 1 curve, this block's points 0
    // and 1 become 4 and 5 and its curve 0 becomes 1, in the curve, membership, edge and group
    // lists alike.
    const std::string second = "cMesh\nnum_points 2\n" + test::LegacyPoint("5 5", "1 0 0") +
                               test::LegacyPoint("6 5", "1 0 1") +
                               "num_curves 1\n2 false  0 1 0 0 1 0.5  1 1 0 0 1 0.5\n"
                               "num_shapes 1\n\"Tail\" 1 false  1 0 0 1 0 0 0 255 0.01 1 0 0 1 0 0 0 255 -1 -1 -1 0 0\n"
                               "num_groups 1\n\"Ends\" 1 1\nend_cMesh\n";
    kavo_v4::MeshLayer layer;
    ASSERT_TRUE(test::LoadLayer(layer, test::SquareMesh() + second + "end_layer\n"));
    const kavo_v4::K_Mesh& mesh = layer.fMesh;
    ASSERT_EQ(mesh.fNumPoints, 6);
    ASSERT_EQ(mesh.fNumCurves, 2);
    ASSERT_EQ(mesh.fNumShapes, 2);
    ASSERT_EQ(mesh.fNumGroups, 2);
    EXPECT_EQ(mesh.fCurves[1]->fPointIDs, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(mesh.fPoints[5]->fCurveIDs, (std::vector<int32_t>{1}));
    // The place along the curve is not an index into the mesh, so it stays 1 while the curve index
    // beside it moves.
    EXPECT_EQ(mesh.fPoints[5]->fCurvePositions, (std::vector<int32_t>{1}));
    EXPECT_EQ(mesh.fShapes[1]->fEdgeCurves, (std::vector<int32_t>{1}));
    EXPECT_EQ(mesh.fGroups[1]->fPointIDs, (std::vector<int32_t>{5}));
    EXPECT_FLOAT_EQ(mesh.fPoints[4]->fPos.x, 5.0f);
}

TEST(LegacyMeshReading, ArraysGrowByTheSharedRule)
{
    struct Case {
        const char* what;
        int32_t present;
        std::string announced;
        int32_t records;
        size_t slots;
    };
    // Three points fit the first 16 slots. With 10 present, 6 more make 16, which already counts
    // as full, so the array goes to twice that, 32. For an announced 2000000000 only 4096 are
    // reckoned with: 2 * 4096 = 8192 slots, or 2 * 4106 = 8212 after 10 points.
    const Case cases[] = {
        {"within the first slots", 0, "3", 3, 16},
        {"reaching the capacity", 10, "6", 6, 2 * (10 + 6)},
        {"a huge count reserves 4096 ahead", 0, "2000000000", 3, 2 * 4096},
        {"a huge count after records", 10, "2000000000", 3, 2 * (10 + 4096)},
    };
    for (const Case& c : cases) {
        kavo_v4::K_Mesh mesh;
        if (c.present > 0) {
            ASSERT_TRUE(test::LoadMesh(mesh, test::ChainMesh(c.present))) << c.what;
        }
        std::string block = "cMesh\nnum_points " + c.announced + "\n";
        for (int32_t i = 0; i < c.records; ++i)
            block += test::LegacyPoint("0 0", "0");
        // The result is left unchecked because the huge counts run out of records after 3 and fail
        // the read. The slots are measured either way: the grown array stays after a failed read,
        // while its new records do not.
        test::LoadMesh(mesh, block + "end_cMesh\n");
        EXPECT_EQ(mesh.fPoints.size(), c.slots) << c.what;
        EXPECT_TRUE(NothingUncounted(mesh)) << c.what;
    }
}

} // namespace
