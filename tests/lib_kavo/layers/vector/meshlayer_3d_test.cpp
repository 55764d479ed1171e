// Vector layers in 3D: the build of the proxy's model, sampling, materials, texture mapping, and
// the extruded and lathed models.
#include "lib_kavo/layers/vector/meshlayer.h"

#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"
#include "lib_kavo/styles/ss_texture2.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A full turn in radians, divided below for quarter and half turns.
constexpr float kTurn = 6.2831855f;

void ExpectPoint(const QV_Vector3& p, float x, float y, float z)
{
    EXPECT_NEAR(p.x, x, 1e-5f);
    EXPECT_NEAR(p.y, y, 1e-5f);
    EXPECT_NEAR(p.z, z, 1e-5f);
}

// Side normals come from points 0.0001 either side of the sample, through the curve's
// rendered form, so they lean a little.
void ExpectNormal(const QV_Vector3& n, float x, float y, float z)
{
    EXPECT_NEAR(n.x, x, 1e-3f);
    EXPECT_NEAR(n.y, y, 1e-3f);
    EXPECT_NEAR(n.z, z, 1e-3f);
}

bool SameColor(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

void ExpectUv(const QV_Vector2& p, float u, float v)
{
    EXPECT_NEAR(p.x, u, 1e-5f);
    EXPECT_NEAR(p.y, v, 1e-5f);
}

// Collects the corners in order, so that one comparison checks both the indices and the winding of
// a face.
std::vector<int32_t> Points(const K_Face3D& face)
{
    std::vector<int32_t> out;
    for (int32_t k = 0; k < face.Corners(); ++k)
        out.push_back(face.PointIndex(k));
    return out;
}

std::vector<int32_t> Textures(const K_Face3D& face)
{
    std::vector<int32_t> out;
    for (int32_t k = 0; k < face.Corners(); ++k)
        out.push_back(face.TextureIndex(k));
    return out;
}

std::vector<int32_t> Normals(const K_Face3D& face)
{
    std::vector<int32_t> out;
    for (int32_t k = 0; k < face.Corners(); ++k)
        out.push_back(face.NormalIndex(k));
    return out;
}

std::string Written(MeshLayer& layer)
{
    return test::WrittenText([&](QV_IoStream& stream) { layer.Save(stream); });
}

// A vector layer in a 3D mode; the mesh and shapes are added by each test.
class Vector3D : public ::testing::Test {
protected:
    // The thickness is a keyed value and becomes the distance of each cap from z = 0: 0.125 puts
    // the front at 0.125 and the back at -0.125, a full depth of 0.25.
    K_Shape* AddSquare(float x, float y, float side, bool fill, float thickness)
    {
        K_Shape* shape = test::ShapeOver(fLayer.fMesh, test::Square(fLayer.fMesh, x, y, side), fill);
        shape->f3DThickness.SetValue(0, thickness);
        return shape;
    }

    // Sets the frame before building, because keyed positions and thicknesses are read at the
    // current frame. The result refers to the proxy's own mesh, which the next build empties and
    // refills, so a reference from an earlier call shows the newer model.
    K_Mesh3D& Build(int32_t mode, bool force)
    {
        fLayer.f3DMode = mode;
        fLayer.SetCurFrame(0);
        fLayer.Build3DMesh(force, nullptr);
        EXPECT_NE(fLayer.f3DProxy, nullptr);
        return fLayer.f3DProxy->fMesh;
    }

    MeshLayer fLayer;
};

TEST_F(Vector3D, BuildsRunOnlyInA3DModeAndNotFromTheEditorWhileTheLayerRenders)
{
    AddSquare(0, 0, 1, true, 0.1f);
    AddSquare(2, 0, 1, true, 0.1f);
    fLayer.SetCurFrame(0);
    fLayer.Build3DMesh(true, nullptr);
    EXPECT_EQ(fLayer.f3DProxy, nullptr) << "mode 0";
    EXPECT_EQ(fLayer.CountRenderItems(), 2) << "one item per shape";

    fLayer.f3DMode = VECTOR3D_EXTRUDE;
    EXPECT_EQ(fLayer.CountRenderItems(), 1) << "the model is one item even before its proxy exists";
    fLayer.fRendering = true;
    fLayer.Build3DMesh(false, nullptr);
    EXPECT_EQ(fLayer.f3DProxy, nullptr) << "the editing view while the layer renders";
    fLayer.Build3DMesh(true, nullptr);
    ASSERT_NE(fLayer.f3DProxy, nullptr) << "rendering and the export always build";
    EXPECT_EQ(fLayer.f3DProxy->fSourceLayer, &fLayer);
    // Two squares of four corners, each corner with a front and a back point: 2 * 4 * 2 = 16.
    EXPECT_EQ(fLayer.f3DProxy->fMesh.CountPoints(), 16);
    EXPECT_EQ(fLayer.CountRenderItems(), fLayer.f3DProxy->CountRenderItems());

    // Back out of the 3D modes the old proxy is neither built nor shown.
    Mesh3DLayer* proxy = fLayer.f3DProxy;
    // With rendering off and the build forced, the mode alone is left to stop it.
    fLayer.fRendering = false;
    fLayer.f3DMode = VECTOR3D_NONE;
    // Moves a corner far to the left, so that a rebuild would show as an x of -5 in the model's
    // first point.
    fLayer.fMesh.GetPoint(0)->fAnimPos.SetValue(0, QV_Vector2(-5, -5));
    fLayer.SetCurFrame(0);
    fLayer.Build3DMesh(true, nullptr);
    EXPECT_EQ(fLayer.f3DProxy, proxy);
    EXPECT_EQ(fLayer.Active3DProxy(), nullptr);
    EXPECT_EQ(fLayer.CountRenderItems(), 2);
    EXPECT_FALSE(fLayer.f3DProxy->fMesh.Point(0).x < -1) << "not rebuilt in mode 0";
}

TEST_F(Vector3D, EveryBuildCopiesTheOptionsAndRemakesTheModelFromTheCurrentPositions)
{
    AddSquare(0, 0, 1, true, 0.25f);
    K_Mesh3D& mesh = Build(VECTOR3D_EXTRUDE, false);
    Mesh3DLayer* proxy = fLayer.f3DProxy;
    EXPECT_EQ(mesh.CountPoints(), 8);
    ExpectPoint(mesh.Point(0), 0, 0, 0.25f);

    // The layer's options and the proxy's are changed in different fields: the first must arrive
    // in the proxy, the second must be overwritten by the layer's own value.
    fLayer.f3DOptions.fShadingDensity = 77;
    proxy->f3DOptions.fResetZ = true;
    fLayer.fMesh.GetPoint(0)->fAnimPos.SetValue(0, QV_Vector2(-1, -2));
    Build(VECTOR3D_EXTRUDE, false);
    EXPECT_EQ(fLayer.f3DProxy, proxy) << "made once";
    EXPECT_EQ(proxy->f3DOptions.fShadingDensity, 77);
    EXPECT_FALSE(proxy->f3DOptions.fResetZ) << "all fields copied";
    // 60 degrees in radians, a value this test leaves untouched.
    EXPECT_FLOAT_EQ(proxy->f3DOptions.fCreaseAngle, 1.0471976f);
    EXPECT_EQ(mesh.CountPoints(), 8) << "emptied first";
    EXPECT_EQ(mesh.CountMaterials(), 3);
    ExpectPoint(mesh.Point(0), -1, -2, 0.25f);
}

// Builds the same layer in three modes in turn. The three references name one mesh, so each model
// has to be checked before the next build replaces it.
TEST_F(Vector3D, NormalsAreRebuiltOnlyWhenTheModeMadeNone)
{
    AddSquare(0, 0, 1, true, 0.25f);
    K_Mesh3D& extruded = Build(VECTOR3D_EXTRUDE, false);
    // One normal for the front, one for the back and one for each of the four side samples.
    // Rebuilding from the faces would lose this layout.
    EXPECT_EQ(extruded.CountNormals(), 6);
    K_Mesh3D& lathed = Build(VECTOR3D_LATHE, false);
    EXPECT_EQ(lathed.CountNormals(), lathed.CountPoints());
    EXPECT_NEAR(lathed.Normal(0).z, 0.0f, 1e-6f) << "the side normal in the xy plane, not a face normal";
    EXPECT_NEAR(lathed.Normal(0).Mag(), 1.0f, 1e-5f);
    K_Mesh3D& inflated = Build(VECTOR3D_INFLATE, false);
    ASSERT_GT(inflated.CountPoints(), 0);
    EXPECT_EQ(inflated.CountNormals(), inflated.CountPoints()) << "rebuilt from the faces";
    ASSERT_GT(inflated.CountFaces(), 0);
    // Rebuilt normals run parallel to the points, so a corner uses the same index for both.
    EXPECT_EQ(inflated.Face(0)->NormalIndex(0), inflated.Face(0)->PointIndex(0));
}

TEST_F(Vector3D, NothingOfTheProxyIsSaved)
{
    AddSquare(0, 0, 1, true, 0.25f);
    // The mode itself is saved, so it is set before the first text is taken; otherwise the texts
    // would differ for a reason unrelated to the proxy.
    fLayer.f3DMode = VECTOR3D_EXTRUDE;
    const std::string before = Written(fLayer);
    Build(VECTOR3D_EXTRUDE, true);
    EXPECT_EQ(Written(fLayer), before);
}

TEST_F(Vector3D, TheExportPassBuildsFinelyEvenAfterARenderAndOnlyForSceneFormats)
{
    AddSquare(0, 0, 1, true, 0.25f);
    fLayer.SetCurFrame(0);
    fLayer.f3DMode = VECTOR3D_LATHE;
    QV_MemStream stream;
    stream.Open(0);
    QV_Message values;
    fLayer.ExportHTML5(stream, 3, &values);
    EXPECT_EQ(fLayer.f3DProxy, nullptr) << "HTML5";
    // With the rendering flag set an unforced build would be skipped, so a proxy after the next
    // call shows that the export forces its build.
    fLayer.fRendering = true;
    fLayer.ExportHTML5(stream, 2, &values);
    ASSERT_NE(fLayer.f3DProxy, nullptr);
    // Each straight side of the square gives one sample, and each sample becomes a ring of 64
    // points; a coarse build would give 4 * 16.
    EXPECT_EQ(fLayer.f3DProxy->fMesh.CountPoints(), 4 * 64) << "fine: 64 steps around the axis";
}

// Samples per segment by the mode's constants, seen through the points an open curve makes:
// an extruded open curve without fill and a lathed one both take one sample more at the end.
TEST_F(Vector3D, SegmentsAreSampledByLengthOverSpacingWithinEachModesLimits)
{
    // One curve of two points, sampled once. The expected count excludes the extra sample at the
    // open end.
    struct Case {
        float length;
        float startCurvature, endCurvature;
        int32_t mode;
        bool fine;
        int32_t samples;
    };
    const float s = K_Curve::SMOOTH, p = K_Curve::PEAKED;
    // The counts fit length over spacing, rounded down. 0.937 over 0.1 gives 9 in coarse builds;
    // fine ones use 0.05 when extruding, 18.74 giving 18, and 0.01 when lathing, 93.7 giving 93.
    // Rounding to nearest would give 19 and 94. Length 20 meets the upper limits, 10 coarse and
    // 128 fine; length 0.03 meets the lower ones, 1 and 4. A segment peaked at both ends is
    // straight and takes one sample, but one smooth end is enough for full sampling.
    const Case cases[] = {
        {0.937f, s, s, VECTOR3D_EXTRUDE, false, 9}, {0.937f, s, s, VECTOR3D_EXTRUDE, true, 18},
        {0.937f, s, s, VECTOR3D_LATHE, false, 9},   {0.937f, s, s, VECTOR3D_LATHE, true, 93},
        {20.0f, s, s, VECTOR3D_EXTRUDE, false, 10}, {20.0f, s, s, VECTOR3D_EXTRUDE, true, 128},
        {20.0f, s, s, VECTOR3D_LATHE, true, 128},   {0.03f, s, s, VECTOR3D_EXTRUDE, false, 1},
        {0.03f, s, s, VECTOR3D_EXTRUDE, true, 4},   {0.03f, s, s, VECTOR3D_LATHE, true, 4},
        {0.937f, p, p, VECTOR3D_EXTRUDE, true, 1},  {0.937f, p, p, VECTOR3D_LATHE, true, 1},
        {0.937f, p, s, VECTOR3D_EXTRUDE, false, 9}, {0.937f, s, p, VECTOR3D_LATHE, false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " mode " << c.mode << " fine " << c.fine);
        MeshLayer layer;
        K_Curve* curve = test::MakeCurve(layer.fMesh, {{1, 0}, {1, c.length}}, false);
        curve->SetCurvature(0, c.startCurvature, 0);
        curve->SetCurvature(1, c.endCurvature, 0);
        test::ShapeOver(layer.fMesh, curve, false);
        layer.f3DMode = c.mode;
        layer.SetCurFrame(0);
        layer.Build3DMesh(c.fine, nullptr);
        // An extruded sample makes a front and a back point, a lathed one a whole ring. So 18
        // samples extruded finely give (18 + 1) * 2 = 38 points, and 9 lathed coarsely give (9 +
        // 1) * 16 = 160.
        const int32_t perSample = c.mode == VECTOR3D_LATHE ? (c.fine ? 64 : 16) : 2;
        EXPECT_EQ(layer.f3DProxy->fMesh.CountPoints(), (c.samples + 1) * perSample);
    }
}

TEST(MeshLayer3DSampling, TheSideNormalIsTheLeftNormalOfTheCurvesDirection)
{
    K_Mesh mesh;
    struct Case {
        QV_Vector2 from, to;
        QV_Vector2 normal;
    };
    // For a direction (dx, dy) the normal is (-dy, dx) at unit length: going up, (0, 1), gives
    // (-1, 0). The last curve has no length and so no direction; it must yield (0, 1) rather than
    // a division by zero.
    const Case cases[] = {
        {{0, 0}, {2, 0}, {0, 1}},
        {{0, 0}, {0, 2}, {-1, 0}},
        {{2, 2}, {0, 0}, {0.70710677f, -0.70710677f}},
        {{1, 1}, {1, 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.to.x << "," << c.to.y);
        K_Curve* curve = test::MakeCurve(mesh, {c.from, c.to}, false, K_Curve::PEAKED);
        // The ends matter because there one of the two neighbouring points falls outside the
        // curve's range.
        for (float t : {0.0f, 0.5f, 1.0f}) {
            const QV_Vector2 n = MeshLayer::SideNormal(curve, t);
            EXPECT_NEAR(n.x, c.normal.x, 1e-4f);
            EXPECT_NEAR(n.y, c.normal.y, 1e-4f);
        }
    }
}

TEST(MeshLayer3DTexture, TexturePointsGoThroughTheEffectScaleOffsetAndRotation)
{
    struct Case {
        float scale, rotation;
        QV_Vector2 offset, uv, expected;
    };
    // The mapping works about the centre (0.5, 0.5): divide by the scale, subtract the offset in u
    // but add it in v, then rotate. The last row fixes that order. (0.5, 0.75) is (0, 0.25) from
    // the centre; scale 0.5 makes it (0, 0.5), the offset (-0.25, 0.5), the half turn (0.25,
    // -0.5), and adding the centre back gives (0.75, 0). Applying the offset before the scale
    // would give (1, 0) instead.
    const Case cases[] = {
        {1, 0, {0, 0}, {0.2f, 0.9f}, {0.2f, 0.9f}},
        {2, 0, {0, 0}, {1, 0}, {0.75f, 0.25f}},
        {1, 0, {0.1f, 0.2f}, {0.5f, 0.5f}, {0.4f, 0.7f}},
        {1, kTurn / 4, {0, 0}, {1, 0.5f}, {0.5f, 1}},
        {0.5f, kTurn / 2, {0.25f, 0}, {0.5f, 0.75f}, {0.75f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scale << " " << c.rotation);
        K_Shape shape;
        shape.fEffectScale.SetValue(0, c.scale);
        shape.fEffectRotation.SetValue(0, c.rotation);
        shape.fEffectOffset.SetValue(0, c.offset);
        // Brings the keyed effect values to frame 0, where the mapping reads them.
        shape.SetFrame(0);
        ExpectUv(MeshLayer::MapEffectTexture(&shape, c.uv), c.expected.x, c.expected.y);
    }
    K_Shape flat;
    flat.fEffectScale.SetValue(0, 0.0f);
    flat.SetFrame(0);
    // No particular result is asked for here, just that dividing by the scale leaves no infinity
    // or NaN.
    const QV_Vector2 mapped = MeshLayer::MapEffectTexture(&flat, QV_Vector2(1, 1));
    EXPECT_TRUE(std::isfinite(mapped.x) && std::isfinite(mapped.y)) << "a scale of 0";
}

// Styles and effects for the material tests; the styles own their effects.
struct MaterialStyles {
    // Returns a new effect that the caller must store in a style, which then owns it.
    static SS_Texture2* Texture(const char* path)
    {
        auto* effect = new SS_Texture2;
        effect->fPath = path;
        return effect;
    }

    K_Style first;
    K_Style second;
};

TEST(MeshLayer3DMaterial, NamedByTheShapeOrItsIndex)
{
    MeshLayer layer;
    K_Mesh3D mesh;
    // ShapeMaterial adds to the mesh being built, so this pointer has to be set before the call
    // when no build is running.
    layer.fBuildMesh = &mesh;
    K_Shape named;
    named.SetName("Arm");
    K_Shape unnamed;
    K_Material3D* a = layer.ShapeMaterial(&named, 3, false);
    EXPECT_STREQ(a->name.Buffer(), "Arm");
    K_Material3D* b = layer.ShapeMaterial(&unnamed, 12, true);
    EXPECT_STREQ(b->name.Buffer(), "12");
    // The default material at index 0 and the two added here, so the latest has index 2.
    EXPECT_EQ(mesh.CountMaterials(), 3);
    EXPECT_EQ(mesh.CurMaterial(), 2) << "the new material is current";
}

TEST(MeshLayer3DMaterial, ColoursAndWidthComeFromTheOwnStyleReplacedByInheritedStylesThatDefineThem)
{
    // Each colour marks one source, so a wrong choice of style shows in the result. The first
    // inherited style holds a blue line colour without defining it, and that blue must not reach
    // the edges.
    const rgb_color red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
    const rgb_color grey = {90, 90, 90, 128}, black = {0, 0, 0, 255};
    MeshLayer layer;
    K_Mesh3D mesh;
    layer.fBuildMesh = &mesh;
    MaterialStyles styles;
    K_Shape shape;
    shape.fHasFill = true;
    shape.fHasOutline = false;
    shape.fMyStyle.fFillCol.SetValue(0, red);
    shape.fMyStyle.fLineCol.SetValue(0, grey);
    shape.fMyStyle.fLineWidth = 0.01f;
    // Clears the flags first, so that a style overrides just what the lines below switch on.
    for (K_Style* style : {&styles.first, &styles.second})
        style->fDefineFillCol = style->fDefineLineCol = style->fDefineLineWidth = false;
    styles.first.fDefineFillCol = true;
    styles.first.fFillCol.SetValue(0, green);
    styles.first.fLineCol.SetValue(0, blue);
    styles.first.fDefineLineWidth = true;
    styles.first.fLineWidth = 0.02f;
    styles.second.fDefineFillCol = true;
    styles.second.fFillCol.SetValue(0, blue);
    shape.fInheritedStyle = &styles.first;
    shape.fInheritedStyle2 = &styles.second;
    shape.SetFrame(0);
    // The inherited styles are separate objects the shape merely points to, so the test brings
    // their colours to the frame itself.
    styles.first.fFillCol.SetCurFrame(0);
    styles.first.fLineCol.SetCurFrame(0);
    styles.second.fFillCol.SetCurFrame(0);

    K_Material3D* m = layer.ShapeMaterial(&shape, 0, false);
    EXPECT_TRUE(SameColor(m->color, blue)) << "the second inherited style wins";
    EXPECT_TRUE(SameColor(m->edgeColor, grey)) << "no inherited style defines a line colour";
    // The second style defines no width, so the first one's 0.02 stands over the shape's own 0.01.
    EXPECT_FLOAT_EQ(m->edgeWidth, 0.02f);
    EXPECT_FALSE(m->drawEdges);

    // Turning the fill off moves the line colour into the main colour. The edges then go black
    // instead of repeating it, and they are drawn because the outline is on.
    shape.fHasFill = false;
    shape.fHasOutline = true;
    styles.second.fDefineLineCol = true;
    styles.second.fLineCol.SetValue(0, green);
    styles.second.fLineCol.SetCurFrame(0);
    m = layer.ShapeMaterial(&shape, 0, false);
    EXPECT_TRUE(SameColor(m->color, green)) << "without fill the line colour";
    EXPECT_TRUE(SameColor(m->edgeColor, black));
    EXPECT_TRUE(m->drawEdges);
}

TEST(MeshLayer3DMaterial, TheTexturePathComesFromLineEffectsThenTheChosenFillEffects)
{
    struct Case {
        bool ownLine, firstLine, ownFill1, secondFill1, ownFill2;
        bool second;
        const char* path;
    };
    // Each source that has a texture replaces the one before: own line, inherited line, then the
    // fill effect picked by the last flag, own before inherited. In the sixth row that flag picks
    // the second fill effect, which no style has, so both first fill effects are ignored and the
    // inherited line texture stays.
    const Case cases[] = {
        {false, false, false, false, false, false, ""},
        {true, false, false, false, false, false, "own-line.png"},
        {true, true, false, false, false, true, "first-line.png"},
        {true, true, true, false, false, false, "own-fill1.png"},
        {true, true, true, true, false, false, "second-fill1.png"},
        {true, true, true, true, false, true, "first-line.png"},
        {true, false, true, false, true, true, "own-fill2.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MeshLayer layer;
        K_Mesh3D mesh;
        layer.fBuildMesh = &mesh;
        MaterialStyles styles;
        K_Shape shape;
        shape.fHasFill = true;
        shape.fInheritedStyle = &styles.first;
        shape.fInheritedStyle2 = &styles.second;
        if (c.ownLine)
            shape.fMyStyle.fLineEffect = MaterialStyles::Texture("own-line.png");
        if (c.firstLine)
            styles.first.fLineEffect = MaterialStyles::Texture("first-line.png");
        if (c.ownFill1)
            shape.fMyStyle.fFillEffect1 = MaterialStyles::Texture("own-fill1.png");
        if (c.secondFill1)
            styles.second.fFillEffect1 = MaterialStyles::Texture("second-fill1.png");
        if (c.ownFill2)
            shape.fMyStyle.fFillEffect2 = MaterialStyles::Texture("own-fill2.png");
        EXPECT_STREQ(layer.ShapeMaterial(&shape, 0, c.second)->texturePath.Buffer(), c.path);
        // Unhooks the styles before the shape and the styles are destroyed at the end of the pass.
        shape.fInheritedStyle = shape.fInheritedStyle2 = nullptr;
    }
}

// Fixes the whole layout of an extruded model. Sample k owns points 2k in front and 2k + 1 behind;
// normals 0 and 1 serve the caps and 2 + k the sides; side faces come first, then cap triangles,
// front and back alternating.
TEST_F(Vector3D, AFilledSquareExtrudesToSidesAndCapsSharingItsPoints)
{
    K_Shape* shape = AddSquare(0, 0, 1, true, 0.125f);
    shape->fMyStyle.fFillCol.SetValue(0, rgb_color{10, 20, 30, 255});
    K_Mesh3D& mesh = Build(VECTOR3D_EXTRUDE, false);

    ASSERT_EQ(mesh.CountPoints(), 8);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ExpectPoint(mesh.Point(2 * k), corners[k][0], corners[k][1], 0.125f);
        ExpectPoint(mesh.Point(2 * k + 1), corners[k][0], corners[k][1], -0.125f);
    }
    ASSERT_EQ(mesh.CountNormals(), 6);
    ExpectPoint(mesh.Normal(0), 0, 0, 1);
    ExpectPoint(mesh.Normal(1), 0, 0, -1);
    for (int32_t i = 2; i < 6; ++i)
        EXPECT_NEAR(mesh.Normal(i).Mag(), 1.0f, 1e-5f);
    EXPECT_NEAR(mesh.Normal(2).z, 0.0f, 1e-6f);

    ASSERT_EQ(mesh.CountMaterials(), 3) << "default, cap, side";
    EXPECT_TRUE(SameColor(mesh.Material(1)->color, rgb_color{10, 20, 30, 255}));
    // Four side quads and two triangles for each of the two caps.
    ASSERT_EQ(mesh.CountFaces(), 8);
    for (int32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const K_Face3D& side = *mesh.Face(k);
        // Front and back of this sample, then back and front of the next: 0, 1, 3, 2 for the first
        // side.
        EXPECT_EQ(Points(side), (std::vector<int32_t>{2 * k, 2 * k + 1, 2 * k + 3, 2 * k + 2}));
        EXPECT_EQ(Normals(side), (std::vector<int32_t>{2 + k, 2 + k, 3 + k, 3 + k}));
        EXPECT_EQ(Textures(side), (std::vector<int32_t>{2 * k, 2 * k + 1, 2 * k + 3, 2 * k + 2}));
        EXPECT_EQ(side.matID, 2);
    }
    // The closing quad returns to points 0 and 1 but not to their texture points. Those have u =
    // 0, and reusing them would run the texture backwards across this side, so a second pair, 8
    // and 9, carries u = 1.
    const K_Face3D& closing = *mesh.Face(3);
    EXPECT_EQ(Points(closing), (std::vector<int32_t>{6, 7, 1, 0}));
    EXPECT_EQ(Normals(closing), (std::vector<int32_t>{5, 5, 2, 2}));
    EXPECT_EQ(Textures(closing), (std::vector<int32_t>{6, 7, 9, 8}));

    for (int32_t f = 4; f < 8; ++f) {
        SCOPED_TRACE(f);
        const K_Face3D& cap = *mesh.Face(f);
        const bool front = f % 2 == 0;
        ASSERT_EQ(cap.Corners(), 3);
        EXPECT_EQ(cap.matID, 1);
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(cap.PointIndex(k) % 2, front ? 0 : 1) << "the side points reused";
            EXPECT_EQ(cap.NormalIndex(k), front ? 0 : 1);
            // Cap texture points follow the ten side ones in point order, hence the shift by 10.
            EXPECT_EQ(cap.TextureIndex(k), cap.PointIndex(k) + 10);
        }
    }

    // Five pairs for the sides, the closing pair included, and one for each of the eight points:
    // 10 + 8.
    ASSERT_EQ(mesh.CountTexturePoints(), 18);
    for (int32_t k = 0; k < 4; ++k) {
        ExpectUv(mesh.TexturePoint(2 * k), k / 4.0f, 0);
        ExpectUv(mesh.TexturePoint(2 * k + 1), k / 4.0f, 1);
    }
    ExpectUv(mesh.TexturePoint(8), 1, 0);
    ExpectUv(mesh.TexturePoint(9), 1, 1);
    {
        // The texture's v runs downwards while y runs upwards, so the lowest corner gets v = 1.
        SCOPED_TRACE("point (0, 0) at the box's lower left");
        ExpectUv(mesh.TexturePoint(10), 0, 1);
    }
    {
        // Index 14 is 10 + 4, the front point of the third corner.
        SCOPED_TRACE("point (1, 1)");
        ExpectUv(mesh.TexturePoint(14), 1, 0);
    }
    EXPECT_GT(mesh.CountEdges(), 0) << "the edge list rebuilt";
}

TEST_F(Vector3D, OutlinesWithoutFillMakeOnlySidesClosedWhereTheirEndsMeet)
{
    K_Shape* square = AddSquare(0, 0, 1, false, 0.125f);
    square->fMyStyle.fLineCol.SetValue(0, rgb_color{200, 0, 0, 255});
    K_Mesh3D& mesh = Build(VECTOR3D_EXTRUDE, false);
    EXPECT_EQ(mesh.CountPoints(), 8);
    ASSERT_EQ(mesh.CountFaces(), 4) << "no caps";
    EXPECT_EQ(mesh.CountMaterials(), 2) << "one material for the sides";
    EXPECT_TRUE(SameColor(mesh.Material(1)->color, rgb_color{200, 0, 0, 255}));
    EXPECT_EQ(Textures(*mesh.Face(3))[2], 9) << "the fourth quad closes the contour";
    for (int32_t f = 0; f < 4; ++f)
        EXPECT_EQ(mesh.Face(f)->Corners(), 4);

    MeshLayer open;
    K_Curve* bend = test::MakeCurve(open.fMesh, {{0, 0}, {1, 0}, {1, 1}}, false, K_Curve::PEAKED);
    test::ShapeOver(open.fMesh, bend, false)->f3DThickness.SetValue(0, 0.5f);
    open.f3DMode = VECTOR3D_EXTRUDE;
    open.SetCurFrame(0);
    open.Build3DMesh(false, nullptr);
    K_Mesh3D& bent = open.f3DProxy->fMesh;
    // Two peaked segments give one sample each, and the open end adds a third; each makes two
    // points.
    ASSERT_EQ(bent.CountPoints(), 6) << "the end point sampled too";
    ExpectPoint(bent.Point(4), 1, 1, 0.5f);
    EXPECT_EQ(bent.CountFaces(), 2) << "open: no closing quad";
    // Three pairs for the sides, then one for each point, present even though there are no caps to
    // use them.
    EXPECT_EQ(bent.CountTexturePoints(), 6 + 6);
    // u is the sample's index over the number of samples, here 1 of 3, so on an open curve the
    // last sample stops at 2/3.
    ExpectUv(bent.TexturePoint(2), 1 / 3.0f, 0);
}

// Spoils one corner of the second square and leaves the first whole, so that every mode still has
// something to build and an empty model cannot pass.
TEST_F(Vector3D, APointThatIsNotFiniteLeavesNoNonFinitePointInTheModel)
{
    AddSquare(0, 0, 1, true, 0.1f);
    AddSquare(3, 0, 1, true, 0.1f);
    // Index 5 belongs to the second square, whose corners follow the first one's 0 to 3.
    fLayer.fMesh.GetPoint(5)->fAnimPos.SetValue(0, QV_Vector2(std::nanf(""), 0));
    for (int32_t mode : {VECTOR3D_EXTRUDE, VECTOR3D_LATHE, VECTOR3D_INFLATE}) {
        SCOPED_TRACE(mode);
        K_Mesh3D& mesh = Build(mode, false);
        EXPECT_GT(mesh.CountPoints(), 0);
        for (int32_t i = 0; i < mesh.CountPoints(); ++i) {
            const QV_Vector3 p = mesh.Point(i);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
        }
        for (int32_t i = 0; i < mesh.CountTexturePoints(); ++i) {
            const QV_Vector2 t = mesh.TexturePoint(i);
            ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y)) << i;
        }
    }
}

// An upright line half a unit from the axis becomes a cylinder wall of two rings, one per sample.
// This shows the numbering of points, the sense of the turn and the seam.
TEST_F(Vector3D, AStraightOpenCurveLathesIntoRingsOfPoints)
{
    struct Case {
        bool fine;
        int32_t steps;
    };
    for (const Case& c : {Case{false, 16}, Case{true, 64}}) {
        SCOPED_TRACE(c.steps);
        MeshLayer layer;
        K_Curve* line = test::MakeCurve(layer.fMesh, {{0.5f, 0}, {0.5f, 1}}, false, K_Curve::PEAKED);
        test::ShapeOver(layer.fMesh, line, false);
        layer.f3DMode = VECTOR3D_LATHE;
        layer.SetCurFrame(0);
        layer.Build3DMesh(c.fine, nullptr);
        K_Mesh3D& mesh = layer.f3DProxy->fMesh;
        const int32_t n = c.steps;
        ASSERT_EQ(mesh.CountPoints(), 2 * n);
        ASSERT_EQ(mesh.CountFaces(), n);
        // Each row has one texture point more than its ring has points, since the seam needs both
        // u = 0 and u = 1.
        EXPECT_EQ(mesh.CountTexturePoints(), 2 * (n + 1));
        ExpectPoint(mesh.Point(0), 0.5f, 0, 0);
        // A quarter turn takes +x to -z. Index n + n / 2 below is half way round the second ring,
        // so x changes sign and y is 1.
        ExpectPoint(mesh.Point(n / 4), 0, 0, -0.5f);
        ExpectPoint(mesh.Point(n + n / 2), -0.5f, 1, 0);
        {
            SCOPED_TRACE("the normal turns with its point");
            // The line runs upwards, so its side normal is (-1, 0); the same quarter turn takes
            // that to +z.
            ExpectNormal(mesh.Normal(n / 4), 0, 0, 1);
        }
        const K_Face3D& last = *mesh.Face(n - 1);
        // Points wrap to the start of the ring while texture points go on to the extra one: for 16
        // steps the corners are 15, 0, 16, 31 and the texture corners 15, 16, 33, 32.
        EXPECT_EQ(Points(last), (std::vector<int32_t>{n - 1, 0, n, 2 * n - 1}));
        EXPECT_EQ(Normals(last), Points(last));
        EXPECT_EQ(Textures(last), (std::vector<int32_t>{n - 1, n, 2 * n + 1, 2 * n}));
        ExpectUv(mesh.TexturePoint(n), 1, 0);
        ExpectUv(mesh.TexturePoint(2 * n + 1), 1, 1);
    }
}

TEST_F(Vector3D, ASampleLeftOfTheAxisTurnsItsNormalBeforeItIsRevolved)
{
    struct Case {
        float x;
        float normalX;
    };
    // Both lines run upwards and so share the side normal (-1, 0). Left of the axis it is
    // reversed, which makes the normals point towards the axis in both cases.
    for (const Case& c : {Case{0.5f, -1}, Case{-0.5f, 1}}) {
        SCOPED_TRACE(c.x);
        MeshLayer layer;
        K_Curve* line = test::MakeCurve(layer.fMesh, {{c.x, 0}, {c.x, 1}}, false, K_Curve::PEAKED);
        test::ShapeOver(layer.fMesh, line, false);
        layer.f3DMode = VECTOR3D_LATHE;
        layer.SetCurFrame(0);
        layer.Build3DMesh(false, nullptr);
        ExpectNormal(layer.f3DProxy->fMesh.Normal(0), c.normalX, 0, 0);
    }
}

TEST_F(Vector3D, AClosedCurvesClosingSampleMakesTexturePointsOnly)
{
    K_Shape* shape = AddSquare(1, 0, 1, true, 0.1f);
    K_Mesh3D& mesh = Build(VECTOR3D_LATHE, false);
    ASSERT_EQ(mesh.CountPoints(), 4 * 16);
    // Four samples and the closing one give five rows of 16 + 1 texture points, against four rings
    // of 16 points.
    EXPECT_EQ(mesh.CountTexturePoints(), 5 * 17);
    ASSERT_EQ(mesh.CountFaces(), 4 * 16);
    // The first quad of the fourth band. Its points return to ring 0, while its texture corners
    // come from rows 3 and 4, which start at 3 * 17 = 51 and 4 * 17 = 68.
    const K_Face3D& last = *mesh.Face(3 * 16);
    EXPECT_EQ(Points(last), (std::vector<int32_t>{48, 49, 1, 0})) << "the last band joins the first ring";
    EXPECT_EQ(Textures(last), (std::vector<int32_t>{51, 52, 69, 68})) << "and the closing texture row";
    ExpectUv(mesh.TexturePoint(68), 0, 1);
    // The default material and a single one for the shape: a lathed fill has no separate cap
    // material.
    EXPECT_EQ(mesh.CountMaterials(), 2);
    EXPECT_EQ(last.matID, 1);

    // Each curve is revolved once however many of its edges the shape holds; a curve of no length
    // is left out.
    shape->AppendEdge(0, 2, 0);
    // Both ends coincide, so revolving this curve would add points; the count below must stay at
    // 64.
    K_Curve* dot = test::MakeCurve(fLayer.fMesh, {{3, 3}, {3, 3}}, false, K_Curve::PEAKED);
    shape->AppendEdge(fLayer.fMesh.GetCurveID(dot), 0, 0);
    Build(VECTOR3D_LATHE, false);
    EXPECT_EQ(mesh.CountPoints(), 4 * 16);
}

} // namespace

namespace {

// A vector layer's points are moved by the bones of a parent bone layer before the model is built
// from them, except in lathe mode; only then does its proxy bend the model once more.
TEST(MeshLayer3DBones, TheProxyBendsItsModelByTheSourcesSkeletonOnlyWhenLathed)
{
    BoneLayer bones;
    test::MakeChain(bones.fSkeleton, 1);
    auto* vector = new MeshLayer;
    ASSERT_TRUE(bones.AddLayer(vector, false));
    test::ShapeOver(vector->fMesh, test::Square(vector->fMesh, 0, 0, 1), true);
    // A plain 3D layer under the same bones, for comparison: it has no source layer and bends by
    // its own parent.
    auto* model = new Mesh3DLayer;
    ASSERT_TRUE(bones.AddLayer(model, false));

    struct Case {
        int32_t mode, frame;
        bool bent;
    };
    // Extruded and inflated models are built from points the bones have already moved, so bending
    // them again would apply the movement twice. The last row shows that even a lathed model is
    // not bent at frame 0.
    const Case cases[] = {
        {VECTOR3D_EXTRUDE, 1, false}, {VECTOR3D_INFLATE, 1, false},
        {VECTOR3D_LATHE, 1, true},    {VECTOR3D_LATHE, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " frame " << c.frame);
        vector->f3DMode = c.mode;
        vector->Build3DMesh(true, nullptr);
        ASSERT_NE(vector->f3DProxy, nullptr);
        EXPECT_EQ(vector->f3DProxy->BendingSkeleton(nullptr, c.frame), c.bent ? &bones.fSkeleton : nullptr);
    }
    EXPECT_EQ(model->BendingSkeleton(nullptr, 1), &bones.fSkeleton) << "a 3D layer's own parent";
    EXPECT_EQ(model->BendingSkeleton(nullptr, 0), nullptr);
    // Frame and parent stay as in the first check on this layer, so the changed binding alone
    // accounts for the different answer.
    model->parentBone = -1;
    EXPECT_EQ(model->BendingSkeleton(nullptr, 1), nullptr) << "not bound to the whole skeleton";
}

} // namespace
