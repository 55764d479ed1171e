// QV_ColorPicker: its views, the fields filled on showing, the hexadecimal field, dragging in
// the hue strip and the field, the painted areas and frames, the refused OK and what OK and
// Cancel report.
#include "tests/framework/gui/dialogs/colorpickertestsupport.h"

#include "framework/core/values/hsl_conversion.h"

using namespace pickertest;
using namespace clicktest;

namespace {

using ColorPickers = PickerTest;

// Copies of the texts in the picker's five fields, so that a test can compare them after RunPicker
// has returned.
struct Fields {
    std::string red, green, blue, alpha, hex;
};

// Takes the texts as they stand at the moment of the call. A picker made without alpha has a null
// fAlpha, and its alpha then reads as "-", which no number can equal.
Fields Read(QV_ColorPicker& picker)
{
    Fields fields;
    fields.red = picker.fRed->Value();
    fields.green = picker.fGreen->Value();
    fields.blue = picker.fBlue->Value();
    fields.alpha = picker.fAlpha ? picker.fAlpha->Value() : "-";
    fields.hex = picker.fHex->Value();
    return fields;
}

// An unweighted sum from 0 (black) to 765 (white) that leaves alpha out. The margins of 80 and the
// limit of 600 used below are on this scale.
int32_t Brightness(const rgb_color& c)
{
    return c.r + c.g + c.b;
}

} // namespace

// Looks at a picker that has been constructed but not run, once without and once with alpha. The
// rectangles, fields and buttons must therefore exist before the dialog is shown.
TEST_F(ColorPickers, ThePickerHasItsAreasFieldsAndButtonsAtTheirSizes)
{
    for (bool withAlpha : { false, true }) {
        // This picker is not handed to RunPicker, so the test deletes it itself at the end of each
        // round.
        QV_ColorPicker* picker = new QV_ColorPicker(rgb_color { 10, 20, 30, 40 }, withAlpha, &fTarget, 5, fWindow);
        EXPECT_STREQ(picker->fTitle.Buffer(), "Color Picker");
        EXPECT_STREQ(picker->fName.Buffer(), "QV_ColorPicker");
        EXPECT_EQ(picker->fParentWnd, fWindow);
        EXPECT_FALSE(picker->fLive);
        // Without an alpha field the alpha of 40 passed in is replaced by 255, so the colour is
        // opaque.
        EXPECT_EQ(picker->fColor.a, withAlpha ? 40 : 255) << withAlpha;
        EXPECT_TRUE(Same(picker->fStartColor, picker->fColor));
        uint8_t h = 0, s = 0, l = 0;
        RgbToHsl(10, 20, 30, h, s, l);
        // fHsl is an rgb_color used as a container: r holds the hue, g the saturation, b the
        // lightness, and a the alpha of fColor. Later tests read the hue as fHsl.r for this
        // reason.
        EXPECT_TRUE(Same(picker->fHsl, (rgb_color { h, s, l, picker->fColor.a })));
        EXPECT_TRUE(Same(picker->fStartHsl, picker->fHsl));

        // Rectangles include their right and bottom edges, so 14 to 263 is 250 pixels a side. The
        // hue strip starts at 278, which leaves the 14 columns 264 to 277 free.
        EXPECT_EQ(picker->fFieldRect, QV_Rect(14, 14, 263, 263)) << "margins of 14";
        EXPECT_EQ(picker->fHueRect, QV_Rect(278, 14, 297, 263)) << "14 right of the field";
        if (withAlpha) {
            EXPECT_EQ(picker->fAlphaRect, QV_Rect(312, 14, 331, 263));
        }
        const QV_Rect& preview = picker->fPreviewRect;
        // The 15 is the 14 free columns plus one, because right is the last column inside the
        // area. Without alpha the preview moves up to the hue strip.
        EXPECT_EQ(preview.left, (withAlpha ? picker->fAlphaRect.right : picker->fHueRect.right) + 15);
        EXPECT_EQ(preview.bottom - preview.top + 1, 48);
        EXPECT_GE(preview.right - preview.left + 1, 80);

        EXPECT_EQ(picker->fAlpha != nullptr, withAlpha);
        for (QV_TextControl* field : { picker->fRed, picker->fGreen, picker->fBlue, picker->fAlpha }) {
            // The alpha field is null in the round without alpha.
            if (!field)
                continue;
            EXPECT_GE(field->Width(), 40);
            EXPECT_EQ(field->fKind, FIELD_UINT);
            EXPECT_EQ(field->fMessage, kPartChanged);
            EXPECT_TRUE(field->fConstantMessages);
            EXPECT_FLOAT_EQ(field->fWheelInc, 5.0f);
        }
        EXPECT_EQ(picker->fHex->fKind, FIELD_TEXT);
        // The hexadecimal field sends another message than the number fields, so an edit in it can
        // be told from an edit of a single part.
        EXPECT_EQ(picker->fHex->fMessage, kSecondPartChanged);
        EXPECT_TRUE(picker->fHex->fConstantMessages);
        EXPECT_EQ(picker->fHex->Width(), PlainFont()->TextWidth("DDDDDD") + 16);

        // The picker keeps its buttons under a more general type. The casts give null for a button
        // of another class, and the assertions stop the test before such a pointer is used.
        auto* ok = dynamic_cast<QV_Button*>(picker->fDefaultButton);
        auto* cancel = dynamic_cast<QV_Button*>(picker->fCancelButton);
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(ok->fIsDefault);
        EXPECT_EQ(ok->fMessage, MSG_OK);
        EXPECT_EQ(cancel->fMessage, MSG_CANCEL);
        EXPECT_GE(ok->Width(), 64);
        EXPECT_GE(cancel->Width(), 64);
        EXPECT_GT(ok->WindowRect().top, picker->fFieldRect.bottom) << "the buttons sit below the areas";
        EXPECT_GT(cancel->WindowRect().left, ok->WindowRect().left);
        EXPECT_EQ(cancel->WindowRect().right, picker->Bounds().right - 14) << "aligned right";
        delete picker;
    }
}

TEST_F(ColorPickers, ShowingFillsTheFieldsAndFocusesRedWithItsTextSelected)
{
    Fields shown;
    bool redFocused = false, allSelected = false;
    // The second argument gives the picker an alpha field and the third turns live updates on. The
    // script runs while the picker is open, so whatever is checked later is copied into locals of
    // the test.
    const int32_t result = RunPicker(rgb_color { 255, 171, 5, 77 }, true, false, [&](ScriptedPicker& picker) {
        shown = Read(picker);
        redFocused = picker.FocusView() == picker.fRed && picker.fRed->IsFocused();
        // "255" has three characters, so an anchor at 0 and a caret at 3 span the whole text.
        allSelected = picker.fRed->fAnchor == 0 && picker.fRed->fCaret == 3;
        EXPECT_STREQ(picker.Window()->fLocationKeyName.Buffer(), "QV_ColorPicker");
        InjectClick(picker.Window(), picker.fCancelButton);
        // Queued behind the click on Cancel, so that a picker the click failed to close does not
        // keep the loop running.
        PostSafetyEnd(picker.Window());
    });
    EXPECT_EQ(result, MSG_CANCEL);
    EXPECT_EQ(shown.red, "255");
    EXPECT_EQ(shown.green, "171");
    EXPECT_EQ(shown.blue, "5");
    EXPECT_EQ(shown.alpha, "77");
    EXPECT_EQ(shown.hex, "FFAB05");
    EXPECT_TRUE(redFocused);
    EXPECT_TRUE(allSelected);
    EXPECT_TRUE(fTarget.fWhats.empty()) << "Cancel without live updates reports nothing";
}

// Each text is typed into a fresh live picker. The colour is checked after the typing, then the
// rewritten field, then the sequence of colours reported to the target.
TEST_F(ColorPickers, TypedHexadecimalIsReadInPairsFromTheEndAndLeavesAlphaAlone)
{
    struct Case {
        const char* typed;
        int red, green, blue;
    };
    // Pairs count from the right: blue, green, red. "abc" gives bc = 188 for blue and a lone a =
    // 10 for green, with red left at 0. "1234567" gives 67 = 103, 45 = 69 and 23 = 35, and the
    // leading 1 is dropped. In "zz10" the pair zz counts as 0.
    const Case cases[] = {
        { "ff8000", 255, 128, 0 },
        { "80", 0, 0, 128 },
        { "abc", 0, 10, 188 },
        { "1234567", 35, 69, 103 },
        { "zz10", 0, 0, 16 },
    };
    for (const Case& c : cases) {
        fTarget.Clear();
        rgb_color color {};
        Fields typed, rewritten;
        RunPicker(rgb_color { 1, 2, 3, 77 }, true, true, [&](ScriptedPicker& picker) {
            QV_Wnd* window = picker.Window();
            picker.SetFocusView(picker.fHex);
            // The field starts as 010203, and the later check of typed.hex holds only if the
            // typing replaces that text instead of adding to it.
            InjectText(window, c.typed);
            // Injected input is handled by the loop in the order it was queued. Reading through
            // PostCall puts the reading after the last character and before the click on Cancel; a
            // direct read here would come too early.
            PostCall(window, [&, &picker = picker] {
                color = picker.fColor;
                typed = Read(picker);
                // Forces the rewrite that typing held back. Short input comes out as six
                // upper-case digits, for example "80" as 000080 and "abc" as 000ABC.
                picker.UpdateWidgets(true);
                rewritten = Read(picker);
            });
            InjectClick(window, picker.fCancelButton);
            PostSafetyEnd(window);
        });
        EXPECT_EQ(color.r, c.red) << c.typed;
        EXPECT_EQ(color.g, c.green) << c.typed;
        EXPECT_EQ(color.b, c.blue) << c.typed;
        EXPECT_EQ(color.a, 77) << c.typed;
        EXPECT_EQ(typed.red, std::to_string(c.red)) << c.typed;
        EXPECT_EQ(typed.green, std::to_string(c.green)) << c.typed;
        EXPECT_EQ(typed.blue, std::to_string(c.blue)) << c.typed;
        EXPECT_EQ(typed.alpha, "77") << c.typed;
        EXPECT_EQ(typed.hex, c.typed) << "the field is not rewritten while typed into";
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", c.red, c.green, c.blue);
        EXPECT_EQ(rewritten.hex, hex) << c.typed;
        // Live: every typed character reported, then Cancel's starting colour.
        ASSERT_EQ(fTarget.fColors.size(), std::strlen(c.typed) + 1) << c.typed;
        // The last entry is the report from Cancel, so the one before it belongs to the last typed
        // character. The size check above guarantees that this index exists.
        const rgb_color& last = fTarget.fColors[fTarget.fColors.size() - 2];
        EXPECT_TRUE(Same(last, (rgb_color { uint8_t(c.red), uint8_t(c.green), uint8_t(c.blue), 77 }))) << c.typed;
        EXPECT_TRUE(Same(fTarget.fColors.back(), (rgb_color { 1, 2, 3, 77 }))) << c.typed;
    }
}

TEST_F(ColorPickers, TypingANumberTakesItAndRewritesTheHexadecimalField)
{
    rgb_color color {};
    std::string hex;
    RunPicker(rgb_color { 0, 0, 0, 255 }, false, false, [&](ScriptedPicker& picker) {
        QV_Wnd* window = picker.Window();
        // Red has the focus with its text selected: typing replaces it.
        InjectText(window, "200");
        // Placed between the typing and Cancel, so it sees the colour after the third digit. The
        // results go into locals of the test, which outlive the script.
        PostCall(window, [&, &picker = picker] {
            color = picker.fColor;
            hex = picker.fHex->Value();
        });
        InjectClick(window, picker.fCancelButton);
        PostSafetyEnd(window);
    });
    EXPECT_TRUE(Same(color, (rgb_color { 200, 0, 0, 255 }))) << Text(color);
    // 200 is 12 x 16 + 8, hence C8. The two parts that were not typed stay 00.
    EXPECT_EQ(hex, "C80000");
}

TEST_F(ColorPickers, DraggingTheHueStripReaches254AtTheTopAnd0AtTheBottomEvenOutsideIt)
{
    std::vector<int> hues;
    rgb_color topRow {}, bottomRow {};
    // Cyan puts the hue marker in the middle of the strip, away from its ends.
    RunPicker(rgb_color { 0, 255, 255, 255 }, false, false, [&](ScriptedPicker& picker) {
        QV_Wnd* window = picker.Window();
        const QV_Rect strip = picker.fHueRect;
        // Both end rows are read before the first press, because the drag moves the marker onto
        // these rows and would cover the strip's own colours.
        topRow = LayerPixel(picker, strip.left + 10, strip.top);
        bottomRow = LayerPixel(picker, strip.left + 10, strip.bottom);
        const int32_t x = strip.left + 10;
        // Queues one reading of the hue, so each call adds one entry behind the input injected
        // before it. The order of the entries in hues is the order of the calls.
        auto note = [&] { PostCall(window, [&, &picker = picker] { hues.push_back(picker.fHsl.r); }); };
        InjectPress(window, x, strip.top);
        note();
        InjectMove(window, x, strip.bottom);
        note();
        // Left of the strip and below it: the drag goes on outside the area, and the position is
        // limited to the nearest end, so the hue stays 0.
        InjectMove(window, x - 100, strip.bottom + 40);
        note();
        InjectMove(window, x, strip.top - 30);
        note();
        InjectRelease(window, x, strip.top - 30);
        // The button is up by now. If the picker still followed the mouse, this move would give 0,
        // so the final 254 shows that the drag has ended.
        InjectMove(window, x, strip.bottom);
        note();
        InjectClick(window, picker.fCancelButton);
        PostSafetyEnd(window);
    });
    EXPECT_EQ(hues, (std::vector<int> { 254, 0, 0, 254, 254 })) << "the release ends the drag";
    uint8_t r = 0, g = 0, b = 0;
    // Hue runs in a circle, so both ends of the strip show the red of hue 0 even though the top
    // end yields 254.
    HslToRgb(0, 255, 128, r, g, b);
    EXPECT_TRUE(SameColor(topRow, (rgb_color { r, g, b, 255 }))) << Describe(topRow);
    EXPECT_TRUE(SameColor(bottomRow, topRow));
}

TEST_F(ColorPickers, APointInTheFieldSetsSaturationAndLightnessAndMovesTheMarker)
{
    // The two corners are enough to fix the direction of the lightness axis: 255 on the top row
    // and 0 on the bottom row. At these extremes the result is white or black whatever the
    // saturation.
    rgb_color corners[2] {};
    rgb_color hsl {};
    rgb_color ringOuter {}, ringInner {}, centre {};
    std::string hex;
    RunPicker(rgb_color { 255, 0, 0, 255 }, false, false, [&](ScriptedPicker& picker) {
        QV_Wnd* window = picker.Window();
        const QV_Rect field = picker.fFieldRect;
        InjectPress(window, field.left, field.top);
        PostCall(window, [&, &picker = picker] { corners[0] = picker.fColor; });
        InjectMove(window, field.right, field.bottom);
        PostCall(window, [&, &picker = picker] { corners[1] = picker.fColor; });
        // Offsets in the field run from 0 to 249. 125 rows down from the top leaves 124 up to the
        // bottom, the same as the 124 columns across, so saturation and lightness come out equal.
        // 126.99 must be rounded to give 127; cutting it off would give 126.
        InjectMove(window, field.left + 124, field.top + 125);
        InjectRelease(window, field.left + 124, field.top + 125);
        PostCall(window, [&, &picker = picker] {
            hsl = picker.fHsl;
            hex = picker.fHex->Value();
            // The marker's place is worked out from the stored saturation and lightness, not from
            // the mouse, so the pixels below are sampled where the picker should have drawn it.
            // Both ring pixels lie straight above the centre.
            const QV_Point at = FieldMarkerPoint(picker.fFieldRect, hsl.g, hsl.b);
            centre = LayerPixel(picker, at.x, at.y);
            ringInner = LayerPixel(picker, at.x, at.y - 3);
            ringOuter = LayerPixel(picker, at.x, at.y - 4);
        });
        InjectClick(window, picker.fCancelButton);
        PostSafetyEnd(window);
    });
    EXPECT_TRUE(SameColor(corners[0], (rgb_color { 255, 255, 255, 255 }))) << "top-left: lightness 255";
    EXPECT_TRUE(SameColor(corners[1], (rgb_color { 0, 0, 0, 255 }))) << "bottom-right: lightness 0";
    // 124 x 255 / 249 = 126.99 for both (the point lies 125 rows above the bottom).
    EXPECT_EQ(hsl.g, 127);
    EXPECT_EQ(hsl.b, 127);
    EXPECT_EQ(hsl.r, 0) << "the hue stays";
    uint8_t r = 0, g = 0, b = 0;
    // The expected text goes through the same conversion with the stored hue of 0, so it does not
    // depend on how that conversion rounds.
    HslToRgb(0, 127, 127, r, g, b);
    char expectedHex[8];
    std::snprintf(expectedHex, sizeof expectedHex, "%02X%02X%02X", r, g, b);
    EXPECT_EQ(hex, expectedHex) << "a drag rewrites the fields";
    // Smoothed rings one pixel wide: the black one darkens, the white one lightens the field.
    EXPECT_LT(Brightness(ringInner), Brightness(centre) - 80) << "black ring 3 pixels out: " << Describe(ringInner);
    EXPECT_GT(Brightness(ringOuter), Brightness(centre) + 80) << "white ring 4 pixels out: " << Describe(ringOuter);
}

TEST_F(ColorPickers, DraggingAlphaChangesOnlyTheAlpha)
{
    rgb_color dragged {};
    RunPicker(rgb_color { 10, 200, 99, 255 }, true, false, [&](ScriptedPicker& picker) {
        QV_Wnd* window = picker.Window();
        const QV_Rect strip = picker.fAlphaRect;
        // A press with no move is enough to set the value, and the bottom row of the strip means
        // alpha 0. Red, green and blue must come back exactly as given, while a detour through
        // 8-bit HSL could change them by rounding.
        InjectPress(window, strip.left + 5, strip.bottom);
        InjectRelease(window, strip.left + 5, strip.bottom);
        PostCall(window, [&, &picker = picker] { dragged = picker.fColor; });
        InjectClick(window, picker.fCancelButton);
        PostSafetyEnd(window);
    });
    EXPECT_TRUE(Same(dragged, (rgb_color { 10, 200, 99, 0 }))) << Text(dragged);
}

TEST_F(ColorPickers, TheAreasArePaintedIntoTheLayerInsideSunkenFrames)
{
    // Pixels are sampled while the picker is open and judged after it has closed.
    struct Seen {
        rgb_color fieldTop, fieldBottom, alphaTop, previewUpper, previewLower;
        rgb_color shadowTop, shadowLeft, highlightBottom, highlightRight, outline;
        rgb_color hueMarker, alphaMarker, hueDiscEdge;
    } seen {};
    // Half alpha keeps the alpha marker off the strip's top row.
    const rgb_color color { 0, 128, 0, 128 };
    RunPicker(color, true, false, [&](ScriptedPicker& picker) {
        const QV_Rect f = picker.fFieldRect;
        // The green used here is fully saturated, so its marker sits at the right edge of the
        // field and leaves this left column clear. There the field runs from white at the top to
        // black at the bottom.
        seen.fieldTop = LayerPixel(picker, f.left + 1, f.top);
        seen.fieldBottom = LayerPixel(picker, f.left + 1, f.bottom);
        seen.alphaTop = LayerPixel(picker, picker.fAlphaRect.left + 9, picker.fAlphaRect.top);
        seen.previewUpper = LayerPixel(picker, picker.fPreviewRect.left + 3, picker.fPreviewRect.top + 3);
        seen.previewLower = LayerPixel(picker, picker.fPreviewRect.left + 3, picker.fPreviewRect.bottom - 3);
        // The frame lies outside the area: shadow one pixel beyond the top and left edges,
        // highlight one pixel beyond the bottom and right, and the outline one pixel further out.
        // The offset of 40 keeps the samples clear of the corners.
        seen.shadowTop = LayerPixel(picker, f.left + 40, f.top - 1);
        seen.shadowLeft = LayerPixel(picker, f.left - 1, f.top + 40);
        seen.highlightBottom = LayerPixel(picker, f.left + 40, f.bottom + 1);
        seen.highlightRight = LayerPixel(picker, f.right + 1, f.top + 40);
        seen.outline = LayerPixel(picker, f.left + 40, f.top - 2);
        const QV_Rect hue = picker.fHueRect;
        const int32_t hueY = HueMarkerY(hue, picker.fHsl.r);
        seen.hueMarker = LayerPixel(picker, hue.left + 10, hueY);
        // The disc's inner half shows two pixels inside the strip's left edge, a row above the line.
        seen.hueDiscEdge = LayerPixel(picker, hue.left + 1, hueY - 1);
        seen.alphaMarker = LayerPixel(picker, picker.fAlphaRect.left + 10, AlphaMarkerY(picker.fAlphaRect, 128));
        InjectClick(picker.Window(), picker.fCancelButton);
        PostSafetyEnd(picker.Window());
    });
    EXPECT_TRUE(SameColor(seen.fieldTop, (rgb_color { 255, 255, 255, 255 }))) << Describe(seen.fieldTop);
    EXPECT_TRUE(SameColor(seen.fieldBottom, (rgb_color { 0, 0, 0, 255 }))) << Describe(seen.fieldBottom);
    EXPECT_TRUE(SameColor(seen.alphaTop, (rgb_color { 255, 255, 255, 255 }))) << Describe(seen.alphaTop);
    // (3, 3) lies on a white square, (3, 44) on a grey one.
    auto over = [&](uint8_t grey) {
        // The colour at alpha 128 laid over a square of the pattern, which keeps the remaining 127
        // of 255. Only green has a part of its own, about 64. Over white that gives about 127,
        // 191, 127, and over grey 128 about 64, 128, 64.
        return rgb_color { AlphaMulTable[127][grey], uint8_t(AlphaMulTable[128][128] + AlphaMulTable[127][grey]),
                           AlphaMulTable[127][grey], 255 };
    };
    EXPECT_TRUE(SameColor(seen.previewUpper, over(255))) << Describe(seen.previewUpper);
    EXPECT_TRUE(SameColor(seen.previewLower, over(128))) << Describe(seen.previewLower);
    EXPECT_TRUE(SameColor(seen.shadowTop, InterfaceColor(IC_WIDGET_SHADOW)));
    EXPECT_TRUE(SameColor(seen.shadowLeft, InterfaceColor(IC_WIDGET_SHADOW)));
    EXPECT_TRUE(SameColor(seen.highlightBottom, InterfaceColor(IC_WIDGET_HIGHLIGHT)));
    EXPECT_TRUE(SameColor(seen.highlightRight, InterfaceColor(IC_WIDGET_HIGHLIGHT)));
    EXPECT_TRUE(SameColor(seen.outline, InterfaceColor(IC_WIDGET_OUTLINE)));
    EXPECT_TRUE(SameColor(seen.hueMarker, (rgb_color { 0, 0, 0, 255 }))) << Describe(seen.hueMarker);
    EXPECT_TRUE(SameColor(seen.alphaMarker, (rgb_color { 0, 0, 0, 255 }))) << Describe(seen.alphaMarker);
    // 600 of 765 is close to white, which tells the disc from the saturated strip beneath it.
    EXPECT_GT(Brightness(seen.hueDiscEdge), 600) << Describe(seen.hueDiscEdge);
}

TEST_F(ColorPickers, ARedOf300BeepsOnOkShowsTheClampedColourAndTheSecondOkSendsIt)
{
    bool open = false;
    std::string red, hex;
    rgb_color color {}, preview {};
    // Starts at a value the script would not produce, so the later check for 0 also fails if the
    // posted call never runs.
    size_t heard = 99;
    const int32_t result = RunPicker(rgb_color { 10, 20, 30, 255 }, false, false, [&](ScriptedPicker& picker) {
        QV_Wnd* window = picker.Window();
        // A whole number, so the field can hold it, but above the 255 a colour part can take. The
        // first OK has to deal with it.
        picker.fRed->SetValue("300");
        InjectClick(window, picker.fDefaultButton);
        // The script has returned by the time this call runs, so its local window is captured by
        // value. The variables captured by reference belong to the test and still exist.
        PostCall(window, [&, &picker = picker, window] {
            open = QV_Wnd::IsLiveWindow(window) && Beeps() == 1;
            red = picker.fRed->Value();
            hex = picker.fHex->Value();
            color = picker.fColor;
            // The colour is opaque, so the pattern behind the preview does not show through and
            // the pixel can be compared with the colour directly.
            preview = LayerPixel(picker, picker.fPreviewRect.left + 2, picker.fPreviewRect.top + 2);
            heard = fTarget.fWhats.size();
        });
        InjectClick(window, picker.fDefaultButton);
        PostSafetyEnd(window);
    });
    EXPECT_EQ(result, MSG_OK);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(open);
    EXPECT_EQ(red, "255");
    // 255, 20 and 30 are FF, 14 and 1E: the hexadecimal field follows the limited red, not the
    // typed 300.
    EXPECT_EQ(hex, "FF141E");
    EXPECT_TRUE(Same(color, (rgb_color { 255, 20, 30, 255 })));
    EXPECT_TRUE(SameColor(preview, color)) << "the preview shows the clamped colour";
    EXPECT_EQ(heard, 0u) << "the refused OK sends nothing";
    // Exactly one message in the whole run, the one from the second OK. The assertion also guards
    // the access to the first colour below.
    ASSERT_EQ(fTarget.fWhats, std::vector<int32_t> { kColorMessage });
    EXPECT_TRUE(Same(fTarget.fColors[0], color));
}
