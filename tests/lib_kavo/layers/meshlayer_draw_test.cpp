// Editing-view drawing of a vector layer in a 3D mode: the model is rebuilt coarsely and drawn by
// the proxy in the modes that show it, and not at all while the layer renders.
#include "lib_kavo/layers/meshlayer.h"

#include <gtest/gtest.h>

#include "lib_kavo/document/kavoglobals.h"
#include "lib_kavo/layers/mesh3dlayer.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"
#include "tests/lib_kavo/vector_fixtures.h"

namespace {

const rgb_color kRed = {255, 0, 0, 255};

// A 40 x 30 document; one unit is 15 pixels with the origin at pixel (20, 15).
class MeshDraw : public test::LayerRenderTest {
protected:
    void SetUp() override
    {
        test::LayerRenderTest::SetUp();
        // The quality flags are global, so the old value is kept here and put back in TearDown;
        // otherwise later tests would run with 0xFFFF.
        fSavedQuality = KavoGlobals::QualityFlags;
        KavoGlobals::QualityFlags = 0xFFFF;
        fLayer = new MeshLayer;
        fDoc.AddLayer(fLayer);
        // One unit wide around the origin, the square covers about 15 pixels around (20, 15). That
        // pixel lies inside it, while (2, 2) stays outside.
        K_Shape* shape = test::ShapeOver(fLayer->fMesh, test::Square(fLayer->fMesh, -0.5f, -0.5f, 1.0f), true);
        shape->fMyStyle.fFillCol.SetValue(0, kRed);
        shape->f3DThickness.SetValue(0, 0.1f);
        fLayer->f3DMode = VECTOR3D_EXTRUDE;
        Mesh3DOptions& options = fLayer->f3DOptions;
        // With shading and edges off, the model shows its plain fill colour, which ModelDrawn
        // compares exactly.
        options.fShadingMode = SHADING_NONE;
        options.fSilhouetteEdges = options.fMaterialEdges = options.fCreaseEdges = false;
        fLayer->SetCurFrame(0);
    }
    void TearDown() override { KavoGlobals::QualityFlags = fSavedQuality; }

    void Draw(int32_t mode, KavoLayer* selected)
    {
        // Clearing to transparent first keeps red left by an earlier Draw from counting as a new
        // one.
        FillImage(Buffer(fCanvas), rgb_color{0, 0, 0, 0});
        int32_t editState = 0;
        fLayer->Draw(&fDoc, &fGraphics, Buffer(fScratch), &mode, selected, &editState, nullptr);
    }

    bool ModelDrawn() const { return test::SameColor(PixelOf(fCanvas, 20, 15), kRed); }

    MeshLayer* fLayer = nullptr;
    int32_t fSavedQuality = 0;
};

TEST_F(MeshDraw, TheProxyDrawsTheCoarseModelInTheModesThatShowIt)
{
    Draw(1, nullptr);
    ASSERT_NE(fLayer->f3DProxy, nullptr);
    // The extruded square needs just its corners: four in front and four behind.
    EXPECT_EQ(fLayer->f3DProxy->fMesh.CountPoints(), 8);
    EXPECT_TRUE(ModelDrawn());
    EXPECT_TRUE(test::SameColor(PixelOf(fCanvas, 2, 2), rgb_color{0, 0, 0, 0}));

    // The proxy already exists from the first draw, so these modes are judged by the pixel and not
    // by a null proxy.
    for (int32_t mode : {2, 4, 5, 8}) {
        SCOPED_TRACE(mode);
        Draw(mode, fLayer);
        EXPECT_FALSE(ModelDrawn());
    }
}

// Each step expects the proxy to be still null, so a draw that builds it must not be placed ahead
// of them.
TEST_F(MeshDraw, NothingIsBuiltOrDrawnWhileTheLayerRendersOrForAnotherLayersOnionSkin)
{
    fLayer->fRendering = true;
    Draw(1, nullptr);
    EXPECT_EQ(fLayer->f3DProxy, nullptr);
    EXPECT_FALSE(ModelDrawn());
    fLayer->fRendering = false;

    test::SquareLayer other;
    Draw(9, &other);
    EXPECT_EQ(fLayer->f3DProxy, nullptr);

    fLayer->f3DMode = VECTOR3D_NONE;
    Draw(1, nullptr);
    EXPECT_EQ(fLayer->f3DProxy, nullptr);
    EXPECT_FALSE(ModelDrawn());
}

TEST_F(MeshDraw, ALayerTakenOutOfItsThreeDModeNoLongerShowsTheOldModel)
{
    Draw(1, nullptr);
    ASSERT_TRUE(ModelDrawn());
    // The first draw leaves a built proxy behind, so this shows that the layer's 3D mode decides
    // at each draw, not the mere presence of a proxy.
    fLayer->f3DMode = VECTOR3D_NONE;
    Draw(1, nullptr);
    EXPECT_FALSE(ModelDrawn());
}

} // namespace
