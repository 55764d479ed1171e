// A masking group at the top of a document, rendered by the render manager: the group takes a
// layer image, renders one child per item through its mask and is finished like any layer.
#include "lib_kavo/layers/group/grouplayer.h"

#include <gtest/gtest.h>

#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"
#include "tests/lib_kavo/render/render_fixtures.h"

namespace {

class GroupRenderJob : public test::RenderJobTest {};

TEST_F(GroupRenderJob, AHidingGroupShowsItsMaskedChildOnlyWhereTheAdderHasAlpha)
{
    fSettings.fLayerEffects = true;
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    group->fGroupMask = GROUP_MASK_HIDE_ALL;
    auto* adder = new test::RectLayer(&fLog, "adder");
    adder->SetMaskingMode(MM_ADD_MASK_INVIS);
    adder->fRect = QV_Rect(1, 1, 2, 2);
    group->AddLayer(adder);
    auto* masked = new test::RectLayer(&fLog, "masked");
    masked->SetMaskingMode(MM_MASKED);
    masked->fRect = QV_Rect(0, 0, 7, 5);
    masked->fColor = rgb_color{0, 0, 250, 255};
    group->AddLayer(masked);

    Run();
    EXPECT_TRUE(test::SameColor(Pixel(1, 1), masked->fColor, 1)) << Pixel(1, 1);
    EXPECT_TRUE(test::SameColor(Pixel(2, 2), masked->fColor, 1)) << Pixel(2, 2);
    EXPECT_TRUE(test::SameColor(Pixel(5, 4), fDoc.fBackColor)) << "hidden outside the adder: " << Pixel(5, 4);
    EXPECT_TRUE(test::SameColor(Pixel(3, 3), fDoc.fBackColor)) << Pixel(3, 3);
    EXPECT_LE(group->fMaskImage.Width(), 0) << "no mask is kept after the frame";
}

} // namespace
