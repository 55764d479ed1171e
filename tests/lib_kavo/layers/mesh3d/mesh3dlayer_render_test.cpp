// Drawing 3D layers: the fill kinds, light, shading and hatching counts, and whole models drawn
// into small images through the depth-buffered raster (culling, mirroring, materials, broken
// faces, edges, supersampling, picking and the editor's modes).
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"

#include "framework/core/application/printscripterror.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/raster/qv_raster.h"
#include "framework/graphics/raster/qv_raster3d.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "tests/lib_kavo/mesh3d/mesh3d_fixtures.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks first the static rules for fills, light, shades, hatching, fast drawing and mask modes
// with plain numbers, then draws small models into a 40 x 40 image and looks at single pixels. The
// render fixture keeps one layer, one target and one set of settings; the settings hold the depth
// raster, which the first drawing makes and later ones share. Clear therefore has to come between
// two drawings of a test, and some cases drop the raster as well. Render goes the way of a final
// frame, while Draw takes an editor mode. A derived fixture hangs the layer under a bent bone.
TEST(Mesh3DLayerShading, FillKindsFollowTexturesNormalsAndTheShadingMode)
{
    struct Case {
        bool textured, normals;
        int32_t mode, kind;
    };
    const Case cases[] = {
        {false, false, 1, RASTER_FLAT}, {true, false, 1, RASTER_TEXTURE_SMOOTH_KEYED},
        {false, true, 1, RASTER_TOON},  {true, true, 1, RASTER_TEXTURE_TOON},
        {false, true, 3, RASTER_SHADED}, {true, true, 3, RASTER_TEXTURE_SHADED},
        {false, true, 0, RASTER_FLAT},  {true, true, 2, RASTER_TEXTURE_SMOOTH_KEYED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.textured << c.normals << c.mode);
        EXPECT_EQ(Mesh3DLayer::FaceFillKind(c.textured, c.normals, c.mode), c.kind);
    }
    // The table above compares names only and would still pass if the constants were renumbered
    // together. These lines pin the numbers.
    EXPECT_EQ(RASTER_FLAT, 0);
    EXPECT_EQ(RASTER_TEXTURE_SMOOTH_KEYED, 15);
    EXPECT_EQ(RASTER_TOON, 4);
    EXPECT_EQ(RASTER_TEXTURE_TOON, 8);
    EXPECT_EQ(RASTER_SHADED, 1);
    EXPECT_EQ(RASTER_TEXTURE_SHADED, 7);
}

TEST(Mesh3DLayerShading, TheLightTurnsByTiltThenPan)
{
    // The unturned light is (-1, 1, 2), of length sqrt(1 + 1 + 4), so each component is divided by
    // sqrt(6).
    const float n = std::sqrt(6.0f);
    QV_Vector3 still = Mesh3DLayer::LightDirection(0, 0);
    EXPECT_NEAR(still.x, -1 / n, 1e-5);
    EXPECT_NEAR(still.y, 1 / n, 1e-5);
    EXPECT_NEAR(still.z, 2 / n, 1e-5);
    // A quarter tilt about x takes (-1, 1, 2) to (-1, -2, 1); a quarter pan about y then to (1, -2, 1).
    QV_Vector3 tilted = Mesh3DLayer::LightDirection(0, 1.5707964f);
    EXPECT_NEAR(tilted.x, -1 / n, 1e-5);
    EXPECT_NEAR(tilted.y, -2 / n, 1e-5);
    EXPECT_NEAR(tilted.z, 1 / n, 1e-5);
    // The order shows in the result: pan first would take (-1, 1, 2) to (2, 1, 1), and the tilt
    // then to (2, -1, 1).
    QV_Vector3 both = Mesh3DLayer::LightDirection(1.5707964f, 1.5707964f);
    EXPECT_NEAR(both.x, 1 / n, 1e-5);
    EXPECT_NEAR(both.y, -2 / n, 1e-5);
    EXPECT_NEAR(both.z, 1 / n, 1e-5);
}

TEST(Mesh3DLayerShading, ShadesAndHatchStrokes)
{
    const QV_Vector3 light(0, 0, 1);
    // The shade is the dot product, not below 0, plus 0.1, and at most 1. So -1 and 0 both give
    // 0.1, 0.8 gives 0.9, and 1 + 0.1 is cut to 1.
    EXPECT_FLOAT_EQ(Mesh3DLayer::CornerShade({0, 0, -1}, light), 0.1f);
    EXPECT_FLOAT_EQ(Mesh3DLayer::CornerShade({0, 1, 0}, light), 0.1f);
    EXPECT_FLOAT_EQ(Mesh3DLayer::CornerShade({0, 0.6f, 0.8f}, light), 0.9f);
    EXPECT_FLOAT_EQ(Mesh3DLayer::CornerShade({0, 0, 1}, light), 1.0f) << "at most 1";

    struct Case {
        float shade;
        int32_t density, strokes;
    };
    // The counts follow (1 - shade) * density / 50, rounded: 0.9 gives 1, 1.8 gives 2, 0.4 gives
    // 0. A negative density draws nothing, and a huge one stops at 1000 strokes.
    const Case cases[] = {{0.1f, 50, 1}, {0.1f, 100, 2}, {1.0f, 50, 0}, {0.6f, 50, 0},
                          {0.5f, 50, 1}, {0.1f, 0, 0},   {0.1f, -50, 0}, {0.1f, 2000000000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shade << " " << c.density);
        EXPECT_EQ(Mesh3DLayer::HatchStrokes(c.shade, c.density), c.strokes);
    }
}

TEST(Mesh3DLayerShading, FastDrawingKeepsAShareOfLargeMeshes)
{
    struct Case {
        int32_t faces, budget, share;
    };
    // The share is in tenths, 10 * budget / faces rounded down and held between 1 and 10: 105000 /
    // 10500 * 10000 is not needed, as 100000 / 10500 = 9.5 gives 9. A million faces would give 0
    // but keep 1, and an empty mesh gets the full 10.
    const Case cases[] = {{10000, 10000, 10}, {20000, 10000, 5}, {10500, 10000, 9},
                          {1000000, 10000, 1}, {0, 10000, 10}, {14000, 10000, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faces);
        EXPECT_EQ(Mesh3DLayer::FastDrawShare(c.faces, c.budget), c.share);
    }
}

TEST(Mesh3DLayerShading, EditorMaskModesFollowTheLayersMasking)
{
    // The flags are global and outlast the test, so they are put back at its end. The checks
    // between are EXPECTs, which don't return early and skip that.
    const int32_t saved = KavoGlobals::QualityFlags;
    KavoGlobals::QualityFlags = 0xFFFF;
    struct Case {
        int32_t masking, mode;
    };
    // The modes are made of bits: 4 draws inside the mask, 8 adds to it and 16 subtracts from it.
    // A visible adding layer has 8 + 4 = 12, an invisible one only 8.
    const Case cases[] = {{MM_MASKED, 4},         {MM_NOTMASKED, 1},     {MM_ADD_MASK, 12},
                          {MM_SUB_MASK, 20},      {MM_ADD_MASK_INVIS, 8}, {MM_SUB_MASK_INVIS, 16},
                          {MM_CLEAR_ADD_MASK, 12}, {MM_CLEAR_ADD_MASK_INVIS, 8}};
    Mesh3DLayer layer;
    // Bit 64 is the layer's own masking switch; it is cleared again for the last check.
    layer.qualityFlags |= 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.masking);
        layer.masking = c.masking;
        EXPECT_EQ(layer.EditorMaskMode(true), c.mode);
        // Without masking only the two low bits may remain. For 4, 12 or 20 they are 0 and the
        // mode falls back to 1, plain drawing.
        const int32_t low = c.mode & 3;
        EXPECT_EQ(layer.EditorMaskMode(false), low ? low : 1);
    }
    layer.masking = MM_ADD_MASK;
    GroupLayer group;
    group.SetGroupMask(GROUP_MASK_NONE);
    layer.SetParent(&group);
    EXPECT_EQ(layer.EditorMaskMode(true), 4) << "a group without masking";
    // The group was made after the layer and is destroyed first, so the layer must let go of it
    // before both leave scope.
    layer.SetParent(nullptr);
    layer.qualityFlags &= ~64;
    EXPECT_EQ(layer.EditorMaskMode(true), 1) << "masking off in the layer's quality";
    KavoGlobals::QualityFlags = saved;
}

// A 40 x 40 target; one layer unit is 20 pixels, the origin in the middle.
class Mesh3DRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        ASSERT_EQ(0, fImage.Allocate(40, 40, 32));
        Clear();
        fSavedQuality = KavoGlobals::QualityFlags;
        // All sixteen low quality bits are set, so that what a test sees depends on the layer's
        // own flags. TearDown puts the global value back for the tests that follow.
        KavoGlobals::QualityFlags = 0xFFFF;
        fSettings.Reset();
        // Edges off unless a test asks for them, so fills are seen alone.
        Mesh3DOptions& o = fLayer.f3DOptions;
        o.fSilhouetteEdges = o.fMaterialEdges = o.fCreaseEdges = false;
        o.fShadingMode = SHADING_NONE;
        // A new mesh already has material 0; faces added without a material take its colour.
        fLayer.fMesh.Material(0)->color = rgb_color{255, 0, 0, 255};
    }
    void TearDown() override { KavoGlobals::QualityFlags = fSavedQuality; }

    void Clear()
    {
        QV_PixelBuffer buffer;
        fImage.GetPixelBuffer(buffer);
        FillImage(buffer, rgb_color{0, 0, 0, 0});
        // The context is aimed at the image afresh and its drawing begun again for each pass; the
        // raster's depths are cleared only once a 3D layer has made one.
        fGraphics.SetTarget(&buffer);
        fGraphics.fViewMode = VIEW_FRAME;
        fGraphics.BeginDraw();
        // A new frame of the job: the render manager clears the depths.
        if (fSettings.fRaster3D)
            fSettings.fRaster3D->ClearDepth();
    }

    // A square of side 2 r at depth z, its corners counter-clockwise as seen from the viewer
    // unless reversed.
    void AddSquare(float r, float z, bool reversed, int32_t material = -1)
    {
        K_Mesh3D& mesh = fLayer.fMesh;
        // Taken before the points are added, so a second square's face names its own four corners.
        const int32_t base = mesh.CountPoints();
        // A half side of 0.5 units is 10 pixels, so such a square covers about 10..30 on both axes
        // round the centre at 20.
        test::AddPoints(mesh, {{-r, -r, z}, {r, -r, z}, {r, r, z}, {-r, r, z}});
        if (reversed)
            mesh.AppendFace(test::FaceOf({base + 3, base + 2, base + 1, base}, material));
        else
            mesh.AppendFace(test::FaceOf({base, base + 1, base + 2, base + 3}, material));
    }

    void Render()
    {
        QV_PixelBuffer buffer;
        fImage.GetPixelBuffer(buffer);
        // Frame 0 with no document, and the same buffer for both buffer arguments.
        fLayer.RenderItem(nullptr, &fGraphics, buffer, buffer, 0, &fSettings);
    }

    rgb_color Pixel(int32_t x, int32_t y) const
    {
        QV_PixelBuffer buffer;
        fImage.GetPixelBuffer(buffer);
        const uint8_t* p = buffer.PixelAt(x, y);
        return rgb_color{p[2], p[1], p[0], p[3]};
    }

    int32_t CountPixels(const rgb_color& c) const
    {
        int32_t count = 0;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                rgb_color p = Pixel(x, y);
                // The colour must match exactly, but any alpha above 0 will do, so partly covered
                // pixels count if their colour is unmixed.
                count += p.r == c.r && p.g == c.g && p.b == c.b && p.a > 0;
            }
        return count;
    }

    RenderSettings fSettings;
    QV_BaseImage fImage;
    XGraphics fGraphics;
    Mesh3DLayer fLayer;
    int32_t fSavedQuality = 0;
};

TEST_F(Mesh3DRenderTest, AFaceTowardTheViewerIsFilledWithItsMaterialColour)
{
    AddSquare(0.5f, 0, false);
    Render();
    EXPECT_EQ(Pixel(20, 20).r, 255);
    EXPECT_EQ(Pixel(20, 20).g, 0);
    // (2, 2) and (37, 20) lie outside the square's 10..30.
    EXPECT_EQ(Pixel(2, 2).a, 0) << "outside the square";
    EXPECT_EQ(Pixel(37, 20).a, 0);
    ASSERT_NE(fSettings.fRaster3D, nullptr) << "the first 3D layer of the job makes the raster";
}

TEST_F(Mesh3DRenderTest, BackFacesFollowRemovalAndMirroringTurnsTheWinding)
{
    struct Case {
        const char* what;
        bool reversed, removal, flipH, flipV, drawn;
    };
    // One flip reverses the corner order on screen and two cancel out. Whether a face is drawn
    // must depend only on the side it turns to the viewer, so a reversed square stays hidden under
    // one flip as well as under two.
    const Case cases[] = {
        {"toward", false, true, false, false, true},
        {"away, removed", true, true, false, false, false},
        {"away, kept", true, false, false, false, true},
        // Mirroring turns the screen winding round, yet the face toward the viewer stays drawn.
        {"mirrored once, toward", false, true, true, false, true},
        {"mirrored once, away", true, true, false, true, false},
        {"mirrored twice", true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fLayer.fMesh.Empty();
        // The colour is set again because the mesh has just been emptied.
        fLayer.fMesh.Material(0)->color = rgb_color{255, 0, 0, 255};
        AddSquare(0.5f, 0, c.reversed);
        fLayer.f3DOptions.fBackfaceRemoval = c.removal;
        fLayer.fFlipH.SetValue(0, c.flipH);
        fLayer.fFlipV.SetValue(0, c.flipV);
        Clear();
        // Dropping the raster makes the next drawing start with a new one, so no depths from the
        // case before can hide this square.
        fSettings.fRaster3D.reset();
        Render();
        EXPECT_EQ(Pixel(20, 20).r == 255, c.drawn);
        // A winding left turned after a mirrored drawing would make the next one remove the wrong
        // faces.
        EXPECT_FALSE(fLayer.fMesh.fClockwise) << "the winding is restored";
    }
}

TEST_F(Mesh3DRenderTest, MaterialsChooseColourTextureAndWhetherAFaceShows)
{
    // Material 0 carries a green texture that only faces naming it may show.
    K_Material3D* first = fLayer.fMesh.Material(0);
    ASSERT_EQ(0, first->textureImage.Allocate(2, 2, 32));
    QV_PixelBuffer texture;
    first->textureImage.GetPixelBuffer(texture);
    FillImage(texture, rgb_color{0, 255, 0, 255});
    // The four texture points follow the square's corner order, so each corner finds its own by
    // the same index.
    fLayer.fMesh.AddTexturePoint({0, 0});
    fLayer.fMesh.AddTexturePoint({1, 0});
    fLayer.fMesh.AddTexturePoint({1, 1});
    fLayer.fMesh.AddTexturePoint({0, 1});

    AddSquare(0.5f, 0, false, -1);
    Render();
    EXPECT_EQ(Pixel(20, 20).r, 255) << "no material: material 0's colour";
    EXPECT_EQ(Pixel(20, 20).g, 0) << "never its texture";

    fLayer.fMesh.Face(0)->matID = 99;
    Clear();
    Render();
    EXPECT_EQ(Pixel(20, 20).r, 255) << "an unknown material counts as none";
    EXPECT_EQ(Pixel(20, 20).g, 0);

    // The face now names material 0 itself. With -1 it took the same material's colour but not its
    // texture, so this step changes only the number.
    fLayer.fMesh.Face(0)->matID = 0;
    Clear();
    Render();
    EXPECT_EQ(Pixel(20, 20).g, 255) << "the material's own face is textured";

    // Without the texture the colour alone decides, and at alpha 127 the face is not drawn at all
    // rather than blended.
    first->textureImage.Free();
    first->color.a = 127;
    Clear();
    Render();
    EXPECT_EQ(Pixel(20, 20).a, 0) << "a see-through colour without an opacity map hides the face";
}

TEST_F(Mesh3DRenderTest, FacesNamingMissingPointsOrMaterialsAreSkippedSafely)
{
    AddSquare(0.5f, 0, false);
    fLayer.fMesh.AppendFace(test::FaceOf({0, 1, 40}));
    fLayer.fMesh.AppendFace(test::FaceOf({-5, 1, 2}));
    K_Face3D* wild = test::FaceOf({0, 1, 2});
    // The count goes far beyond the corners a face has, and the normal and texture numbers beyond
    // their lists; reading any of them unchecked would leave the arrays.
    wild->numP = 1000;
    wild->n1 = 77;
    wild->t1 = 88;
    fLayer.fMesh.AppendFace(wild);
    fLayer.fMesh.AppendFace(test::FaceOf({0, 1, 2}, 99));
    // Edges and hatching are switched on so that these passes meet the broken faces too, not only
    // the fill.
    fLayer.f3DOptions.fSilhouetteEdges = fLayer.f3DOptions.fCreaseEdges = true;
    fLayer.f3DOptions.fShadingMode = SHADING_HATCHED;
    // Building the edge list walks the same broken faces, so it is put to the test here as well.
    fLayer.fMesh.RebuildEdgeList();
    Render();
    EXPECT_EQ(Pixel(20, 20).a, 255) << "the sound face still draws";
}

TEST_F(Mesh3DRenderTest, EdgesBetweenTwoFacesTurnedAwayNeedBackFacesKept)
{
    // Two triangles of different materials, both turned away, share the diagonal.
    K_Mesh3D& mesh = fLayer.fMesh;
    K_Material3D* second = mesh.CreateNewMaterial("blue");
    second->color = rgb_color{0, 0, 255, 255};
    second->edgeColor = rgb_color{0, 255, 0, 255};
    second->edgeWidth = 0.1f;
    test::AddPoints(mesh, {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}});
    // The corner order 2 1 0 is clockwise for the viewer and so turned away, as is 0 3 2. Both
    // name points 0 and 2, their common diagonal.
    mesh.AppendFace(test::FaceOf({2, 1, 0}, 0));
    mesh.AppendFace(test::FaceOf({0, 3, 2}, 1));
    // Edges are drawn from this list, so it has to be rebuilt once the faces are in place.
    mesh.RebuildEdgeList();
    // Boundary edges are silhouettes: left off, so the shared diagonal is seen alone.
    fLayer.f3DOptions.fMaterialEdges = true;
    const rgb_color green{0, 255, 0, 255};

    fLayer.f3DOptions.fBackfaceRemoval = true;
    Render();
    // With both neighbours removed the edge between them must go as well, or lines would float
    // where no face is seen.
    EXPECT_EQ(CountPixels(green), 0);
    EXPECT_EQ(Pixel(20, 20).a, 0);

    fLayer.f3DOptions.fBackfaceRemoval = false;
    Clear();
    fSettings.fRaster3D.reset();
    Render();
    EXPECT_GT(CountPixels(green), 0) << "a material border in the second face's colour";
}

TEST_F(Mesh3DRenderTest, SupersamplingDrawsThroughTheSpareImageAndBlendsTheEdges)
{
    QV_BaseImage spare;
    // The spare image is empty at first; the renderer gives it the size it needs, which the width
    // checks below read back.
    fSettings.fSpareImage = &spare;
    fSettings.fAntialias = true;
    fSettings.fExtraSmoothImages = false;
    // 0.525 units are 10.5 pixels, which puts the right edge at 30.5, in the middle of column 30.
    AddSquare(0.525f, 0, false);
    Render();
    EXPECT_EQ(spare.Width(), 80) << "twice the target";
    EXPECT_EQ(Pixel(20, 20).r, 255);
    EXPECT_EQ(Pixel(20, 20).a, 255);
    // The square's edge lies half way across a pixel column: that column is partly covered.
    const rgb_color edge = Pixel(30, 20);
    EXPECT_GT(edge.a, 0);
    EXPECT_LT(edge.a, 255);
    // Blended onto transparent black the red comes out as red x alpha; an edge averaged with
    // the block's transparent pixels first would come out at red x alpha squared.
    EXPECT_NEAR(edge.r, edge.a, 2);

    // The same spare image is used again and has to grow from 80 to 40 * 4 = 160 pixels.
    fSettings.fExtraSmoothImages = true;
    Clear();
    Render();
    EXPECT_EQ(spare.Width(), 160) << "four times with extra smoothing";
}

TEST_F(Mesh3DRenderTest, ResetZClearsWhatEarlierLayersLeftInTheDepthBuffer)
{
    // A near square drawn first hides a farther one unless the farther layer resets the depths.
    Mesh3DLayer nearLayer;
    // The larger z is nearer to the viewer: this square at 0.5 covers the same pixels as the
    // fixture's one at -0.5.
    test::AddPoints(nearLayer.fMesh, {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}});
    nearLayer.fMesh.AppendFace(test::FaceOf({0, 1, 2, 3}));
    nearLayer.fMesh.Material(0)->color = rgb_color{0, 0, 255, 255};
    // The fixture turns edges off only for its own layer, so the second layer needs it done here.
    nearLayer.f3DOptions.fSilhouetteEdges = nearLayer.f3DOptions.fMaterialEdges = nearLayer.f3DOptions.fCreaseEdges = false;
    AddSquare(0.5f, -0.5f, false);
    QV_PixelBuffer buffer;
    fImage.GetPixelBuffer(buffer);
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        Clear();
        // Each round begins without old depths, so only the near layer's can stand in the way of
        // the far one.
        fSettings.fRaster3D.reset();
        fLayer.f3DOptions.fResetZ = reset;
        nearLayer.RenderItem(nullptr, &fGraphics, buffer, buffer, 0, &fSettings);
        Render();
        // Red 0 means the near blue square still hides the far one; 255 means the far one was
        // drawn over it.
        EXPECT_EQ(Pixel(20, 20).r, reset ? 255 : 0);
    }
}

TEST_F(Mesh3DRenderTest, EditorModesDrawMarkersModelsOrNothingAndPickTheLastFace)
{
    AddSquare(0.5f, 0, false);
    // This square covers 15..25 and lies in front of the first, which covers 10..30. It is face 1.
    AddSquare(0.25f, 0.5f, false);
    fLayer.fMesh.Material(0)->color = rgb_color{255, 0, 0, 255};
    QV_PixelBuffer scratch;
    // None of these three modes may draw the model's fill.
    for (int32_t mode : {5, 8, 9}) {
        SCOPED_TRACE(mode);
        Clear();
        fLayer.Draw(nullptr, &fGraphics, scratch, &mode, nullptr, nullptr, nullptr);
        EXPECT_EQ(CountPixels(rgb_color{255, 0, 0, 255}), 0);
    }
    int32_t model = 1;
    Clear();
    fLayer.Draw(nullptr, &fGraphics, scratch, &model, nullptr, nullptr, nullptr);
    EXPECT_EQ(Pixel(20, 20).r, 255);

    // Bit 4 in the layer's quality lets fills be drawn; it is set again below for the picking
    // checks.
    fLayer.qualityFlags &= ~4;
    Clear();
    fLayer.Draw(nullptr, &fGraphics, scratch, &model, nullptr, nullptr, nullptr);
    EXPECT_EQ(Pixel(20, 20).a, 0) << "fills off in the layer's quality";
    fLayer.qualityFlags |= 4;

    int32_t pick = 10;
    Clear();
    // Both squares lie under the centre point, so the result shows which of them wins.
    fGraphics.SetPickWindow(1, 20, 20);
    fLayer.Draw(nullptr, &fGraphics, scratch, &pick, nullptr, nullptr, nullptr);
    EXPECT_EQ(fLayer.fPickedFace, 1) << "the nearer, later face over the point";
    Clear();
    // Twelve pixels from the left is inside the large square but outside the small one, so only
    // face 0 can be hit.
    fGraphics.SetPickWindow(1, 12, 20);
    fLayer.Draw(nullptr, &fGraphics, scratch, &pick, nullptr, nullptr, nullptr);
    EXPECT_EQ(fLayer.fPickedFace, 0);
    Clear();
    // A miss must also wipe the face found by the pick before, hence -1 rather than 0.
    fGraphics.SetPickWindow(1, 2, 2);
    fLayer.Draw(nullptr, &fGraphics, scratch, &pick, nullptr, nullptr, nullptr);
    EXPECT_EQ(fLayer.fPickedFace, -1);

    int32_t markers = 2;
    // Bit 2 in the layer's quality is set so that the markers show.
    fLayer.qualityFlags |= 2;
    Clear();
    fGraphics.SetColor(rgb_color{0, 0, 0, 255});
    const rgb_color savedElem = KavoGlobals::ElemCol;
    // Cyan appears nowhere else in the picture, so counting it finds the markers alone. The colour
    // is global and is put back below.
    KavoGlobals::ElemCol = rgb_color{0, 255, 255, 255};
    fLayer.Draw(nullptr, &fGraphics, scratch, &markers, nullptr, nullptr, nullptr);
    EXPECT_GT(CountPixels(KavoGlobals::ElemCol), 0);
    // (14, 14) is inside the large square and away from its corners, so a fill would show here.
    EXPECT_EQ(Pixel(14, 14).a, 0) << "markers only";
    KavoGlobals::ElemCol = savedElem;
}

TEST_F(Mesh3DRenderTest, HatchStrokesFollowTheShadeAndSkipFastDrawingAndPicking)
{
    // Normals facing away from the light: every corner has shade 0.1 and one stroke at density 50.
    AddSquare(0.5f, 0, false);
    // One normal for each corner in the same order. They point away although the face itself looks
    // at the viewer, so the square is drawn but is as dark as it can be.
    for (int i = 0; i < 4; ++i)
        fLayer.fMesh.AddNormal({0, 0, -1});
    fLayer.f3DOptions.fShadingMode = SHADING_HATCHED;
    fLayer.f3DOptions.fShadingColor = rgb_color{0, 255, 0, 255};
    const rgb_color green{0, 255, 0, 255};
    QV_PixelBuffer scratch;

    Render();
    EXPECT_GT(CountPixels(green), 0) << "strokes in their own pass after the faces";

    // The editor draws strokes along with the faces, the final frame in a later pass, so both ways
    // are checked.
    int32_t editor = 1;
    Clear();
    fLayer.Draw(nullptr, &fGraphics, scratch, &editor, nullptr, nullptr, nullptr);
    EXPECT_GT(CountPixels(green), 0) << "strokes right after each face";

    fGraphics.fDrawing.fFastDrawing = true;
    Clear();
    fLayer.Draw(nullptr, &fGraphics, scratch, &editor, nullptr, nullptr, nullptr);
    // Switched off before the checks, so the picking pass below has no strokes because it picks
    // and not because drawing is fast.
    fGraphics.fDrawing.fFastDrawing = false;
    EXPECT_EQ(CountPixels(green), 0) << "fast drawing";
    EXPECT_EQ(Pixel(20, 20).r, 255);

    int32_t pick = 10;
    Clear();
    fLayer.Draw(nullptr, &fGraphics, scratch, &pick, nullptr, nullptr, nullptr);
    EXPECT_EQ(CountPixels(green), 0) << "picking";

    // (1 - 0.1) * 20 / 50 = 0.36 rounds to no stroke, where the density of 50 gave 0.9 and so one.
    fLayer.f3DOptions.fShadingDensity = 20;
    Clear();
    Render();
    EXPECT_EQ(CountPixels(green), 0) << "h = 0.36 draws no stroke";
}

TEST_F(Mesh3DRenderTest, EdgeOvershootStaysWithinItsReach)
{
    AddSquare(0.5f, 0, false);
    // Silhouette edges are found in this list; without it there would be no blue lines to measure.
    fLayer.fMesh.RebuildEdgeList();
    fLayer.f3DOptions.fSilhouetteEdges = true;
    fLayer.fMesh.Material(0)->color = rgb_color{255, 0, 0, 255};
    fLayer.fMesh.Material(0)->edgeColor = rgb_color{0, 0, 255, 255};
    const rgb_color blue{0, 0, 255, 255};
    // Outside the square's pixel box, by at least this many pixels, in any direction.
    auto outside = [&](int32_t margin) {
        int32_t count = 0;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const rgb_color p = Pixel(x, y);
                const bool isBlue = p.b == 255 && p.r == 0 && p.a > 0;
                // The square's box is 10..30 on both axes, and a blue pixel counts only if it lies
                // more than the margin beyond one of its sides.
                count += isBlue && (x < 10 - margin || x > 30 + margin || y < 10 - margin || y > 30 + margin);
            }
        return count;
    };
    Render();
    EXPECT_GT(CountPixels(blue), 0);
    // One pixel of margin leaves room for the line along the border itself.
    EXPECT_EQ(outside(1), 0) << "exact edges";

    // A 1-unit model: E = 0.4 units, each end pushed out by 0.1 to 0.4 units (2 to 8 pixels).
    fLayer.f3DOptions.fEdgeExtension = 0.4f;
    // The overshoot is random, so a fixed seed gives the same lines in each run.
    QV_Srand(7);
    Clear();
    Render();
    EXPECT_GT(outside(1), 0) << "ends overshoot";
    // The longest overshoot is 0.4 * 20 = 8 pixels, and one more allows for the line itself.
    EXPECT_EQ(outside(9), 0) << "never past the reach";
}

TEST_F(Mesh3DRenderTest, AMarginShrinksTheViewAboutItsCentre)
{
    AddSquare(0.5f, 0, false);
    Render();
    EXPECT_EQ(Pixel(11, 20).r, 255);
    // A margin of 5 on both sides scales by 30 / 40, so the half side shrinks from 10 to 7.5
    // pixels. The square then covers 12.5..27.5: column 11 falls out and 14 stays in.
    fSettings.fMargin = 5;
    Clear();
    Render();
    EXPECT_EQ(Pixel(11, 20).a, 0) << "scaled by (40 - 10) / 40";
    EXPECT_EQ(Pixel(14, 20).r, 255);
}

} // namespace

namespace {

// A 3D layer inside a bone layer whose one bone has turned a quarter to the left since rest.
class Mesh3DBentTest : public Mesh3DRenderTest {
protected:
    void SetUp() override
    {
        // The base sets up the target, the settings and the plain red material that the checks
        // below rely on.
        Mesh3DRenderTest::SetUp();
        fDoc.SetShape(40, 40);
        fDoc.fAllow3D = false;
        fBones = new BoneLayer;
        fBones->SetImmuneToCamera(true);
        fDoc.AddLayer(fBones);
        K_Bone* bone = test::PlaceBone(fBones->fSkeleton, -1, QV_Vector2(0, 0), test::kUp, 2.0f);
        bone->fStrength = 10.0f;
        // Only the current angle is turned; the rest pose keeps pointing up, and the difference
        // between them bends the model once the matrix is updated.
        bone->fAngle = test::kUp + 1.5707964f;
        fBones->fSkeleton.UpdateBoneMatrix(-1);
        // The layer is a member of the fixture, so it only gets a parent and isn't added to the
        // bone layer, whose layers belong to the document.
        fLayer.SetParent(fBones);
        // Right of the bone's root: (0.3 .. 0.7, -0.2 .. 0.2).
        test::AddPoints(fLayer.fMesh, {{0.3f, -0.2f, 0}, {0.7f, -0.2f, 0}, {0.7f, 0.2f, 0}, {0.3f, 0.2f, 0}});
        fLayer.fMesh.AppendFace(test::FaceOf({0, 1, 2, 3}));
    }
    void TearDown() override
    {
        // The document is a member of the derived fixture and goes before the layer in the base,
        // so the layer must drop its parent while the bone layer still exists.
        fLayer.SetParent(nullptr);
        Mesh3DRenderTest::TearDown();
    }
    void RenderInDoc()
    {
        QV_PixelBuffer buffer;
        fImage.GetPixelBuffer(buffer);
        // The document is passed along because the choice to bend at frame 0 hangs on its current
        // tool.
        fLayer.RenderItem(&fDoc, &fGraphics, buffer, buffer, 0, &fSettings);
    }

    KavoDoc fDoc;
    // Owned by the document.
    BoneLayer* fBones = nullptr;
};

TEST_F(Mesh3DBentTest, AtFrameZeroOnlyTheBoneToolsBendTheModel)
{
    RenderInDoc();
    // The model's middle (0.5, 0) is pixel (30, 20). The turn takes it to (0, 0.5), which is pixel
    // (20, 10), as y points up in the layer and down in the image.
    EXPECT_EQ(Pixel(30, 20).r, 255) << "unbent";
    EXPECT_EQ(Pixel(20, 10).a, 0);

    fDoc.fCurrentTool = "QV_ManipulateBones";
    Clear();
    RenderInDoc();
    EXPECT_EQ(Pixel(30, 20).a, 0);
    EXPECT_EQ(Pixel(20, 10).r, 255) << "turned with the bone";
}

} // namespace

TEST_F(Mesh3DRenderTest, ASupersampledModelLandsInTheBufferItIsRenderedIntoNotTheContextsTarget)
{
    QV_BaseImage spare;
    fSettings.fSpareImage = &spare;
    // Smoothing with a spare image sends the model through an enlarged copy, which must then be
    // brought back into the right buffer.
    fSettings.fAntialias = true;
    AddSquare(0.5f, 0, false);
    // A layer buffer of the frame's size while the context stays on the frame.
    QV_BaseImage layerImage;
    ASSERT_EQ(0, layerImage.Allocate(40, 40, 32));
    QV_PixelBuffer layerBuffer;
    layerImage.GetPixelBuffer(layerBuffer);
    FillImage(layerBuffer, rgb_color{0, 0, 0, 0});
    // The context still aims at fImage, so the target can only be known from the buffer argument.
    fLayer.RenderItem(nullptr, &fGraphics, layerBuffer, layerBuffer, 0, &fSettings);
    EXPECT_EQ(GetImagePixel(layerBuffer, 20, 20).r, 255);
    EXPECT_EQ(GetImagePixel(layerBuffer, 20, 20).a, 255);
    // Colour here would mean that the enlarged picture was scaled down into the context's target.
    EXPECT_EQ(Pixel(20, 20).a, 0) << "nothing on the frame";
}
