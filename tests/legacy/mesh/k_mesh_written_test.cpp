// The current mesh block an older mesh becomes: the two hand-written fixtures against their
// reviewed text, the outline flag, the selection flags and a stream that fails.
#include "legacy/mesh/k_mesh.h"

#include "framework/core/streams/qv_memstream.h"
#include "tests/legacy/mesh/mesh_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An older key of 0 1 with the value 0 0 is written as 0 1 -1 -1 0 0, and shape colours go from
// bytes to fractions of 255: 200 becomes 0.784314 and 10 becomes 0.039216. Each point ends with
// its membership count and its pairs of curve and place.
const char* const kWrittenSquare =
    "[\n"
    "\n"
    "points 4\n"
    "\t[ keys 1 0 1 -1 -1 0 0 ]\n"
    "\t\t-1\n"
    "\t\t-1\n"
    "\t\tfalse\n"
    "\t\t1\n"
    "\t\t0 0\n"
    "\t[ keys 1 0 1 -1 -1 1 0 ]\n"
    "\t\t-1\n"
    "\t\t-1\n"
    "\t\tfalse\n"
    "\t\t1\n"
    "\t\t0 1\n"
    "\t[ keys 1 0 1 -1 -1 1 1 ]\n"
    "\t\t-1\n"
    "\t\t-1\n"
    "\t\tfalse\n"
    "\t\t1\n"
    "\t\t0 2\n"
    "\t[ keys 1 0 1 -1 -1 0 1 ]\n"
    "\t\t-1\n"
    "\t\t-1\n"
    "\t\tfalse\n"
    "\t\t1\n"
    "\t\t0 3\n"
    "\n"
    "curves 1\n"
    "\t4 true\n"
    "\t\t0 true [ keys 1 0 1 -1 -1 0.5 ]\n"
    "\t\t1 true [ keys 1 0 1 -1 -1 0.5 ]\n"
    "\t\t2 true [ keys 1 0 1 -1 -1 0.5 ]\n"
    "\t\t3 true [ keys 1 0 1 -1 -1 0.5 ]\n"
    "\n"
    "shapes 1\n"
    "\t\"Box\"\n"
    "\tfalse \n"
    "\ttrue\ttrue\n"
    "4\n"
    "\t\t0 0\n"
    "\t\t0 1\n"
    "\t\t0 2\n"
    "\t\t0 3\n"
    "\n"
    "\"\"\n"
    "false [ keys 1 0 1 -1 -1 0.784314 0.392157 0.196078 1 ]\n"
    "false 0.01\n"
    "false [ keys 1 0 1 -1 -1 0.039216 0.078431 0.117647 1 ]\n"
    "\"\"\n"
    "false\n"
    "6.283185\n"
    "0.25\n"
    "true\n"
    "\t-1\n"
    "\t-1\n"
    "\t-1\n"
    "\n"
    "\"\"\n"
    "\"\"\n"
    "\n"
    "groups 1\n"
    "\t\"Corners\" 2 0 2 \n"
    "\n"
    "]\n";

// Glow is filled but has line width 0, hence true and then false on its flag line. The shape
// colours are divided by 255, while the colour in effect 4 keeps its bytes, 255 255 0 255. An
// effect's type stands on its own line with its fields below it; -1 has none.
const char* const kWrittenStroke =
    "[\n"
    "\n"
    "points 3\n"
    "\t[ keys 2 0 0 -1 -1 0 0 10 0 -1 -1 1 0 ]\n"
    "\t\t0.5\n"
    "\t\t-1\n"
    "\t\tfalse\n"
    "\t\t1\n"
    "\t\t0 0\n"
    "\t[ keys 1 0 1 -1 -1 2 0 ]\n"
    "\t\t-1\n"
    "\t\t-1\n"
    "\t\tfalse\n"
    "\t\t1\n"
    "\t\t0 1\n"
    "\t[ keys 1 0 1 -1 -1 4 1 ]\n"
    "\t\t-1\n"
    "\t\t-1\n"
    "\t\tfalse\n"
    "\t\t1\n"
    "\t\t0 2\n"
    "\n"
    "curves 1\n"
    "\t3 false\n"
    "\t\t0 true [ keys 2 0 0 -1 -1 0.2 8 0 -1 -1 0.8 ]\n"
    "\t\t1 true [ keys 1 0 1 -1 -1 0.5 ]\n"
    "\t\t2 true [ keys 1 0 1 -1 -1 0.5 ]\n"
    "\n"
    "shapes 2\n"
    "\t\"Stroke\"\n"
    "\tfalse \n"
    "\tfalse\ttrue\n"
    "2\n"
    "\t\t0 0\n"
    "\t\t0 1\n"
    "\n"
    "\"\"\n"
    "false [ keys 1 0 1 -1 -1 1 1 1 1 ]\n"
    "false 0.02\n"
    "false [ keys 2 0 0 -1 -1 0 0 0 1 12 0 -1 -1 1 0 0 1 ]\n"
    "\"\"\n"
    "false\n"
    "6.283185\n"
    "0.25\n"
    "true\n"
    "\t2\n"
    "\t\t0.05 \n"
    "\t-1\n"
    "\t4\n"
    "\t\t0.01 0.02 255 255 0 255 false \n"
    "\n"
    "\"\"\n"
    "\"\"\n"
    "\t\"Glow\"\n"
    "\tfalse \n"
    "\ttrue\tfalse\n"
    "2\n"
    "\t\t0 0\n"
    "\t\t0 1\n"
    "\n"
    "\"\"\n"
    "false [ keys 2 0 0 -1 -1 0 0 1 1 6 0 -1 -1 0 1 0 1 ]\n"
    "false 0\n"
    "false [ keys 1 0 1 -1 -1 0 0 0 1 ]\n"
    "\"\"\n"
    "false\n"
    "6.283185\n"
    "0.25\n"
    "true\n"
    "\t-1\n"
    "\t-1\n"
    "\t-1\n"
    "\n"
    "\"\"\n"
    "\"\"\n"
    "\n"
    "groups 0\n"
    "\n"
    "]\n";

TEST(LegacyMeshWriting, TheFixturesWriteTheirReviewedText)
{
    const std::pair<std::string, const char*> cases[] = {{test::SquareMesh(), kWrittenSquare},
                                                         {test::StrokeMesh(), kWrittenStroke}};
    for (const auto& c : cases) {
        kavo_v4::K_Mesh mesh;
        ASSERT_TRUE(test::LoadMesh(mesh, c.first)) << c.first;
        EXPECT_EQ(test::WrittenMesh(mesh), c.second);
    }
}

// A mesh of one open two-point curve and one unfilled shape of the given line width.
std::string OneLine(const char* lineWidth, const std::string& head = "", const char* pointFlag = "",
                    const char* shapeFlag = "")
{
    // The head goes in before num_points because a selection line has to be read before the
    // records it affects. The point flag lands after the two -1 values and the shape flag between
    // the edge count and the fill flag. Left empty, they add only spaces, so the tokens are those
    // of a record without flags.
    return "cMesh\n" + head + "num_points 2\n" + test::LegacyPoint("0 0", "1 0 0", pointFlag) +
           test::LegacyPoint("1 0", "1 0 1", pointFlag) +
           "num_curves 1\n2 false  0 1 0 0 1 0.5  1 1 0 0 1 0.5\nnum_shapes 1\n\"Line\" 1 " + shapeFlag +
           " false  1 0 0 1 0 0 0 255 " + lineWidth + " 1 0 0 1 0 0 0 255  -1 -1 -1  0 0\nend_cMesh\n";
}

TEST(LegacyMeshWriting, TheOutlineFlagFollowsTheLineWidth)
{
    // The first flag on the line is the fill, false in this mesh, and the second is the outline.
    // Width 0.000001 still counts as no line while 0.000002 gives one, so a plain test against
    // zero would fail the second case.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "\tfalse\tfalse\n"}, {"0.000001", "\tfalse\tfalse\n"}, {"0.000002", "\tfalse\ttrue\n"}};
    for (const auto& c : cases) {
        kavo_v4::K_Mesh mesh;
        ASSERT_TRUE(test::LoadMesh(mesh, OneLine(c.first))) << c.first;
        EXPECT_NE(test::WrittenMesh(mesh).find(c.second), std::string::npos) << c.first;
    }
}

TEST(LegacyMeshWriting, SelectionFlagsAreReadOnlyAfterASelectionLine)
{
    struct Case {
        const char* what;
        std::string text;
        bool read;
        bool pointSelected;
        bool shapeSelected;
    };
    const Case cases[] = {
        {"no selection line", OneLine("0"), true, false, false},
        {"selection false", OneLine("0", "selection false\n"), true, false, false},
        {"selection true", OneLine("0", "selection true\n", "true", "true"), true, true, true},
        {"selection true, cleared", OneLine("0", "selection true\n", "false", "false"), true, false, false},
        // Without the line a flag in the record is read as the next value and fails it.
        {"flags without the line", OneLine("0", "", "true", "true"), false, false, false},
    };
    for (const Case& c : cases) {
        kavo_v4::K_Mesh mesh;
        ASSERT_EQ(test::LoadMesh(mesh, c.text), c.read) << c.what;
        // A failed read leaves this new mesh without the point and shape that the checks below
        // index.
        if (!c.read)
            continue;
        EXPECT_EQ(mesh.fPoints[0]->Selected(), c.pointSelected) << c.what;
        EXPECT_EQ(mesh.fShapes[0]->fSelected, c.shapeSelected) << c.what;
        const std::string written = test::WrittenMesh(mesh);
        // The point flag stands alone behind two tabs and the shape flag behind one tab with a
        // space after it, so neither search can match the other's line.
        EXPECT_NE(written.find(c.pointSelected ? "\t\ttrue\n" : "\t\tfalse\n"), std::string::npos) << c.what;
        EXPECT_NE(written.find(c.shapeSelected ? "\ttrue \n" : "\tfalse \n"), std::string::npos) << c.what;
    }
}

// A memory stream that fails once it holds budget bytes, and counts the writes tried after that.
class FullStream : public QV_MemStream {
public:
    explicit FullStream(int64_t budget) : fBudget(budget) { Open(0); }

    int32_t Write(const void* bytes, int32_t n) override
    {
        if (fWriteError) {
            ++fWritesAfterFailure;
            return 0;
        }
        // A write that would pass the budget is refused whole, so the size stays at or below it:
        // with a budget of 40 and 38 bytes held, a write of 5 stores nothing. The flag then turns
        // later writes away, even one that would fit.
        if (Size() + n > fBudget) {
            fWriteError = true;
            return 0;
        }
        return QV_MemStream::Write(bytes, n);
    }

    int32_t fWritesAfterFailure = 0;

private:
    int64_t fBudget;
};

TEST(LegacyMeshWriting, StopsOnceTheStreamFails)
{
    kavo_v4::K_Mesh mesh;
    // With 200 points, over a hundred of them and all the curve places are still unwritten at each
    // budget below, so loops that ignored the error would go well past 60 further writes.
    ASSERT_TRUE(test::LoadMesh(mesh, test::ChainMesh(200)));
    // A budget of 0 refuses the first byte, 40 gives out within the first point record, and 4000
    // lasts for some 70 points at about 56 bytes each.
    for (int64_t budget : {0, 40, 4000}) {
        FullStream stream(budget);
        mesh.Save(stream);
        EXPECT_TRUE(stream.HasWriteError()) << budget;
        EXPECT_LE(stream.Size(), budget);
        // The record being written when the stream failed, and the lines that close the block.
        EXPECT_LT(stream.fWritesAfterFailure, 60) << budget;
    }
}

} // namespace
