// The editors' rows of plain values, taken from the effects' tables of fields by name: every row
// of the table-driven editors finds its field, and one that names no field is caught.
#include "app/effectfieldeditors.h"

#include "app/ss_angledpendlog.h"
#include "app/ss_crayondlog.h"
#include "app/ss_gradient2dlog.h"
#include "app/ss_gradientdlog.h"
#include "app/ss_halodlog.h"
#include "app/ss_shadeddlog.h"
#include "app/ss_shadowdlog.h"
#include "app/ss_sketchydlog.h"
#include "app/ss_softdlog.h"
#include "app/ss_splotchydlog.h"
#include "app/ss_spotsdlog.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/styles/ss_halo.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The column is a fixture member, so it outlives the rows a test declares in its body, and the
// widget pointers taken in a test stay valid to its end.
class EffectFieldEditorsTest : public dialogtest::DialogTest {
protected:
    // The widgets the rows build, owned by the column.
    QV_LayoutView fColumn{0, QV_LayoutView::DIRECTION_COLUMN, 2, 0, 0};
};

// The cast is unchecked, so this is only for rows of the number and pixel kinds. An unknown name
// gives null, which the cast keeps.
QV_TextControl* TextField(const EffectFieldEditors& rows, const char* field)
{
    return static_cast<QV_TextControl*>(rows.Widget(field));
}

TEST_F(EffectFieldEditorsTest, EveryRowOfTheTableDrivenEditorsFindsAFieldOfItsEffect)
{
    // Locals are destroyed in reverse order, so the document and the effects, declared first,
    // outlive the editors that were given pointers to them.
    KavoDoc document;
    SS_Shaded shaded;
    SS_Shadow shadow;
    SS_Halo halo;
    SS_Soft soft;
    SS_Sketchy sketchy;
    SS_AngledPen pen;
    SS_Gradient gradient;
    SS_Gradient2 gradient2;
    SS_Crayon crayon;
    SS_Splotchy splotchy;
    SS_Spots spots;
    const rgb_color black{0, 0, 0, 255};
    const rgb_color white{255, 255, 255, 255};
    // Building an editor is enough to bind its rows, so none of them is run.
    std::unique_ptr<StyleDlog> editors[] = {
        std::make_unique<SS_ShadedDlog>(&shaded, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_ShadowDlog>(&shadow, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_HaloDlog>(&halo, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_SoftDlog>(&soft, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_SketchyDlog>(&sketchy, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_AngledPenDlog>(&pen, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_GradientDlog>(&gradient, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_Gradient2Dlog>(&gradient2, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_CrayonDlog>(&crayon, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_SplotchyDlog>(&splotchy, black, white, 0.0f, fWindow, &document),
        std::make_unique<SS_SpotsDlog>(&spots, black, white, 0.0f, fWindow, &document),
    };
    for (const std::unique_ptr<StyleDlog>& editor : editors) {
        // Checked first because an editor without rows has nothing unbound and would pass the next
        // check for no reason.
        EXPECT_FALSE(editor->fFieldRows.IsEmpty()) << editor->fTitle.Buffer();
        EXPECT_EQ(editor->fFieldRows.CountUnbound(), 0) << editor->fTitle.Buffer();
    }
}

TEST_F(EffectFieldEditorsTest, ARowNamingAFieldTheEffectLacksIsCountedAndShowsNoWidget)
{
    // The rows differ in the field name alone, so the single unbound row can only be the one named
    // "inset".
    static const EffectFieldRow kRows[] = {
        {"inset_radius", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Halo/InsetRadius=Inset radius", 1, 30},
        {"inset", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Halo/InsetRadius=Inset radius", 1, 30},
    };
    SS_Halo halo;
    EffectFieldEditors rows;
    rows.Bind(SS_Halo::Fields(), halo, kRows);
    EXPECT_EQ(rows.CountUnbound(), 1);
    EXPECT_EQ(rows.Widget("inset"), nullptr);
}

// A whole-number field for an int, a decimal one with its wheel step for a channel; both keep to
// their range on the decimal value, as the splotchy and crayon editors always did.
TEST_F(EffectFieldEditorsTest, NumberRowsShowTheValueAsStoredAndKeepToTheirDecimalRange)
{
    static const EffectFieldRow kSplotchyRows[] = {
        {"magnitude", EFFECT_WIDGET_NUMBER, "/Dialogs/Styles/Splotchy/Magnitude=Magnitude", 1.0f, 128.0f},
    };
    // The last entry is the wheel step, found again below in fWheelInc.
    static const EffectFieldRow kCrayonRows[] = {
        {"density", EFFECT_WIDGET_NUMBER, "/Dialogs/Styles/Crayon/Density=Density (0-1)", 0.0f, 1.0f, false,
         EFFECT_PIXELS_ROUNDED, 0.025f},
    };
    SS_Splotchy splotchy;
    splotchy.fMagnitude = 37;
    SS_Crayon crayon;
    crayon.fDensity.SetValue(0, 0.25f);
    crayon.fDensity.SetCurFrame(0);
    EffectFieldEditors rows;
    rows.Bind(SS_Splotchy::Fields(), splotchy, kSplotchyRows);
    // A second Bind adds to the first, so one set of rows can serve two effects, each with its own
    // table.
    rows.Bind(SS_Crayon::Fields(), crayon, kCrayonRows);
    ASSERT_EQ(rows.CountUnbound(), 0);
    // The widgets are put into the column here, before they are looked up by name.
    rows.AddControls(&fColumn);
    QV_TextControl* magnitude = TextField(rows, "magnitude");
    QV_TextControl* density = TextField(rows, "density");
    ASSERT_TRUE(magnitude && density);
    EXPECT_EQ(magnitude->fKind, FIELD_UINT);
    EXPECT_EQ(density->fKind, FIELD_UFLOAT);
    EXPECT_FLOAT_EQ(density->fWheelInc, 0.025f);

    // False moves the stored values into the widgets, true moves the widgets' values back into the
    // effect.
    rows.Transfer(false, 0, nullptr);
    EXPECT_STREQ(magnitude->Value(), "37");
    EXPECT_FLOAT_EQ(density->FloatValue(), 0.25f);

    magnitude->SetValue(int32_t(90));
    density->SetValue(0.75f);
    EXPECT_TRUE(rows.Validate());
    // The frame matters to the animated density alone; the magnitude is a plain int with one
    // value.
    rows.Transfer(true, 6, nullptr);
    EXPECT_EQ(splotchy.fMagnitude, 90);
    EXPECT_FLOAT_EQ(crayon.fDensity.GetValue(6), 0.75f);

    // Each field is put back to the bound it broke, on the decimal value.
    magnitude->SetValue("128.5");
    density->SetValue("1.5");
    // One call corrects both fields and still returns false, so the caller learns that something
    // was changed. With the values now in range, the second call succeeds.
    EXPECT_FALSE(rows.Validate());
    EXPECT_FLOAT_EQ(magnitude->FloatValue(), 128.0f);
    EXPECT_FLOAT_EQ(density->FloatValue(), 1.0f);
    EXPECT_TRUE(rows.Validate());

    // Only a number row takes a whole number: a pixel row never writes a length into it.
    static const EffectFieldRow kPixelRows[] = {
        {"magnitude", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Splotchy/Magnitude=Magnitude", 1.0f, 128.0f},
    };
    QV_LayoutView column(0, QV_LayoutView::DIRECTION_COLUMN, 2, 0, 0);
    EffectFieldEditors pixelRows;
    pixelRows.Bind(SS_Splotchy::Fields(), splotchy, kPixelRows);
    pixelRows.AddControls(&column);
    TextField(pixelRows, "magnitude")->SetValue(int32_t(50));
    pixelRows.Transfer(true, 0, nullptr);
    // 90 is what the number row stored earlier. A pixel row that wrote its field would have left
    // 50 or some length made from it.
    EXPECT_EQ(splotchy.fMagnitude, 90);
}

// The nearest-pixel rounding of the spots and splotchy editors: a length without a document
// shows as stored, one that is no pixel count shows 0, and the scale never less than 1.
TEST_F(EffectFieldEditorsTest, NearestPixelRowsRoundAndStoreAsTheirEditorsDid)
{
    static const EffectFieldRow kRows[] = {
        {"spot_length", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Spots/SpotLength=Spot length", 2.0f, 1024.0f, false,
         EFFECT_PIXELS_NEAREST},
    };
    // Here the flag before the rounding mode is true, and the shown value is held at 1 or more: a
    // length of 0.0005 shows 0 in the row above and 1 in this one.
    static const EffectFieldRow kAtLeastRows[] = {
        {"scale", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Splotchy/Scale=Scale", 1.0f, 256.0f, true,
         EFFECT_PIXELS_NEAREST},
    };
    KavoDoc document;
    // With a document, lengths are fractions of its height, so the height of 486 sets every pixel
    // count below.
    document.SetShape(648, 486);
    const float infinity = std::numeric_limits<float>::infinity();
    // The shown number is the length times 486, rounded: 0.25 gives 121.5 and shows 122, 0.0005
    // gives 0.243 and shows 0. 1e7 gives 4.86e9, more than an int32_t holds, and converting such a
    // value, a NaN or an infinity to an integer is undefined in C++, so these have to be caught
    // before the conversion.
    const struct {
        float length;
        bool withDocument;
        int32_t spotPixels;
        int32_t scalePixels;
    } kCases[] = {
        {0.25f, true, 122, 122},             // 121.5 away from zero
        {3.4f, false, 3, 3},                 // as stored without a document
        {0.0005f, true, 0, 1},               // below one pixel
        {-0.25f, true, -122, 1},
        {1e7f, true, 0, 1},                  // far beyond any field
        {std::nanf(""), true, 0, 1},
        {infinity, false, 0, 1},
    };
    // Effects, rows and column are built anew for each length, so no widget carries a value over
    // from the case before.
    for (const auto& each : kCases) {
        SCOPED_TRACE(each.length);
        SS_Spots spots;
        spots.fSpotLength = each.length;
        SS_Splotchy splotchy;
        splotchy.fScale = each.length;
        QV_LayoutView column(0, QV_LayoutView::DIRECTION_COLUMN, 2, 0, 0);
        EffectFieldEditors rows;
        rows.Bind(SS_Spots::Fields(), spots, kRows);
        rows.Bind(SS_Splotchy::Fields(), splotchy, kAtLeastRows);
        rows.AddControls(&column);
        rows.Transfer(false, 0, each.withDocument ? &document : nullptr);
        EXPECT_EQ(TextField(rows, "spot_length")->IntValue(), each.spotPixels);
        EXPECT_EQ(TextField(rows, "scale")->IntValue(), each.scalePixels);
    }

    SS_Spots spots;
    EffectFieldEditors rows;
    rows.Bind(SS_Spots::Fields(), spots, kRows);
    rows.AddControls(&fColumn);
    QV_TextControl* length = TextField(rows, "spot_length");
    length->SetValue(int32_t(243));
    // The way back divides by the height: 243 / 486 is 0.5. Without a document, as in the next
    // transfer, the number is stored as typed.
    rows.Transfer(true, 0, &document);
    EXPECT_FLOAT_EQ(spots.fSpotLength, 0.5f);
    rows.Transfer(true, 0, nullptr);
    EXPECT_FLOAT_EQ(spots.fSpotLength, 243.0f);
    // Checked on the decimal value: a whole-number check would let 1024.5 through.
    length->SetValue("1024.5");
    EXPECT_FALSE(rows.Validate());
    EXPECT_FLOAT_EQ(length->FloatValue(), 1024.0f);
    // The lower bound is 2. Rounded to the nearest pixel 1.5 would be 2 and pass, so this too
    // shows that the check comes before any rounding.
    length->SetValue("1.5");
    EXPECT_FALSE(rows.Validate());
    EXPECT_FLOAT_EQ(length->FloatValue(), 2.0f);
}

// The gradient editor's way: channels read and keyed at the frame given, their own frames kept.
TEST_F(EffectFieldEditorsTest, RowsReadAtTheFrameGivenLeaveTheChannelsAtTheirFrames)
{
    static const EffectFieldRow kRows[] = {
        {"angle", EFFECT_WIDGET_ANGLE, "/Dialogs/Styles/Gradient/Angle=Angle"},
        {"color1", EFFECT_WIDGET_COLOR, "/Dialogs/Styles/Gradient/Color1=Color 1"},
    };
    const rgb_color red{255, 0, 0, 255};
    const rgb_color blue{0, 0, 255, 128};
    SS_Gradient gradient;
    gradient.fAngle.SetValue(0, 0.25f);
    gradient.fAngle.SetValue(10, 1.0f);
    gradient.fColor1.SetValue(0, red);
    gradient.fColor1.SetValue(10, blue);
    // Both channels stand at frame 0, so a read at their own frame gives 0.25 and red, and a read
    // at frame 10 gives 1.0 and blue.
    gradient.fAngle.SetCurFrame(0);
    gradient.fColor1.SetCurFrame(0);
    EffectFieldEditors rows;
    rows.Bind(SS_Gradient::Fields(), gradient, kRows);
    rows.AddControls(&fColumn);
    // The casts must match the widget kinds named in the table, an angle dial and a colour swatch.
    auto* dial = static_cast<QV_AngleWidget*>(rows.Widget("angle"));
    auto* swatch = static_cast<QV_ColorSwatch*>(rows.Widget("color1"));
    ASSERT_TRUE(dial && swatch);

    rows.Transfer(false, 10, nullptr, EffectFieldFrame::kAtFrame);
    EXPECT_FLOAT_EQ(dial->Value(), 1.0f);
    EXPECT_EQ(swatch->Value().b, 255);
    // Without kAtFrame the frame argument does not choose what is read: 10 is passed, yet the dial
    // shows 0.25, the value at the channel's current frame.
    rows.Transfer(false, 10, nullptr);
    EXPECT_FLOAT_EQ(dial->Value(), 0.25f);
    EXPECT_EQ(swatch->Value().r, 255);

    dial->SetValue(0.5f);
    swatch->SetValue(blue);
    // Writing at frame 20 must not move the channels there, since whatever else reads them at
    // their current frame would then see another value.
    rows.Transfer(true, 20, nullptr, EffectFieldFrame::kAtFrame);
    EXPECT_FLOAT_EQ(gradient.fAngle.GetValue(20), 0.5f);
    EXPECT_EQ(gradient.fColor1.GetValue(20).AsColorStruct().b, 255);
    EXPECT_EQ(gradient.fAngle.GetCurFrame(), 0);
    EXPECT_EQ(gradient.fColor1.GetCurFrame(), 0);
}

// Plain (unanimated) angles and colours, as the spots effect keeps them.
TEST_F(EffectFieldEditorsTest, PlainAngleAndColourRowsMoveTheValuesBothWays)
{
    static const EffectFieldRow kRows[] = {
        {"angle", EFFECT_WIDGET_ANGLE, "/Dialogs/Styles/Spots/Angle=Angle"},
        {"spot_color", EFFECT_WIDGET_COLOR, "/Dialogs/Styles/Spots/SpotColor=Spot color"},
    };
    SS_Spots spots;
    spots.fAngle = 0.75f;
    spots.fSpotColor = rgb_color{10, 20, 30, 40};
    EffectFieldEditors rows;
    rows.Bind(SS_Spots::Fields(), spots, kRows);
    rows.AddControls(&fColumn);
    auto* dial = static_cast<QV_AngleWidget*>(rows.Widget("angle"));
    auto* swatch = static_cast<QV_ColorSwatch*>(rows.Widget("spot_color"));
    ASSERT_TRUE(dial && swatch);
    // The swatch opens on the stored colour.
    EXPECT_EQ(swatch->Value().g, 20);
    rows.Transfer(false, 0, nullptr);
    EXPECT_FLOAT_EQ(dial->Value(), 0.75f);

    // The angle row names no bounds, and 2.5 has to come back as it was set.
    dial->SetValue(2.5f);
    swatch->SetValue(rgb_color{200, 100, 50, 255});
    // The new colour differs from the stored one in all four parts, and alpha travels with the
    // rest, from 40 to 255.
    rows.Transfer(true, 0, nullptr);
    EXPECT_FLOAT_EQ(spots.fAngle, 2.5f);
    EXPECT_EQ(spots.fSpotColor.r, 200);
    EXPECT_EQ(spots.fSpotColor.a, 255);
}

} // namespace
