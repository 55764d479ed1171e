// The style palette in a running main window: what it shows for the selection, the defaults
// for new shapes and 3D materials, its controls, its layouts and the dangling shapes it drops.
#include <cmath>
#include <functional>
#include <memory>

#include "app/mainwindow/kavownd_internal.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "framework/gui/dialogs/qv_colorpicker.h"
#include "framework/gui/docking/qv_dockingwnd.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"
#include "scripting/kavo/kavoview.h"
#include "scripting/kavo/scriptinterface.h"
#include "tests/app/modalanswer.h"
#include "tests/app/palettes/stylewndtest.h"

namespace {

using test::StyleRun;

// The comparison is exact and covers alpha, so a colour that was rounded or lost its transparency
// on the way counts as different.
bool Same(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The default shape is static and outlives any palette. The test changes the preferred fill and
// builds a second palette, which must leave the defaults as the first one set them.
TEST_F(StyleRun, TheFirstPaletteOfTheRunGivesTheDefaultsThePreferredStyleOnce)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        // The window's palette, made at start-up, was the first of the run.
        K_Style& defaults = StyleWnd::DefaultShape().fMyStyle;
        // The key at frame 0 is read, which is where the preferred colours are stored.
        EXPECT_TRUE(Same(defaults.fFillCol.GetValue(0).AsColorStruct(), KavoGlobals::FillCol));
        EXPECT_TRUE(Same(defaults.fLineCol.GetValue(0).AsColorStruct(), KavoGlobals::LineCol));
        EXPECT_FLOAT_EQ(defaults.fLineWidth, 0.0082304525f);
        EXPECT_EQ(KavoGlobals::NewShapeProperties, &StyleWnd::DefaultShape());

        // The preference is global, so its value is kept here and put back at the end; other tests
        // compare against it.
        const rgb_color fill = KavoGlobals::FillCol;
        KavoGlobals::FillCol = rgb_color { 1, 2, 3, 255 };
        StyleWnd::SetRightColumnWidth(220);
        test::ProbeStyle& style = Install(window, nullptr);
        // The width of 220 set above is used for the floating rectangle, 600 + 220 = 820, before
        // the layout replaces it as the width of the column.
        EXPECT_EQ(style.fFloatingRect, QV_Rect(600, 32, 820, 288));
        EXPECT_TRUE(Same(defaults.fFillCol.Value(), fill)) << "the preferences are taken once a run";
        EXPECT_EQ(style.fShape, &StyleWnd::DefaultShape());
        EXPECT_EQ(style.fStyle, &defaults);
        EXPECT_EQ(StyleWnd::RightColumnWidth(), style.fLayout->Width()) << "the layout sets the column";
        EXPECT_EQ(style.Height(), style.fLayout->Height()) << "docked, the main layer sets the width";
        KavoGlobals::FillCol = fill;
    });
}

// The test first checks the fixed look of the controls when nothing is selected, and then makes a
// shape by script to see that it takes its colours from the style on show.
TEST_F(StyleRun, WithNothingSelectedTheDefaultsAreShownAndNewShapesTakeThem)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Install(window, nullptr, true);
        ASSERT_NE(style.fKindLabel, nullptr);
        EXPECT_EQ(style.fKindLabel->fText, QV_String("DEFAULTS (For new shapes)"));
        // For the defaults both boxes are ticked but locked: new shapes get a fill and an outline,
        // and there is no single shape to switch them off for.
        EXPECT_TRUE(style.fFillBox->Value());
        EXPECT_FALSE(style.fFillBox->IsEnabled());
        EXPECT_TRUE(style.fStrokeBox->Value());
        EXPECT_FALSE(style.fStrokeBox->IsEnabled());
        EXPECT_FALSE(style.fNameField->IsEnabled());

        // What the palette shows is what a new shape gets.
        K_Style& shown = *style.fStyle;
        shown.fFillCol.SetValue(0, rgb_color { 200, 10, 20, 255 });
        shown.fLineCol.SetValue(0, rgb_color { 5, 6, 7, 255 });
        K_Mesh& mesh = FirstLayer(window).Mesh();
        K_Curve* curve = test::MakeCurve(mesh, { { 0, 0 }, { 0.5f, 0 }, { 0.25f, 0.4f } }, true, K_Curve::PEAKED);
        // The script makes its shape from the selected points, so the whole curve has to be
        // selected first.
        for (int32_t i = 0; i < curve->GetNumPoints(); ++i)
            curve->GetPoint(i)->fSelected = true;
        ScriptInterface script(window.document, nullptr);
        const int32_t index = script.CreateShape(true, false, -1000000, false);
        // A negative index would mean that no shape was made, and it must not reach GetShape.
        ASSERT_GE(index, 0);
        K_Shape* made = mesh.GetShape(index);
        EXPECT_TRUE(Same(made->fMyStyle.fFillCol.Value(), rgb_color { 200, 10, 20, 255 }));
        EXPECT_TRUE(Same(made->fMyStyle.fLineCol.Value(), rgb_color { 5, 6, 7, 255 }));
    });
}

// The palette follows the selection through UpdateAllViews: two shapes, then one, then none. In
// the last step the defaults take over the style of the shape that was shown last.
TEST_F(StyleRun, ASelectedShapeIsShownAndEmptyingTheSelectionPassesItsStyleToTheDefaults)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Install(window, nullptr, true);
        K_Mesh& mesh = FirstLayer(window).Mesh();
        K_Shape* first = AddShape(mesh, 0.0f);
        K_Shape* second = AddShape(mesh, 0.5f);
        // These values differ from the defaults, and they sit on the second shape because it is
        // the last one shown. Finding them in the defaults later proves that they were passed on
        // from there.
        second->fMyStyle.fFillCol.SetValue(0, rgb_color { 9, 99, 199, 255 });
        second->fMyStyle.fLineWidth = 0.02f;
        second->f3DThickness.SetValue(0, 0.4f);
        second->fInheritedStyleName.Set("Ink");
        second->fInheritedStyleName2.Set("Paper");

        // With several selected the first in the layer's order is shown.
        first->fSelected = second->fSelected = true;
        window.UpdateAllViews(false);
        EXPECT_EQ(style.fShape, first);
        EXPECT_EQ(style.fKindLabel->fText, QV_String("SHAPE"));
        // New shapes are to look like the one on show, so this pointer moves along with the
        // palette and must return to the defaults once nothing is selected.
        EXPECT_EQ(KavoGlobals::NewShapeProperties, first);

        first->fSelected = false;
        window.UpdateAllViews(false);
        ASSERT_EQ(style.fShape, second);
        EXPECT_EQ(style.fStyle, &second->fMyStyle);
        EXPECT_TRUE(style.fNameField->IsEnabled());

        second->fSelected = false;
        window.UpdateAllViews(false);
        K_Shape& defaults = StyleWnd::DefaultShape();
        EXPECT_EQ(style.fShape, &defaults);
        EXPECT_EQ(KavoGlobals::NewShapeProperties, &defaults);
        // More than the style is passed on: thickness and the two inherited style names belong to
        // the shape itself and are checked separately below.
        EXPECT_TRUE(Same(defaults.fMyStyle.fFillCol.Value(), rgb_color { 9, 99, 199, 255 }));
        EXPECT_FLOAT_EQ(defaults.fMyStyle.fLineWidth, 0.02f);
        EXPECT_FLOAT_EQ(defaults.f3DThickness.Value(), 0.4f);
        EXPECT_EQ(defaults.fInheritedStyleName, QV_String("Ink"));
        EXPECT_EQ(defaults.fInheritedStyleName2, QV_String("Paper"));
        EXPECT_EQ(KavoGlobals::EditedStyle, nullptr);
    });
}

// The width is stored as a fraction of the frame height and shown in pixels. With a height of 480,
// 0.01 is shown as 4.8; without a document a height of 240 is used, giving 2.4. The last two cases
// are exact ties, 18 * 0.0625 = 1.125 and 240 * 0.0078125 = 1.875, which binary floats hold
// without error, so they test the rounding itself.
TEST_F(StyleRun, TheWidthFieldShowsPixelsOfTheFrameHeightInHundredths)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        const struct {
            int32_t height;   // 0: no document
            float width;
            float shown;
        } cases[] = {
            { 480, 0.01f, 4.8f },
            { 0, 0.01f, 2.4f },
            // Exact halves, rounded away from zero.
            { 18, 0.0625f, 1.13f },
            { 0, 0.0078125f, 1.88f },
        };
        for (const auto& c : cases) {
            // The document is declared before the palette and so is destroyed after it. It also
            // stays null when the height is 0.
            std::unique_ptr<KavoDoc> document;
            if (c.height > 0) {
                document = std::make_unique<KavoDoc>();
                document->SetShape(640, c.height);
                auto* layer = new MeshLayer;
                document->AddLayer(layer);
                document->SetSelLayer(layer);
            }
            StyleWnd style(&window, document.get());
            // The width is set after the palette has received its document, because binding a
            // document puts the defaults' width back to the preferred one.
            StyleWnd::DefaultShape().fMyStyle.fLineWidth = c.width;
            style.UpdateControls();
            // The tolerance is far below a hundredth, so a tie rounded the wrong way, 1.12 in
            // place of 1.13, would fail.
            EXPECT_NEAR(style.fWidthField->FloatValue(), c.shown, 1e-4) << c.height << " " << c.width;
            // The palette lets go of the document before either of them is destroyed at the end of
            // the pass.
            style.SetDocument(nullptr);
        }
    });
}

// Binding and unbinding both clean up the static defaults: binding resets keys, width and
// thickness and replaces colours that are nearly transparent, and unbinding removes the references
// to named styles.
TEST_F(StyleRun, BindingADocumentMakesTheDefaultsVisibleAndUnbindingForgetsTheirNamedStyles)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        StyleWnd style(&window, nullptr);
        K_Shape& defaults = StyleWnd::DefaultShape();
        // The limit is an alpha of 16. A fill with alpha 15 is replaced by the preferred fill,
        // while one with 16 is kept; the line colours show the same with 0 and 200. Each row mixes
        // one colour that is kept with one that is replaced, so the two are seen to be judged
        // separately.
        const struct {
            rgb_color fill;
            rgb_color line;
            rgb_color shownFill;
            rgb_color shownLine;
        } cases[] = {
            { { 10, 20, 30, 15 }, { 1, 2, 3, 200 }, KavoGlobals::FillCol, { 1, 2, 3, 200 } },
            { { 10, 20, 30, 16 }, { 1, 2, 3, 0 }, { 10, 20, 30, 16 }, KavoGlobals::LineCol },
        };
        for (const auto& c : cases) {
            defaults.fMyStyle.fFillCol.SetValue(0, c.fill);
            // A second key at frame 12 makes the fill animated, and the thickness gets a key at
            // frame 7. Binding must reduce both to a single key.
            defaults.fMyStyle.fFillCol.SetValue(12, c.fill);
            defaults.fMyStyle.fLineCol.SetValue(0, c.line);
            defaults.fMyStyle.fLineWidth = 0.5f;
            defaults.f3DThickness.SetValue(7, 3.0f);
            // In the second pass this document is already bound, and the defaults must be reset
            // all the same.
            style.SetDocument(window.document);
            EXPECT_TRUE(Same(defaults.fMyStyle.fFillCol.Value(), c.shownFill));
            EXPECT_TRUE(Same(defaults.fMyStyle.fLineCol.Value(), c.shownLine));
            EXPECT_EQ(defaults.fMyStyle.fFillCol.CountKeys(), 1) << "one key, at frame 0";
            EXPECT_EQ(defaults.fMyStyle.fFillCol.GetKeyWhen(0), 0);
            EXPECT_FLOAT_EQ(defaults.fMyStyle.fLineWidth, KavoGlobals::LineWidth);
            EXPECT_EQ(defaults.f3DThickness.CountKeys(), 1);
            EXPECT_FLOAT_EQ(defaults.f3DThickness.GetValue(0), 0.125f);
        }

        // This style lives on the stack while the defaults are static, so the pointers set below
        // would outlive it if unbinding did not clear them.
        K_Style named;
        defaults.fInheritedStyleName.Set("Ink");
        defaults.fInheritedStyle = &named;
        defaults.fInheritedStyleName2.Set("Paper");
        defaults.fInheritedStyle2 = &named;
        // The style being edited is a global pointer to the same object and has to be cleared
        // along with the two inherited ones.
        KavoGlobals::EditedStyle = &named;
        style.SetDocument(nullptr);
        EXPECT_TRUE(defaults.fInheritedStyleName.IsEmpty());
        EXPECT_EQ(defaults.fInheritedStyle, nullptr);
        EXPECT_TRUE(defaults.fInheritedStyleName2.IsEmpty());
        EXPECT_EQ(defaults.fInheritedStyle2, nullptr);
        EXPECT_EQ(KavoGlobals::EditedStyle, nullptr);
    });
}

// What the controls of the advanced layout show, one row per thing shown.
TEST_F(StyleRun, TheControlsFollowWhatIsShown)
{
    // Each pass installs a new palette, sets up one thing to show, compares every control with its
    // row and then restores a single empty vector layer for the next pass.
    RunApp([](test::TestKavo&, KavoWnd& window) {
        enum Shown { DEFAULTS, FILLED, NO_FILL_ALLOWED, OUTLINE_ONLY, NO_OUTLINE, MATERIAL };
        // The rows are filled by position, so a member added or moved here shifts the values in
        // all of them. For effect1, 10202 is the item of an empty slot, and an effect has the code
        // 10203 plus its type.
        struct Expect {
            bool fillBox, fillBoxOn, fillSwatch, strokeBox, strokeBoxOn, lineSwatch, width, roundCaps;
            bool thickness;
            int32_t effect1;   // the checked item of fill effect 1
            bool effect1Popup, effect1Edit, lineEffectPopup;
        };
        // The thickness field is live for extruded and inflated layers but not for lathe or plain
        // ones. A shape without a fill keeps its effect's item checked while the popup and its
        // edit button are disabled. A material has no effects, round caps or thickness, but its
        // two swatches, its Stroke box and its width stay in use.
        const struct {
            const char* what;
            Shown shown;
            int32_t mode3D;
            Expect expect;
        } cases[] = {
            { "defaults", DEFAULTS, VECTOR3D_NONE,
              { false, true, true, false, true, true, true, true, false, 10202, true, false, true } },
            { "defaults, extruded layer", DEFAULTS, VECTOR3D_EXTRUDE,
              { false, true, true, false, true, true, true, true, true, 10202, true, false, true } },
            { "filled shape with a halo, inflated layer", FILLED, VECTOR3D_INFLATE,
              { true, true, true, true, true, true, true, true, true, 10203 + SS_TYPE_HALO, true, true, true } },
            { "filled shape, lathe layer", FILLED, VECTOR3D_LATHE,
              { true, true, true, true, true, true, true, true, false, 10203 + SS_TYPE_HALO, true, true, true } },
            { "no fill allowed", NO_FILL_ALLOWED, VECTOR3D_NONE,
              { false, false, false, true, true, true, true, true, false, 10203 + SS_TYPE_HALO, false, false, true } },
            { "outline only", OUTLINE_ONLY, VECTOR3D_NONE,
              { true, false, false, true, true, true, true, true, false, 10203 + SS_TYPE_HALO, false, false, true } },
            { "filled, outline off", NO_OUTLINE, VECTOR3D_NONE,
              { true, true, true, true, false, false, false, true, false, 10203 + SS_TYPE_HALO, true, true, false } },
            { "material", MATERIAL, VECTOR3D_NONE,
              { false, true, true, true, true, true, true, false, false, 10202, false, false, false } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Building the palette anew keeps a copied style from an earlier pass from enabling
            // the Paste button too soon.
            test::ProbeStyle& style = Install(window, nullptr, true);
            MeshLayer& layer = FirstLayer(window);
            layer.f3DMode = c.mode3D;
            if (c.shown == MATERIAL) {
                auto* solid = new Mesh3DLayer;
                window.document->AddLayer(solid);
                window.document->SetSelLayer(solid);
            } else if (c.shown != DEFAULTS) {
                K_Shape* shape = AddShape(layer.Mesh(), 0.0f);
                shape->fSelected = true;
                // The default thickness is 0.125, so 0.3 tells whether the field shows the
                // selected shape or the defaults.
                shape->f3DThickness.SetValue(0, 0.3f);
                // The factory takes the same number as the menu item, which is why the expected
                // checked item can be written with the same sum.
                shape->fMyStyle.fFillEffect1 = K_ShapeStyle::CreateStyleOfType(10203 + SS_TYPE_HALO);
                shape->fFillAllowed = c.shown != NO_FILL_ALLOWED;
                // The fill is on just for the two filled kinds, so a shape that allows no fill
                // also has none.
                shape->fHasFill = c.shown == FILLED || c.shown == NO_OUTLINE;
                shape->fHasOutline = c.shown != NO_OUTLINE;
            }
            Update(style);
            const Expect& e = c.expect;
            EXPECT_EQ(style.fFillBox->IsEnabled(), e.fillBox);
            EXPECT_EQ(style.fFillBox->Value(), e.fillBoxOn);
            EXPECT_EQ(style.fFillSwatch->IsEnabled(), e.fillSwatch);
            EXPECT_EQ(style.fStrokeBox->IsEnabled(), e.strokeBox);
            EXPECT_EQ(style.fStrokeBox->Value(), e.strokeBoxOn);
            EXPECT_EQ(style.fLineSwatch->IsEnabled(), e.lineSwatch);
            EXPECT_EQ(style.fWidthField->IsEnabled(), e.width);
            EXPECT_EQ(style.fRoundCapsBox->IsEnabled(), e.roundCaps);
            EXPECT_EQ(style.fThicknessField->IsEnabled(), e.thickness);
            // An enabled field shows the thickness of what is on display; a disabled one is left
            // empty and not at zero.
            if (e.thickness)
                EXPECT_NEAR(style.fThicknessField->FloatValue(), c.shown == DEFAULTS ? 0.125f : 0.3f, 1e-4);
            else
                EXPECT_STREQ(style.fThicknessField->Value(), "");
            EXPECT_EQ(style.fEffects[0].popup->Menu()->FirstCheckedMsg(), e.effect1);
            EXPECT_EQ(style.fEffects[1].popup->Menu()->FirstCheckedMsg(), 10202);
            EXPECT_EQ(style.fEffects[0].popup->IsEnabled(), e.effect1Popup);
            EXPECT_EQ(style.fEffects[0].editButton->IsEnabled(), e.effect1Edit);
            EXPECT_FALSE(style.fEffects[1].editButton->IsEnabled()) << "an empty slot";
            EXPECT_EQ(style.fEffects[2].popup->IsEnabled(), e.lineEffectPopup);
            // The remembered index must match the checked item after each update, for the three
            // effect popups alike.
            for (const auto& effect : style.fEffects)
                EXPECT_EQ(effect.lastEffectIndex, effect.popup->Menu()->FirstChecked());
            EXPECT_TRUE(style.fCopyButton->IsEnabled());
            EXPECT_FALSE(style.fPasteButton->IsEnabled()) << "nothing copied";
            // The copied style is set directly, without the Copy button. The Paste button notices
            // it at the next update of the controls.
            style.fCopiedStyle = std::make_unique<K_Style>();
            style.UpdateControls();
            EXPECT_TRUE(style.fPasteButton->IsEnabled());

            // Back to one empty vector layer.
            if (c.shown == MATERIAL) {
                // The 3D layer was added after the vector layer, so it has index 1.
                KavoLayer* solid = window.document->Layer(1);
                ScriptInterface(window.document, nullptr).DeleteLayer(solid);
            } else if (c.shown != DEFAULTS) {
                layer.Mesh().DeleteShape(layer.Mesh().GetNumShapes() - 1);
            }
            // The vector layer is made current again before the palette is updated, so that the
            // palette stops showing the material or shape that was just deleted.
            window.document->SetSelLayer(&layer);
            layer.f3DMode = VECTOR3D_NONE;
            Update(style);
        }
    });
}

// The first half shows a 3D layer with two materials, the first of them unnamed; the second half
// returns to the vector layer, whose list is built from shapes.
TEST_F(StyleRun, A3DLayerShowsItsSelectedOrFirstMaterialAndListsItsMaterials)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Install(window, nullptr, true);
        auto* solid = new Mesh3DLayer;
        window.document->AddLayer(solid);
        K_Mesh3D& mesh = solid->fMesh;
        K_Material3D* first = mesh.Material(0);
        // An empty name makes the palette use its substitutes, "Default 3D Material" on the label
        // and "Default" in the list.
        first->name.Set("");
        first->color = rgb_color { 10, 20, 30, 255 };
        first->edgeColor = rgb_color { 40, 50, 60, 255 };
        first->edgeWidth = 0.01f;
        K_Material3D* second = mesh.CreateNewMaterial("Skin");
        // With no material selected, the palette has to fall back on the first one and mark it as
        // selected.
        for (int32_t i = 0; i < mesh.CountMaterials(); ++i)
            mesh.Material(i)->selected = false;
        window.document->SetSelLayer(solid);
        Update(style);

        EXPECT_EQ(style.fMaterial, first);
        EXPECT_TRUE(first->selected) << "the first material becomes the selected one";
        EXPECT_EQ(style.fShape, &StyleWnd::DefaultShape()) << "the defaults stand behind a material";
        EXPECT_EQ(style.fKindLabel->fText, QV_String("Default 3D Material"));
        EXPECT_TRUE(Same(style.fFillSwatch->Value(), first->color));
        EXPECT_TRUE(Same(style.fLineSwatch->Value(), first->edgeColor));
        // The field is rounded to hundredths, so it may differ from the exact product by up to
        // half a hundredth.
        EXPECT_NEAR(style.fWidthField->FloatValue(), 0.01f * window.document->Height(), 0.005);
        // The reference is used again after the switch to the vector layer, so the menu itself
        // must stay and have its items replaced.
        QV_Menu& shapes = *style.fShapesPopup->Menu();
        ASSERT_EQ(shapes.CountItems(), 3);
        EXPECT_EQ(shapes.CodeAt(0), 8100);
        EXPECT_EQ(shapes.LabelAt(0), QV_String("<None>"));
        EXPECT_EQ(shapes.CodeAt(1), 8101);
        EXPECT_EQ(shapes.LabelAt(1), QV_String("Default"));
        EXPECT_EQ(shapes.CodeAt(2), 8102);
        EXPECT_EQ(shapes.LabelAt(2), QV_String("Skin"));

        // The first material's Stroke box follows the layer's edge options, any other its own flag.
        const struct {
            // For the first material any one of the three edge options ticks the box, and so does
            // its own drawEdges flag, as the fifth row shows. The sixth row sets all three options
            // for the second material, which stays unticked because its own flag is off.
            bool selectSecond;
            bool silhouette, material, crease;
            bool drawEdges;
            bool checked;
        } strokes[] = {
            { false, false, false, false, false, false }, { false, true, false, false, false, true },
            { false, false, true, false, false, true },   { false, false, false, true, false, true },
            { false, false, false, false, true, true },   { true, true, true, true, false, false },
            { true, false, false, false, true, true },
        };
        for (const auto& s : strokes) {
            solid->f3DOptions.fSilhouetteEdges = s.silhouette;
            solid->f3DOptions.fMaterialEdges = s.material;
            solid->f3DOptions.fCreaseEdges = s.crease;
            K_Material3D* shown = s.selectSecond ? second : first;
            shown->drawEdges = s.drawEdges;
            // Exactly one material is selected in each row, so the palette does not have to use
            // its fallback.
            first->selected = !s.selectSecond;
            second->selected = s.selectSecond;
            style.UpdateControls();
            EXPECT_EQ(style.fMaterial, shown);
            EXPECT_EQ(style.fStrokeBox->Value(), s.checked) << s.selectSecond << s.silhouette << s.material << s.crease;
        }
        EXPECT_EQ(style.fKindLabel->fText, QV_String("Skin"));

        // A vector layer lists its named shapes only.
        MeshLayer& vector = FirstLayer(window);
        // The unnamed shape is there to be skipped: the list ends up with "<None>" and "Hat", two
        // items for two shapes.
        AddShape(vector.Mesh(), 0.0f)->fName.Set("");
        AddShape(vector.Mesh(), 0.5f)->fName.Set("Hat");
        window.document->SetSelLayer(&vector);
        Update(style);
        EXPECT_EQ(style.fMaterial, nullptr);
        ASSERT_EQ(shapes.CountItems(), 2);
        EXPECT_EQ(shapes.CodeAt(1), 8101);
        EXPECT_EQ(shapes.LabelAt(1), QV_String("Hat"));
    });
}

// A colour with one key is the same at every frame, so a frame change need not touch the controls.
// From two keys on, in either colour, they have to be refreshed.
TEST_F(StyleRun, OnlyAnAnimatedColourRefreshesTheControlsAsTheFrameChanges)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Install(window);
        K_Style& shown = *style.fStyle;
        const struct {
            int32_t fillKeys;
            int32_t lineKeys;
            bool refreshed;
        } cases[] = { { 1, 1, false }, { 2, 1, true }, { 1, 2, true }, { 3, 3, true } };
        for (const auto& c : cases) {
            // Clear(0) leaves one key, so the loops below start at 1. With three keys wanted, they
            // add the ones at frames 10 and 20.
            shown.fFillCol.Clear(0);
            shown.fLineCol.Clear(0);
            for (int32_t k = 1; k < c.fillKeys; ++k)
                shown.fFillCol.SetValue(k * 10, rgb_color { 1, 2, 3, 255 });
            for (int32_t k = 1; k < c.lineKeys; ++k)
                shown.fLineCol.SetValue(k * 10, rgb_color { 1, 2, 3, 255 });
            // The text "77" is a marker put in by hand. A refresh overwrites it with the real
            // width, so if it is still there, no refresh took place.
            style.fWidthField->SetValue("77");
            style.RefreshIfAnimated();
            EXPECT_EQ(std::string(style.fWidthField->Value()) != "77", c.refreshed) << c.fillKeys << c.lineKeys;
        }
    });
}

// The steps go from 5 to 4 and then through 5 to 6, one pixel each.
TEST_F(StyleRun, TheBracketKeysStepTheWidthFieldAndApplyIt)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Install(window);
        style.fWidthField->SetValue(5.0f);
        style.DecreaseLineWidth();
        EXPECT_FLOAT_EQ(style.fWidthField->FloatValue(), 4.0f);
        style.IncreaseLineWidth();
        style.IncreaseLineWidth();
        EXPECT_FLOAT_EQ(style.fWidthField->FloatValue(), 6.0f);
        // Three steps send three messages. Setting the field to 5 by hand sends none, so changing
        // the text does not apply it by itself.
        EXPECT_EQ(style.fSent, (std::vector<int32_t> { 8008, 8008, 8008 }));
    });
}

// The docked palette and the canvas belong to the same layer and share its one focus view. An
// update may take the focus away only when it lies in one of the palette's own fields.
TEST_F(StyleRun, SettingTheControlsTakesTheFocusFromThePalettesFieldsOnly)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Install(window);
        MainLayer& layer = *window.mainLayer;
        QV_View* canvas = layer.fActiveView;
        ASSERT_NE(canvas, nullptr);
        layer.SetFocusView(canvas);
        style.UpdateControls();
        // Clearing the layer's focus without looking at its owner would take the keyboard from the
        // canvas each time the palette is refreshed.
        EXPECT_EQ(layer.FocusView(), canvas) << "the canvas shares the layer of the docked palette";
        layer.SetFocusView(style.fWidthField);
        ASSERT_EQ(layer.FocusView(), style.fWidthField);
        style.UpdateControls();
        // The focus is dropped and not handed on to the canvas, and the field itself must also
        // know that it has lost it.
        EXPECT_EQ(layer.FocusView(), nullptr);
        EXPECT_FALSE(style.fWidthField->IsFocused());
    });
}

// Both swatches go through the same steps, which differ in the message sent: 8003 for the fill and
// 8007 for the line.
TEST_F(StyleRun, BothSwatchesTakeThePickersColourAndTellThePalette)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Install(window);
        const struct {
            QV_ColorSwatch* swatch;
            int32_t message;
            rgb_color picked;
        } cases[] = { { style.fFillSwatch, 8003, { 12, 34, 56, 200 } }, { style.fLineSwatch, 8007, { 65, 43, 21, 90 } } };
        for (const auto& c : cases) {
            style.fSent.clear();
            test::ModalAnswers answers;
            // The answer is prepared before the click, because the picker is modal and runs inside
            // MouseUp. It sets the colour, updates the picker's widgets from it and closes with
            // OK.
            test::ModalAnswer& answer = answers.Answer<QV_ColorPicker>(window, [&](QV_ColorPicker& picker) {
                picker.fColor = c.picked;
                picker.UpdateWidgets(false);
                return MSG_OK;
            });
            c.swatch->MouseUp(2, 2, MOUSE_BUTTON_LEFT, 0, nullptr);
            ASSERT_TRUE(answer.fShown);
            // The alpha is taken from the picker as well, 200 and 90 here, unlike a pick from the
            // swatches picture, which keeps the swatch's alpha.
            EXPECT_TRUE(Same(c.swatch->Value(), c.picked)) << c.message;
            EXPECT_EQ(style.fSent, std::vector<int32_t> { c.message });
        }
    });
}

// The layout is switched twice, once docked by a real click and once floating by message. The
// swatches menu and picture must survive both, although the controls around them are replaced.
TEST_F(StyleRun, SwitchingLayoutsKeepsTheSwatchesAndFitsTheDockedOrFloatingPalette)
{
    test::StyleRun::WritePicture(SwatchesFolder() + "/grey.png", 4, 2, { { 128, 128, 128, 255 } });
    RunApp([](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Install(window);
        // The pointer is kept for comparison: after each switch the new popup has to hold this
        // same menu.
        QV_Menu* menu = StyleWnd::SwatchesMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(StyleWnd::SwatchesImage().Width(), 4);
        const int32_t simpleHeight = style.Height();
        EXPECT_EQ(style.fShapesPopup, nullptr);

        // A real click on the Advanced box, through the main layer.
        MainLayer& layer = *window.mainLayer;
        // The position of the box is read before the click, because the click replaces the layout
        // that the box belongs to.
        const QV_Rect box = style.fAdvancedBox->WindowRect();
        layer.MouseDown(box.left + 4, box.top + 4, MOUSE_BUTTON_LEFT, 0, nullptr);
        layer.MouseUp(box.left + 4, box.top + 4, MOUSE_BUTTON_LEFT, 0, nullptr);
        EXPECT_TRUE(KavoPrefs::AdvancedStyle);
        ASSERT_NE(style.fShapesPopup, nullptr);
        EXPECT_TRUE(style.fAdvancedBox->Value());
        EXPECT_EQ(style.fSwatchesPopup->Menu(), menu) << "the same menu";
        // The menu is kept while its popup is new, so its target has to be moved too, or a chosen
        // item would be sent to the old popup.
        EXPECT_EQ(menu->Target(), style.fSwatchesPopup);
        EXPECT_EQ(StyleWnd::SwatchesImage().Width(), 4);
        EXPECT_EQ(style.Height(), style.fLayout->Height());
        EXPECT_GT(style.Height(), simpleHeight);
        EXPECT_EQ(style.Frame().right, layer.Width() - 1) << "laid out again against the right edge";
        EXPECT_EQ(style.fKindLabel->fText, QV_String("DEFAULTS (For new shapes)")) << "refreshed";

        style.Float();
        ASSERT_NE(style.FloatingWindow(), nullptr);
        // A real click would change the box and send the message; here both are done by hand, with
        // the value first, since the handler takes the new layout from it.
        style.fAdvancedBox->SetValue(false);
        style.SendWhat(8021);
        EXPECT_FALSE(KavoPrefs::AdvancedStyle);
        EXPECT_EQ(style.fShapesPopup, nullptr);
        EXPECT_EQ(style.fSwatchesPopup->Menu(), menu);
        EXPECT_EQ(style.Height(), simpleHeight);
        // The client rectangle includes its last row and column, hence the plus one when it is
        // compared with the size of the layout.
        const QV_Rect client = style.FloatingWindow()->ClientRect();
        EXPECT_EQ(client.right - client.left + 1, style.fLayout->Width());
        EXPECT_EQ(client.bottom - client.top + 1, simpleHeight);
    });
}

// The four palettes go through the same steps, each with its own key in the user settings.
TEST_F(StyleRun, ClosingAFloatingPalettesWindowRecordsThatItNoLongerDocks)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        struct Case {
            const char* key;
            // A function and not a stored pointer, so that the window's member can be read again
            // after the palette has gone.
            std::function<PalettePanel*()> panel;
        };
        const Case cases[] = {
            { "StyleWnd_Docked", [&] { return static_cast<PalettePanel*>(window.stylePanel); } },
            { "LayerWnd_Docked", [&] { return static_cast<PalettePanel*>(window.layerPanel); } },
            { "ToolWnd_Docked", [&] { return static_cast<PalettePanel*>(window.toolPanel); } },
            { "TimelineWnd_Docked", [&] { return static_cast<PalettePanel*>(window.timelinePanel); } },
        };
        for (const Case& c : cases) {
            PalettePanel* panel = c.panel();
            ASSERT_NE(panel, nullptr) << c.key;
            panel->Float();
            ASSERT_NE(panel->FloatingWindow(), nullptr);
            // The setting is made true first, so the false found afterwards must have been written
            // when the window closed.
            kavownd::UserSettings().Set(c.key, true);
            // The local panel pointer is not used after this call; the check below reads the
            // window's member, which has to be null by then.
            panel->FloatingWindow()->DestroyWindow();
            EXPECT_EQ(c.panel(), nullptr) << c.key << ": forgotten";
            // Starting from true makes the read count: GetBool must find the key and overwrite the
            // variable.
            bool docked = true;
            EXPECT_TRUE(kavownd::UserSettings().GetBool(c.key, docked));
            EXPECT_FALSE(docked) << c.key;
        }
    });
}

// A shown shape that is deleted, alone or with its layer while a 3D layer is current, is never
// read again: what reads the shown style finds the defaults or the material.
TEST_F(StyleRun, AShownShapeThatGoesIsDroppedNotRead)
{
    // One plain red picture gives the last click of the test a known colour to pick.
    test::StyleRun::WritePicture(SwatchesFolder() + "/red.png", 4, 2, { { 250, 0, 0, 255 } });
    RunApp([](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Install(window);
        MeshLayer& first = FirstLayer(window);
        auto show = [&](K_Shape* shape) {
            shape->fSelected = true;
            // Without an outline, a click in the brush area of this shape would send nothing. When
            // 8012 does arrive after the shape is deleted, it must come from the defaults.
            shape->fHasOutline = false;
            window.UpdateAllViews(false);
            ASSERT_EQ(style.fShape, shape);
        };
        // Everything that reads what is shown: drawing, the frame step, the controls, a click.
        auto readAll = [&] {
            // Drawing comes first, so it meets the deleted shape before any update of the controls
            // could have replaced it.
            style.Render();
            style.RefreshIfAnimated();
            style.UpdateControls();
            EXPECT_EQ(style.fShape, &StyleWnd::DefaultShape());
            const QV_Point brush = In(style, style.fBrushArea, 3, 3);
            style.DispatchMouseDown(brush.x, brush.y, MOUSE_BUTTON_LEFT, 0, nullptr);
            style.DispatchMouseUp(brush.x, brush.y, MOUSE_BUTTON_LEFT, 0, nullptr);
        };

        // The shape alone, with no update in between. The click opens the defaults' brush
        // settings, which are cancelled.
        show(AddShape(first.Mesh(), 0.0f));
        // No view is updated after this, so the palette has had no notice of the deletion when
        // readAll starts.
        first.Mesh().DeleteShape(0);
        test::ModalAnswers answers;
        // The click inside readAll opens a modal dialog, so its answer must be waiting beforehand.
        test::ModalAnswer& brushSettings = answers.Answer(window, MSG_CANCEL);
        readAll();
        EXPECT_EQ(style.fSent, std::vector<int32_t> { 8012 }) << "the defaults' brush";
        EXPECT_TRUE(brushSettings.fShown);

        // The shape's layer, once a 3D layer is current: the material is edited.
        show(AddShape(first.Mesh(), 0.0f));
        auto* solid = new Mesh3DLayer;
        window.document->AddLayer(solid);
        window.document->SetSelLayer(solid);
        // The palette turns to the material while the old shape still exists; the shape goes in
        // the next step together with its layer.
        window.UpdateAllViews(false);
        // The reference to the first layer is no longer valid after this call and is not used
        // again.
        ScriptInterface(window.document, nullptr).DeleteLayer(&first);
        ASSERT_EQ(window.document->fSelLayer, solid);
        style.fSent.clear();
        readAll();
        ASSERT_EQ(style.fMaterial, solid->fMesh.Material(0));
        EXPECT_TRUE(style.fSent.empty()) << "no brush for a material";
        // The picture is 4 by 2 and shown unscaled, so one pixel in from its corner is still
        // inside. With a material on show, the pick goes through the fill swatch and sends 8003
        // just as it does for a shape.
        const QV_Rect swatches = style.SwatchesRect();
        style.DispatchMouseDown(swatches.left + 1, swatches.top + 1, MOUSE_BUTTON_LEFT, 0, nullptr);
        style.DispatchMouseUp(swatches.left + 1, swatches.top + 1, MOUSE_BUTTON_LEFT, 0, nullptr);
        EXPECT_TRUE(Same(style.fFillSwatch->Value(), rgb_color { 250, 0, 0, 255 }));
        EXPECT_EQ(style.fSent, std::vector<int32_t> { 8003 });
    });
}

} // namespace
