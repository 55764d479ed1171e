// Point groups: index lookups and the group record.
#include "lib_kavo/geometry/k_pointgroup.h"

#include "framework/core/application/printscripterror.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Empties the shared list of script errors around each test, so that error counts and positions
// start at zero.
class KPointGroupTest : public ::testing::Test {
protected:
    void SetUp() override { ClearRecordedScriptErrors(); }
    void TearDown() override { ClearRecordedScriptErrors(); }
};

// Loads one group record from text; Load adds pointBase to the point indices it reads.
bool ReadGroup(K_PointGroup& group, const std::string& text, int32_t pointBase)
{
    QV_MemStream stream;
    test::FillStream(stream, text);
    return group.Load(stream, pointBase);
}

} // namespace

TEST_F(KPointGroupTest, IndicesAreKeptInOrderWithDuplicates)
{
    K_PointGroup group;
    EXPECT_EQ(group.GetNumPoints(), 0);
    EXPECT_STREQ(group.GroupName().Buffer(), "");
    group.AddPointID(4);
    group.AddPointID(1);
    group.AddPointID(4);
    // The list is neither sorted nor freed of repeats; 4 stays both first and last.
    EXPECT_EQ(group.fPointIDs, (std::vector<int32_t>{4, 1, 4}));
    EXPECT_TRUE(group.ContainsPointID(1));
    EXPECT_FALSE(group.ContainsPointID(2));
}

TEST_F(KPointGroupTest, GetPointReportsBothKindsOfBadIndex)
{
    K_Mesh mesh;
    K_Point* point = mesh.NewPoint(QV_Vector2(1, 1), 0);
    K_PointGroup group;
    group.fMesh = &mesh;
    group.AddPointID(0);
    // The mesh has one point, but AddPointID accepts index 7 all the same. The mistake shows only
    // when the point is fetched.
    group.AddPointID(7);
    EXPECT_EQ(group.GetPoint(0), point);
    // Place 1 exists in the group but names point 7, so the mesh reports the error. Places 2 and
    // -1 fail the group's own range check, which gives the other message.
    EXPECT_EQ(group.GetPoint(1), nullptr);
    EXPECT_EQ(group.GetPoint(2), nullptr);
    EXPECT_EQ(group.GetPoint(-1), nullptr);
    ASSERT_EQ(RecordedScriptErrorCount(), 3);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Mesh:Point - out of range");
    EXPECT_STREQ(RecordedScriptError(1).Buffer(), "K_PointGroup:Point - out of range");
    EXPECT_STREQ(RecordedScriptError(2).Buffer(), "K_PointGroup:Point - out of range");
}

TEST_F(KPointGroupTest, TheGroupRecordRoundTripsWithThePointBaseAdded)
{
    K_PointGroup group;
    group.fName = "Left arm";
    group.AddPointID(0);
    group.AddPointID(2);
    group.AddPointID(5);
    std::string text = test::WrittenText([&](QV_IoStream& stream) { group.Save(stream); }, 2);
    EXPECT_EQ(text, "\t\t\"Left arm\" 3\n\t\t\t0 2 5 \n");

    K_PointGroup copy;
    // This index must be gone after loading, since Load replaces the list and does not append to
    // it.
    copy.AddPointID(99);
    ASSERT_TRUE(ReadGroup(copy, text, 10));
    EXPECT_STREQ(copy.GroupName().Buffer(), "Left arm");
    EXPECT_EQ(copy.fPointIDs, (std::vector<int32_t>{10, 12, 15}));

    K_PointGroup same;
    ASSERT_TRUE(ReadGroup(same, text, 0));
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& stream) { same.Save(stream); }, 2), text);

    K_PointGroup empty;
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& stream) { empty.Save(stream); }), "\"\" 0\n\t\n");
}

TEST_F(KPointGroupTest, BrokenGroupRecordsFailOrKeepBadIndicesUnusable)
{
    K_PointGroup group;
    // The three records fail for a negative count, for two indices where three are counted, and
    // for a name without quotes.
    EXPECT_FALSE(ReadGroup(group, "\"A\" -2\n\t\n", 0));
    EXPECT_FALSE(ReadGroup(group, "\"A\" 3\n\t1 2\n", 0));
    EXPECT_FALSE(ReadGroup(group, "A 1\n\t1\n", 0));

    // A negative index must not become an existing point through the base.
    ASSERT_TRUE(ReadGroup(group, "\"A\" 2\n\t-3 1 \n", 5));
    // Loading succeeds here, but -3 is stored as -1 and not as -3 + 5 = 2, while 1 becomes 6 as
    // usual.
    EXPECT_EQ(group.fPointIDs, (std::vector<int32_t>{-1, 6}));
}
