// The style palette's brush area runs the Brush Settings dialog on the shown style: OK binds
// the style to the chosen brush as one undo step, Cancel leaves the settings and only drops the
// binding, which the renderer makes again; a shape whose outline is off opens nothing.
#include "app/dialogs/brushdlog.h"

#include "framework/gui/eventcodes.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/app/modalanswer.h"
#include "tests/app/palettes/stylewndtest.h"

namespace {

class BrushArea : public test::StyleRun {
protected:
    // A click in the brush area, the dialog answered inside its loop; whether it was shown.
    bool ClickBrushArea(KavoWnd& window, test::ProbeStyle& style, std::function<int32_t(BrushDlog&)> answer)
    {
        test::ModalAnswer& shown = fAnswers.Answer<BrushDlog>(window, std::move(answer));
        const QV_Point inside = In(style, style.fBrushArea, 5, 5);
        style.DispatchMouseDown(inside.x, inside.y, MOUSE_BUTTON_LEFT, 0, nullptr);
        style.DispatchMouseUp(inside.x, inside.y, MOUSE_BUTTON_LEFT, 0, nullptr);
        return shown.fShown;
    }
    static int32_t ChooseCell(BrushDlog& dialog, int32_t cell, int32_t answer)
    {
        dialog.fPicker->DispatchMouseDown(cell * BrushPicker::kCellSize + 4, 4, MOUSE_BUTTON_LEFT, 0, nullptr);
        dialog.fPicker->DispatchMouseUp(cell * BrushPicker::kCellSize + 4, 4, MOUSE_BUTTON_LEFT, 0, nullptr);
        return answer;
    }

    test::ModalAnswers fAnswers;
};

} // namespace

TEST_F(BrushArea, OkBindsTheDefaultsToTheChosenBrushAndCancelOnlyDropsTheBinding)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Install(window);
        AddBrush("Chalk.png", false);
        K_Brush* ink = AddBrush("Ink.png", true);
        Update(style);
        K_Style& defaults = StyleWnd::DefaultShape().fMyStyle;
        ASSERT_EQ(style.fStyle, &defaults);

        EXPECT_TRUE(ClickBrushArea(window, style, [](BrushDlog& dialog) { return ChooseCell(dialog, 2, MSG_OK); }));
        EXPECT_STREQ(defaults.fBrushName.Buffer(), "Ink.png");
        EXPECT_EQ(defaults.fBrush, ink);
        EXPECT_EQ(defaults.fBrushMaskImage, &ink->fMaskImage);
        EXPECT_EQ(defaults.fBrushTintImage, &ink->fTintImage);
        EXPECT_TRUE(defaults.fBrushIsColor);
        EXPECT_EQ(style.fBrush, ink);
        EXPECT_TRUE(window.document->fDirty);

        // Cancel after another brush was chosen: the settings stay, the images are bound again
        // when the style is next drawn.
        EXPECT_TRUE(
            ClickBrushArea(window, style, [](BrushDlog& dialog) { return ChooseCell(dialog, 1, MSG_CANCEL); }));
        EXPECT_STREQ(defaults.fBrushName.Buffer(), "Ink.png");
        EXPECT_EQ(defaults.fBrushMaskImage, nullptr);
        EXPECT_EQ(style.fBrush, ink);
        defaults.ResolveBrush();
        EXPECT_EQ(defaults.fBrushMaskImage, &ink->fMaskImage);

        // OK on the no-brush cell unbinds.
        EXPECT_TRUE(ClickBrushArea(window, style, [](BrushDlog& dialog) { return ChooseCell(dialog, 0, MSG_OK); }));
        EXPECT_STREQ(defaults.fBrushName.Buffer(), "");
        EXPECT_EQ(defaults.fBrush, nullptr);
        EXPECT_FALSE(defaults.fBrushIsColor);
        EXPECT_EQ(style.fBrush, nullptr);
    });
}

TEST_F(BrushArea, AShapesBrushIsOneUndoStepAndAShapeWithoutOutlineOpensNothing)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Install(window);
        K_Brush* chalk = AddBrush("Chalk.png", false);
        MeshLayer& layer = FirstLayer(window);
        K_Shape* shape = AddShape(layer.Mesh(), 0.0f);
        shape->fSelected = true;
        Update(style);
        ASSERT_EQ(style.fShape, shape);

        const int32_t levels = window.document->fUndoLevel;
        ASSERT_EQ(&layer, &FirstLayer(window));
        style.fToOwner.clear();
        EXPECT_TRUE(ClickBrushArea(window, style, [](BrushDlog& dialog) { return ChooseCell(dialog, 1, MSG_OK); }));
        EXPECT_EQ(shape->fMyStyle.fBrush, chalk);
        EXPECT_EQ(window.document->fUndoLevel, levels + 1);
        EXPECT_EQ(style.fToOwner, std::vector<int32_t> { 1001 }) << "the canvas redrawn";
        window.document->Undo();
        K_Mesh& undone = FirstLayer(window).Mesh();
        ASSERT_EQ(undone.GetNumShapes(), 1);
        EXPECT_STREQ(undone.GetShape(0)->fMyStyle.fBrushName.Buffer(), "") << "undone";

        // The brush belongs to the outline: without one the message changes nothing.
        K_Shape* bare = undone.GetShape(0);
        bare->fSelected = true;
        bare->fHasOutline = false;
        Update(style);
        ASSERT_EQ(style.fShape, bare);
        test::ModalAnswer& unwanted = fAnswers.Answer(window, MSG_CANCEL);
        QV_Message brush(StyleWnd::MSG_BRUSH);
        style.HandleMessage(&brush);
        EXPECT_FALSE(unwanted.fShown);
        EXPECT_EQ(window.document->fUndoLevel, levels);
    });
}
