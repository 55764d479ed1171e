// A patch rendered by the render manager: it shows its target's fills through a layer that
// covers the target, inside its disc and outside the target's strokes.
#include "lib_kavo/layers/patch/patchlayer.h"

#include <gtest/gtest.h>

#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"
#include "tests/lib_kavo/render/render_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"

namespace {

const rgb_color kRed = {255, 0, 0, 255};
const rgb_color kGreen = {0, 250, 0, 255};

// A 40 x 30 frame: one unit is 15 pixels with the origin at pixel (20, 15).
class PatchRenderJob : public test::RenderJobTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        test::RenderJobTest::SetUp();
        fDoc.SetShape(40, 30);
        ASSERT_EQ(0, fTarget.Allocate(40, 30, 32));
    }

    // The target: a red square over the frame crossed by a vertical blue stroke.
    MeshLayer* AddTarget()
    {
        auto* layer = new MeshLayer;
        fDoc.AddLayer(layer);
        K_Mesh& mesh = layer->fMesh;
        K_Shape* square = test::ShapeOver(mesh, test::Square(mesh, -1.0f, -1.0f, 2.0f), true);
        square->fHasOutline = false;
        square->fMyStyle.fDefineFillCol = true;
        square->fMyStyle.fFillCol.SetValue(0, kRed);
        K_Shape* stroke =
            test::ShapeOver(mesh, test::MakeCurve(mesh, {{0.0f, -1.0f}, {0.0f, 1.0f}}, false, K_Curve::PEAKED), false);
        stroke->fMyStyle.fDefineLineCol = true;
        stroke->fMyStyle.fLineCol.SetValue(0, rgb_color{0, 0, 255, 255});
        stroke->fMyStyle.fDefineLineWidth = true;
        stroke->fMyStyle.fLineWidth = 0.1f;
        layer->SetCurFrame(0);
        return layer;
    }

    rgb_color At(int32_t x, int32_t y) const { return Pixel(x, y); }
};

} // namespace

// With layer effects the canvas has a wide margin; without, a narrow one.
TEST_P(PatchRenderJob, ThePatchShowsTheTargetsFillsThroughTheLayerCoveringIt)
{
    fSettings.fLayerEffects = GetParam();
    MeshLayer* target = AddTarget();
    test::RectLayer* cover = AddLayer("cover");
    cover->fRect = QV_Rect(0, 0, 39, 29);
    cover->fColor = kGreen;
    auto* patch = new PatchLayer;
    fDoc.AddLayer(patch);
    patch->SetTargetLayer(target);
    patch->fScale.SetValue(0, QV_Vector3(5.0f, 5.0f, 1.0f));
    patch->SetCurFrame(0);

    Run();
    EXPECT_TRUE(test::SameColor(At(15, 15), kRed, 1)) << At(15, 15);
    EXPECT_TRUE(test::SameColor(At(25, 18), kRed, 1)) << At(25, 18);
    EXPECT_TRUE(test::SameColor(At(20, 15), kGreen, 1)) << "under the stroke: " << At(20, 15);
    EXPECT_TRUE(test::SameColor(At(8, 15), kGreen, 1)) << "outside the disc: " << At(8, 15);
    EXPECT_EQ(target->fPatchPass, 2);
}

INSTANTIATE_TEST_SUITE_P(LayerEffects, PatchRenderJob, ::testing::Bool());
