// The older vector layer: its block around the "cMesh" drawing, the current block it writes and
// the current vector layer reads, and the layer at a frame.
#include "legacy/layers/meshlayer.h"

#include "framework/core/values/qv_colorvector.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_pointgroup.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "tests/legacy/layers/layer_fixtures.h"
#include "tests/legacy/mesh/mesh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using LegacyMeshLayer = kavo_v4::MeshLayer;

// The extra lines go in front of the mesh. Both pieces must end with a line break of their own,
// because end_layer follows directly and would otherwise join their last line.
std::string LayerText(const std::string& mesh, const std::string& extra = "")
{
    return "name \"Drawing\"\n" + extra + mesh + "end_layer\n";
}

std::string Written(LegacyMeshLayer& layer)
{
    return test::WrittenText([&layer](QV_IoStream& stream) { layer.Save(stream); });
}

// Empty lines inside the text are kept, which the line count of the mesh block relies on. A final
// line break adds no empty line at the end, and a last line without one is still returned.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', at)) {
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (at < text.size())
        lines.push_back(text.substr(at));
    return lines;
}

// The expected count is the opening brace, the base lines, six noise lines and the mesh keyword,
// eleven lines from bracket to bracket with the blank ones counted, and the closing brace.
TEST(LegacyMeshLayer, WritesTheBaseLinesTheNoiseLinesAndTheMesh)
{
    LegacyMeshLayer layer;
    ASSERT_TRUE(test::LoadLayer(layer, LayerText("")));
    EXPECT_EQ(layer.LayerType(), 1);
    const std::string written = Written(layer);
    const std::vector<std::string> lines = Lines(written);
    // The base lines are the layer base's own, unchanged (a layer is written once).
    LegacyMeshLayer same;
    ASSERT_TRUE(test::LoadLayer(same, LayerText("")));
    const std::string base = test::WrittenValues(same);
    const size_t baseLines = Lines(base).size();
    ASSERT_EQ(lines.size(), 1u + baseLines + 7u + 11u + 1u) << written;
    EXPECT_EQ(lines[0], "{");
    // The offset of 2 skips the opening brace and its line break.
    EXPECT_EQ(written.substr(2, base.size()), base);
    const std::vector<std::string> noise = {"\tnoisy_shapes false", "\tnoisy_lines false",  "\tanimated_noise false",
                                            "\tnoise_amp 0.033333",  "\tnoise_scale 0.133333", "\textra_lines 0",
                                            "\tmesh"};
    for (size_t i = 0; i < noise.size(); ++i)
        EXPECT_EQ(lines[1 + baseLines + i], noise[i]);
    // The comparison runs to the end of the text, so it also shows that nothing follows the
    // closing brace.
    EXPECT_EQ(written.substr(written.find("\tmesh\n")),
              "\tmesh\n[\n\npoints 0\n\ncurves 0\n\nshapes 0\n\ngroups 0\n\n]\n}\n");
}

// The old block holds both noise numbers on one noise_values line. They are written as two lines,
// the first number as noise_amp and the second as noise_scale.
TEST(LegacyMeshLayer, CarriesTheNoiseSettings)
{
    LegacyMeshLayer layer;
    ASSERT_TRUE(test::LoadLayer(layer, LayerText("", "noisy_shapes true\nnoisy_lines true\nanimated_noise true\n"
                                                     "noise_values 0.1 0.2\nextra_lines 3\n")));
    const std::string written = Written(layer);
    for (const char* line : {"\tnoisy_shapes true\n", "\tnoisy_lines true\n", "\tanimated_noise true\n",
                             "\tnoise_amp 0.1\n", "\tnoise_scale 0.2\n", "\textra_lines 3\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << written;
}

// The converted layer as the current vector layer reads it at version 11.
::testing::AssertionResult ReadByCurrent(LegacyMeshLayer& legacy, MeshLayer& current)
{
    const std::string block = Written(legacy);
    QV_MemStream stream;
    test::FillStream(stream, block, 11);
    // On failure the message carries the whole block and the reader's error text, so a refused
    // line can be found from the test output.
    if (!current.Load(stream))
        return ::testing::AssertionFailure() << "refused\n" << block << stream.ErrorText().Buffer();
    return ::testing::AssertionSuccess();
}

// Takes the expected colour as 0 to 255 and compares it with fractions. The tolerance of 0.002 is
// about half of one step, 1 / 255 = 0.0039, so rounding passes but a neighbouring value does not.
bool SameColor(const QV_ColorVector& color, float r, float g, float b, float a)
{
    return std::fabs(color.r - r / 255.0f) < 0.002f && std::fabs(color.g - g / 255.0f) < 0.002f &&
           std::fabs(color.b - b / 255.0f) < 0.002f && std::fabs(color.a - a / 255.0f) < 0.002f;
}

// Carries a still drawing through both layers: old text into the old layer, its written block into
// the current one. The counts are asserted before any element is fetched, so a short list ends the
// test instead of being read past its end.
TEST(LegacyMeshLayer, TheSquareReadsBackInTheCurrentLayer)
{
    LegacyMeshLayer legacy;
    ASSERT_TRUE(test::LoadLayer(legacy, LayerText(test::SquareMesh())));
    MeshLayer current;
    ASSERT_TRUE(ReadByCurrent(legacy, current));
    K_Mesh& mesh = current.Mesh();
    ASSERT_EQ(mesh.GetNumPoints(), 4);
    const float positions[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t p = 0; p < 4; ++p) {
        EXPECT_FLOAT_EQ(mesh.GetPoint(p)->fPos.x, positions[p][0]) << p;
        EXPECT_FLOAT_EQ(mesh.GetPoint(p)->fPos.y, positions[p][1]) << p;
    }
    ASSERT_EQ(mesh.GetNumCurves(), 1);
    K_Curve& curve = *mesh.GetCurve(0);
    EXPECT_TRUE(curve.fClosed);
    ASSERT_EQ(curve.GetNumPoints(), 4);
    for (int32_t k = 0; k < 4; ++k) {
        // Compares addresses: the curve must refer to the mesh's own points, in the same order,
        // and not to copies of them.
        EXPECT_EQ(curve.GetPoint(k), mesh.GetPoint(k));
        EXPECT_FLOAT_EQ(curve.GetCurvature(k, 0), 0.5f);
    }
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    K_Shape& shape = *mesh.GetShape(0);
    EXPECT_STREQ(shape.fName.Buffer(), "Box");
    EXPECT_TRUE(shape.fHasFill);
    EXPECT_TRUE(shape.fHasOutline);
    EXPECT_EQ(shape.GetNumEdges(), 4);
    EXPECT_TRUE(SameColor(shape.fMyStyle.fFillCol.GetValue(0), 200, 100, 50, 255));
    EXPECT_FLOAT_EQ(shape.fMyStyle.fLineWidth, 0.01f);
    EXPECT_TRUE(SameColor(shape.fMyStyle.fLineCol.GetValue(0), 10, 20, 30, 255));
    // A shape without effects must come back with a null pointer here, not with an empty effect
    // object.
    EXPECT_EQ(shape.fMyStyle.fFillEffect1, nullptr);
    ASSERT_EQ(mesh.GetNumGroups(), 1);
    EXPECT_STREQ(mesh.GetGroup(0)->GroupName().Buffer(), "Corners");
    // The group refers to its points by their index in the mesh, so the order of the points must
    // survive the conversion.
    EXPECT_EQ(mesh.GetGroup(0)->fPointIDs, (std::vector<int32_t>{0, 2}));
}

// The counterpart with movement: values are read at later frames to show that the keys came
// across, not just the state at frame 0. Curvature goes from 0.2 at frame 0 to 0.8 at frame 8.
TEST(LegacyMeshLayer, TheStrokeReadsBackWithItsEffectsAndKeys)
{
    LegacyMeshLayer legacy;
    ASSERT_TRUE(test::LoadLayer(legacy, LayerText(test::StrokeMesh())));
    MeshLayer current;
    ASSERT_TRUE(ReadByCurrent(legacy, current));
    K_Mesh& mesh = current.Mesh();
    ASSERT_EQ(mesh.GetNumPoints(), 3);
    EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fAnimPos.GetValue(10).x, 1.0f);
    ASSERT_EQ(mesh.GetNumCurves(), 1);
    EXPECT_FALSE(mesh.GetCurve(0)->fClosed);
    EXPECT_FLOAT_EQ(mesh.GetCurve(0)->GetCurvature(0, 0), 0.2f);
    EXPECT_FLOAT_EQ(mesh.GetCurve(0)->GetCurvature(0, 8), 0.8f);
    ASSERT_EQ(mesh.GetNumShapes(), 2);
    K_Shape& stroke = *mesh.GetShape(0);
    EXPECT_FALSE(stroke.fHasFill);
    EXPECT_TRUE(stroke.fHasOutline);
    EXPECT_FLOAT_EQ(stroke.fMyStyle.fLineWidth, 0.02f);
    EXPECT_TRUE(SameColor(stroke.fMyStyle.fLineCol.GetValue(12), 255, 0, 0, 255));
    // Asserted rather than expected, because the next line follows the pointer.
    ASSERT_NE(stroke.fMyStyle.fFillEffect1, nullptr);
    EXPECT_EQ(stroke.fMyStyle.fFillEffect1->StyleType(), 2);
    // Just one of the two fill effects is in use, so the other has to stay null.
    EXPECT_EQ(stroke.fMyStyle.fFillEffect2, nullptr);
    ASSERT_NE(stroke.fMyStyle.fLineEffect, nullptr);
    EXPECT_EQ(stroke.fMyStyle.fLineEffect->StyleType(), 4);
    K_Shape& glow = *mesh.GetShape(1);
    EXPECT_TRUE(glow.fHasFill);
    EXPECT_FALSE(glow.fHasOutline);
    EXPECT_EQ(glow.GetNumEdges(), 2);
    EXPECT_TRUE(SameColor(glow.fMyStyle.fFillCol.GetValue(6), 0, 255, 0, 255));
    EXPECT_EQ(mesh.GetNumGroups(), 0);
}

// SetCurFrame copies the channel values into the plain fields of points, curves and shapes. At
// frame 5 the point is halfway to its x of 1 at frame 10, the curvature is 0.2 + 0.6 * 5 / 8 =
// 0.575, the blue of the fill has fallen to 255 / 6 = 42.5, and the red of the line has risen to
// 255 * 5 / 12 = 106.25.
TEST(LegacyMeshLayer, FollowsItsChannelsFromFrameToFrame)
{
    LegacyMeshLayer layer;
    ASSERT_TRUE(test::LoadLayer(layer, LayerText(test::StrokeMesh())));
    kavo_v4::K_Mesh& mesh = layer.fMesh;
    kavo_v4::K_Point& point = *mesh.fPoints[0];
    layer.SetCurFrame(5);
    EXPECT_FLOAT_EQ(point.fPos.x, 0.5f);
    EXPECT_FLOAT_EQ(point.fPos.y, 0.0f);
    EXPECT_FLOAT_EQ(mesh.fCurves[0]->fCurvatures[0], 0.2f + 0.6f * 5.0f / 8.0f);
    // The tolerance of 1 on both colours leaves open how the halves are rounded.
    EXPECT_NEAR(mesh.fShapes[1]->fFillColor.b, 42.5, 1.0);
    EXPECT_NEAR(mesh.fShapes[0]->fLineColor.r, 106.25, 1.0);
    // The same frame again leaves what a caller set in between.
    point.fPos.x = 7.0f;
    // Setting the frame the layer is already on must not evaluate the channels again, or an edit
    // made at that frame would be lost.
    layer.SetCurFrame(5);
    EXPECT_FLOAT_EQ(point.fPos.x, 7.0f);
    // A different frame does evaluate them, and the 7 set by hand is overwritten.
    layer.SetCurFrame(0);
    EXPECT_FLOAT_EQ(point.fPos.x, 0.0f);
    EXPECT_FLOAT_EQ(mesh.fCurves[0]->fCurvatures[0], 0.2f);
    EXPECT_EQ(mesh.fShapes[1]->fFillColor.b, 255);
}

// One mesh with optional layer lines, and the length in frames that the layer must report for
// them.
struct DurationCase {
    const char* what;
    std::string mesh;
    std::string extra;
    int32_t duration;
};

// Builds a drawing of two points, one open curve and one shape. Fill and line must be complete
// colour channels with count, cycle and keys, since they are placed between other numbers and a
// missing one would shift the rest. The effect is either -1 for none or a type number followed by
// its own settings.
std::string OneShape(const char* fill, const char* line, const char* effect)
{
    return "cMesh\nnum_points 2\n" + test::LegacyPoint("0 0", "1 0 0") + test::LegacyPoint("1 0", "1 0 1") +
           "num_curves 1\n2 false  0 1 0 0 1 0.5  1 1 0 0 1 0.5\nnum_shapes 1\n\"S\" 1 false " + fill + " 0.01 " +
           line + " " + effect + " -1 -1  0 0\nend_cMesh\n";
}

// The length is the latest key found in the drawing or in the layer's own channels. The layer's
// rotation key at 40 counts although the mesh has no movement, and a key at 15 inside an effect
// counts too. The stroke drawing gives 12, the frame where its line colour finishes changing.
TEST(LegacyMeshLayer, AnimDurationCountsEveryKeyedChannel)
{
    // A channel with its one key at frame 0 adds no length, so in the cases that use it the result
    // comes from the channel under test.
    const std::string still = "1 0 0 1 0 0 0 255";
    const DurationCase cases[] = {
        {"fill keyed at frame 0 only", OneShape("1 0  0 1 1 1 1 255", still.c_str(), "-1"), "", 0},
        {"fill keyed later", OneShape("2 0  0 1 1 1 1 255  7 1 2 2 2 255", still.c_str(), "-1"), "", 7},
        {"line colour keyed", OneShape(still.c_str(), "2 0  0 1 1 1 1 255  9 1 2 2 2 255", "-1"), "", 9},
        {"effect keyed", OneShape(still.c_str(), still.c_str(),
                                  "5  1 0 0 1 0  2 0 0 1 1 1 1 255 15 1 0 0 0 255  1 0 0 1 0 0 0 255 false"),
         "", 15},
        {"point keyed", test::StrokeMesh(), "", 12},
        {"curvature keyed", "cMesh\nnum_points 2\n" + test::LegacyPoint("0 0", "1 0 0") +
                                test::LegacyPoint("1 0", "1 0 1") +
                                "num_curves 1\n2 false  0 2 0 0 1 0.5 30 1 1  1 1 0 0 1 0.5\nend_cMesh\n",
         "", 30},
        {"the layer's own keys", OneShape(still.c_str(), still.c_str(), "-1"), "rotation 2 0  0 1 0  40 1 1\n", 40},
    };
    for (const DurationCase& c : cases) {
        LegacyMeshLayer layer;
        ASSERT_TRUE(test::LoadLayer(layer, LayerText(c.mesh, c.extra))) << c.what;
        EXPECT_EQ(layer.AnimDuration(), c.duration) << c.what;
    }
}

} // namespace
