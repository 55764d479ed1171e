// QV_ColorSwatch: its size and alpha, its look over squares, the colour messages it takes and
// passes on, and the picker a click opens, live and not.
#include "tests/framework/gui/dialogs/colorpickertestsupport.h"

using namespace pickertest;
using namespace clicktest;

namespace {

const int32_t kSwatchMessage = 41;
// The swatch lies at (10, 20) in a parent view at (10, 10): (20, 30) in the window.
const int32_t kLeft = 20;
const int32_t kTop = 30;

class ColorSwatches : public PickerTest {
protected:
    // Builds a parent with one swatch and paints the layer, so pixels can be read at once. A
    // second call overwrites fParent, so a test that calls it again must first remove and delete
    // the old parent.
    QV_ColorSwatch* AddSwatch(bool withAlpha, const rgb_color& color)
    {
        fParent = new ParentView();
        fParent->MoveTo(10, 10);
        fParent->SetSize(120, 100);
        QV_ColorSwatch* swatch = new QV_ColorSwatch(withAlpha, color, kSwatchMessage);
        swatch->MoveTo(10, 20);
        fParent->AddChild(swatch);
        fBottom->AddView(fParent);
        fBottom->RenderViews();
        return swatch;
    }
    // A swatch pixel in the swatch's own coordinates.
    rgb_color SwatchPixel(int32_t x, int32_t y) const { return Pixel(kLeft + x, kTop + y); }

    ParentView* fParent = nullptr;
};

// Works out the expected pixel through the same alpha table for both parts: the colour weighted by
// its alpha plus the grey weighted by the rest. Alpha 100 and red 200 over white give about 78 +
// 155 = 233.
rgb_color BlendedOver(const rgb_color& color, uint8_t grey)
{
    rgb_color out;
    out.r = static_cast<uint8_t>(AlphaMulTable[color.a][color.r] + AlphaMulTable[255 - color.a][grey]);
    out.g = static_cast<uint8_t>(AlphaMulTable[color.a][color.g] + AlphaMulTable[255 - color.a][grey]);
    out.b = static_cast<uint8_t>(AlphaMulTable[color.a][color.b] + AlphaMulTable[255 - color.a][grey]);
    // What is painted over an opaque ground is opaque itself.
    out.a = 255;
    return out;
}

} // namespace

TEST_F(ColorSwatches, ASwatchIs48By32AndWithoutAlphaItsColourIsAlwaysOpaque)
{
    const rgb_color translucent { 10, 20, 30, 40 };
    QV_ColorSwatch* plain = AddSwatch(false, translucent);
    EXPECT_EQ(plain->Size(), QV_Point(48, 32));
    EXPECT_EQ(plain->FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    // Without alpha the constructor replaces the given 40 by 255, and SetValue below does the same
    // with 4.
    EXPECT_TRUE(Same(plain->Value(), (rgb_color { 10, 20, 30, 255 })));
    plain->SetValue(rgb_color { 1, 2, 3, 4 });
    EXPECT_TRUE(Same(plain->Value(), (rgb_color { 1, 2, 3, 255 }))) << "SetValue keeps the rule";
    EXPECT_TRUE(fParent->fKeeper.fWhats.empty()) << "SetValue sends nothing";

    // This swatch has no parent or window. Reading and setting its colour needs neither.
    QV_ColorSwatch withAlpha(true, translucent, kSwatchMessage);
    EXPECT_TRUE(Same(withAlpha.Value(), translucent));
    withAlpha.SetValue(rgb_color { 1, 2, 3, 4 });
    EXPECT_TRUE(Same(withAlpha.Value(), (rgb_color { 1, 2, 3, 4 })));
}

TEST_F(ColorSwatches, ATranslucentColourShowsOverEightPixelSquaresAndAnOpaqueOnePlain)
{
    const rgb_color translucent { 200, 40, 0, 100 };
    QV_ColorSwatch* swatch = AddSwatch(true, translucent);
    // The ground consists of white squares and squares of grey 128, so a translucent colour has
    // two possible results.
    const rgb_color overWhite = BlendedOver(translucent, 255);
    const rgb_color overGrey = BlendedOver(translucent, 128);
    struct Case {
        int32_t x, y;
        bool white;
    };
    // Rows and columns count from the swatch's corner; bit 3 equal gives the white square.
    const Case cases[] = {
        { 12, 12, true }, { 20, 12, false }, { 20, 20, true }, { 12, 20, false }, { 28, 26, true }, { 28, 20, false },
    };
    // For (12, 12) bit 3 is set in both numbers, so the square is white. For (20, 12) it is clear
    // in 20 and set in 12, so the square is grey. At (20, 20) it is clear in both, which is white
    // again.
    for (const Case& c : cases) {
        const rgb_color expected = c.white ? overWhite : overGrey;
        EXPECT_TRUE(SameColor(SwatchPixel(c.x, c.y), expected))
            << c.x << "," << c.y << " shows " << Describe(SwatchPixel(c.x, c.y)) << " not " << Describe(expected);
    }

    // With alpha 255 nothing of the ground shows through, so the points that differed before must
    // now have the same colour.
    swatch->SetValue(rgb_color { 200, 40, 0, 255 });
    for (const Case& c : cases)
        EXPECT_TRUE(SameColor(SwatchPixel(c.x, c.y), (rgb_color { 200, 40, 0, 255 }))) << c.x << "," << c.y;
    // The shadow frames the whole box, the outline (only while enabled) the fill's rows.
    EXPECT_TRUE(SameColor(SwatchPixel(24, 0), InterfaceColor(IC_WIDGET_SHADOW)));
    // Row 0 belongs to the shadow and row 1 to the outline, so the two are told apart by one
    // pixel.
    EXPECT_TRUE(SameColor(SwatchPixel(24, 1), InterfaceColor(IC_WIDGET_OUTLINE)));
    EXPECT_TRUE(SameColor(SwatchPixel(0, 12), InterfaceColor(IC_WIDGET_OUTLINE)));
    swatch->Enable(false);
    EXPECT_TRUE(SameColor(SwatchPixel(24, 0), InterfaceColor(IC_WIDGET_SHADOW)));
    // Disabling must repaint the swatch without a further call: the outline is gone, while the
    // shadow above stays.
    EXPECT_FALSE(SameColor(SwatchPixel(24, 1), InterfaceColor(IC_WIDGET_OUTLINE)));
    EXPECT_FALSE(SameColor(SwatchPixel(0, 12), InterfaceColor(IC_WIDGET_OUTLINE)));
}

TEST_F(ColorSwatches, TheColourMessageIsTakenAndPassedOnAndOtherMessagesTravelByTheirCode)
{
    const rgb_color picked { 9, 8, 7, 6 };
    struct Case {
        const char* what;
        int32_t code;
        bool withColor;
        bool taken;
        std::vector<int32_t> parentHears;
    };
    // A message with the swatch's code but no "color" entry is swallowed: the colour stays and the
    // parent hears nothing. A foreign code is passed on even though it carries a colour, and that
    // colour is ignored.
    const Case cases[] = {
        { "its code with a colour", kSwatchMessage, true, true, { kSwatchMessage } },
        { "its code without a colour", kSwatchMessage, false, false, {} },
        { "another code", 1234, true, false, { 1234 } },
    };
    for (const Case& c : cases) {
        // The parent of the previous case is taken out of the layer before it is deleted, so the
        // layer keeps no pointer to it. In the first case there is none yet.
        if (fParent) {
            fBottom->RemoveView(fParent);
            delete fParent;
        }
        QV_ColorSwatch* swatch = AddSwatch(false, rgb_color { 100, 100, 100, 255 });
        QV_Message message(c.code);
        if (c.withColor)
            message.Set("color", picked);
        swatch->DispatchMessage(&message);
        EXPECT_EQ(fParent->fKeeper.fWhats, c.parentHears) << c.what;
        // The swatch has no alpha, so the picked alpha of 6 is shown as 255.
        const rgb_color shown = c.taken ? rgb_color { 9, 8, 7, 255 } : rgb_color { 100, 100, 100, 255 };
        EXPECT_TRUE(Same(swatch->Value(), shown)) << c.what;
        // (24, 16) is the middle of the 48 by 32 box, away from its frames.
        EXPECT_TRUE(SameColor(SwatchPixel(24, 16), shown)) << c.what << ": the swatch redrew";
    }
}

TEST_F(ColorSwatches, AReleaseInsideAnEnabledSwatchOpensThePickerWithTheSwatchsColourAndFlags)
{
    const rgb_color start { 30, 60, 90, 120 };
    QV_ColorSwatch* swatch = AddSwatch(true, start);
    swatch->fLive = true;
    bool seen = false;
    // The call must be posted before the click. The click runs the picker's own loop and returns
    // only when that loop ends, so the checks have to run from inside it.
    PostCall(fWindow, [&] {
        QV_ColorPicker* picker = OpenPicker();
        ASSERT_NE(picker, nullptr);
        // A failed ASSERT leaves only the lambda and not the test. The flag set here proves
        // afterwards that the call ran and found a picker.
        seen = true;
        EXPECT_TRUE(Same(picker->fColor, start));
        EXPECT_TRUE(picker->fWithAlpha);
        EXPECT_TRUE(picker->fLive);
        // The picker reports straight to the swatch under the swatch's own code, the path that the
        // colour message test covers.
        EXPECT_EQ(picker->fTarget, swatch);
        EXPECT_EQ(picker->fMessage, kSwatchMessage);
        EXPECT_EQ(picker->fParentWnd, fWindow);
        EXPECT_EQ(picker->Window()->Owner(), fWindow);
        EXPECT_STREQ(picker->Window()->fLocationKeyName.Buffer(), "QV_ColorPicker");
        // Nothing in this test presses a button of the picker, so this is what ends the loop and
        // lets Click return.
        PostSafetyEnd(picker->Window());
    });
    Click(kLeft + 24, kTop + 16);
    EXPECT_TRUE(seen);
    EXPECT_EQ(QV_Wnd::CountWindows(), 1) << "the picker's window closed with the loop";
    Drain();
}

TEST_F(ColorSwatches, AReleaseOutsideOrOnADisabledSwatchOpensNothing)
{
    QV_ColorSwatch* swatch = AddSwatch(false, rgb_color { 1, 2, 3, 255 });
    // A posted check runs only inside a loop: here it would find no picker.
    Press(kLeft + 10, kTop + 10);
    // The swatch is 48 wide, so 80 lies outside it while the press was inside.
    Release(kLeft + 80, kTop + 10);
    EXPECT_EQ(QV_Wnd::CountWindows(), 1);
    // The second half clicks inside, so here it is the disabled state alone that keeps the picker
    // closed.
    swatch->Enable(false);
    Click(kLeft + 10, kTop + 10);
    EXPECT_EQ(QV_Wnd::CountWindows(), 1);
    EXPECT_EQ(OpenPicker(), nullptr);
}

TEST_F(ColorSwatches, ALiveSwatchFollowsADragKeepsItThroughAPreviewResetAndCancelBringsBackTheStart)
{
    const rgb_color start { 0, 0, 255, 255 };
    QV_ColorSwatch* swatch = AddSwatch(false, start);
    swatch->fLive = true;
    // The posted calls write into these locals by reference. That works because the loop runs
    // inside Click, while this function is still active.
    rgb_color afterDrag {}, pickerAfterReset {}, swatchAfterReset {};
    size_t heardAfterDrag = 0, heardAfterReset = 0;
    PostCall(fWindow, [&] {
        QV_ColorPicker* picker = OpenPicker();
        ASSERT_NE(picker, nullptr);
        QV_Wnd* window = picker->Window();
        const QV_Rect field = picker->fFieldRect;
        // Towards full saturation at mid lightness, then a little further.
        InjectPress(window, field.left + 100, field.top + 100);
        // Injected events and posted calls are handled in the order they are queued, so each
        // reading below sees the state right after the input before it.
        InjectMove(window, field.right - 5, field.top + 125);
        InjectRelease(window, field.right - 5, field.top + 125);
        // The picker is captured by value: it is a local of the outer call, which has already
        // returned when this one runs. The results belong to the test function and can stay
        // references.
        PostCall(window, [&, picker] {
            afterDrag = swatch->Value();
            heardAfterDrag = fParent->fKeeper.fWhats.size();
            EXPECT_TRUE(Same(afterDrag, picker->fColor)) << Text(afterDrag) << " vs " << Text(picker->fColor);
        });
        const QV_Rect preview = picker->fPreviewRect;
        // The press lies near the lower edge of the preview, the part that puts the starting
        // colour back into the picker.
        InjectPress(window, preview.left + 5, preview.bottom - 2);
        InjectRelease(window, preview.left + 5, preview.bottom - 2);
        PostCall(window, [&, picker] {
            pickerAfterReset = picker->fColor;
            swatchAfterReset = swatch->Value();
            heardAfterReset = fParent->fKeeper.fWhats.size();
        });
        InjectClick(window, picker->fCancelButton);
        // Queued last, so the loop ends even if the Cancel button did not close the window.
        PostSafetyEnd(window);
    });
    Click(kLeft + 24, kTop + 16);
    EXPECT_FALSE(Same(afterDrag, start)) << "the drag reached the swatch at once";
    // The release is at the same point as the last move, so it adds no third message.
    EXPECT_EQ(heardAfterDrag, 2u) << "the press and the move each sent the colour on to the dialog";
    EXPECT_TRUE(Same(pickerAfterReset, start));
    EXPECT_TRUE(Same(swatchAfterReset, afterDrag)) << "the reset sends nothing";
    // The reset changed the picker's colour but not the swatch, so the two differ until Cancel.
    EXPECT_EQ(heardAfterReset, heardAfterDrag);
    EXPECT_TRUE(Same(swatch->Value(), start)) << "Cancel sent the starting colour";
    ASSERT_FALSE(fParent->fKeeper.fColors.empty());
    // The parent hears the colour that Cancel restores as well, so whoever listens there is
    // brought back too.
    EXPECT_TRUE(Same(fParent->fKeeper.fColors.back(), start));
    Drain();
}

// The press in the field changes the picker's colour, and the swatch is read before OK is clicked.
// It must still hold the starting colour then.
TEST_F(ColorSwatches, WithoutLiveUpdatesTheSwatchHearsOnlyTheOk)
{
    const rgb_color start { 0, 0, 255, 255 };
    QV_ColorSwatch* swatch = AddSwatch(false, start);
    rgb_color duringDrag {}, picked {};
    PostCall(fWindow, [&] {
        QV_ColorPicker* picker = OpenPicker();
        ASSERT_NE(picker, nullptr);
        QV_Wnd* window = picker->Window();
        InjectPress(window, picker->fFieldRect.left + 40, picker->fFieldRect.top + 60);
        InjectRelease(window, picker->fFieldRect.left + 40, picker->fFieldRect.top + 60);
        PostCall(window, [&, picker] {
            duringDrag = swatch->Value();
            picked = picker->fColor;
        });
        // The default button is the OK button. Its click sends the picker's colour to the swatch.
        InjectClick(window, picker->fDefaultButton);
        PostSafetyEnd(window);
    });
    Click(kLeft + 24, kTop + 16);
    EXPECT_TRUE(Same(duringDrag, start));
    EXPECT_FALSE(Same(picked, start));
    EXPECT_TRUE(Same(swatch->Value(), picked));
    // Exactly one message: the press and release in the field reported nothing to the parent.
    EXPECT_EQ(fParent->fKeeper.fWhats, std::vector<int32_t> { kSwatchMessage });
    Drain();
}
