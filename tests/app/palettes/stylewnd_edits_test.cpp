// The style palette's edits in a running main window: colours keyed at the channel's frame,
// widths and thicknesses clamped, the check boxes, renaming, Copy, Paste and Reset, the Shapes
// menu and the 3D materials, each with its undo levels, modified mark and messages.
#include <cmath>
#include <string>

#include "app/mainlayer/mainlayer.h"
#include "app/palettes/timelinewnd.h"
#include "framework/core/values/rgb_color.h"
#include "framework/gui/dialogs/qv_colorpicker.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "tests/app/dialogs/commanddialogsupport.h"
#include "tests/app/mainlayer/mainlayer_commands_fixture.h"
#include "tests/app/modalanswer.h"
#include "tests/app/palettes/stylewndtest.h"

namespace {

using test::EditOutcome;
using test::SameColor;
using test::StyleRun;

// The two colours differ in all four components, alpha included, so one can't pass for the other
// where a test checks which edit a channel holds.
constexpr rgb_color kRed { 200, 10, 20, 255 };
constexpr rgb_color kBlue { 10, 20, 220, 128 };

// The helpers are static because the tests run inside lambdas that capture nothing: without a this
// pointer, only static members of the fixture can be called there.
class StyleEdits : public StyleRun {
protected:
    // The palette in the advanced layout over the scene, showing the shape (null: the defaults).
    static test::ProbeStyle& Show(KavoWnd& window, Scene& scene, K_Shape* shape)
    {
        // The palette is installed first, then the selection is made, and Update comes last so
        // that the palette takes up the shape just selected. A test that changes the selection or
        // the style afterwards has to call Update again.
        test::ProbeStyle& style = Install(window, nullptr, true);
        scene.Select(shape);
        Update(style);
        // A null shape means the palette falls back to the shared default shape, so fShape is not
        // expected to be null. EXPECT is used because an ASSERT would return without a value,
        // which a function returning a reference does not allow.
        EXPECT_EQ(style.fShape, shape ? shape : &StyleWnd::DefaultShape());
        return style;
    }
    // Hands the palette a message directly, as if a control had sent it. The handler reads the
    // control's present value, so a test sets the swatch, box or field before calling this.
    static void Send(StyleWnd& style, int32_t what)
    {
        QV_Message message(what);
        style.HandleMessage(&message);
    }
    // Sets the text before sending, because the message carries only its code and the handler has
    // to find the new text in the field.
    static void Type(StyleWnd& style, QV_TextControl* field, const char* text, int32_t what)
    {
        field->SetValue(text);
        Send(style, what);
    }
};

// Runs the same two edits, red at frame 0 and blue at frame 24, over the fill and the line
// channel. For the defaults only the first edit is made.
TEST_F(StyleEdits, AColourEditKeysItsChannelAtTheChannelsFrameAndTellsTheTimeline)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        // An outcome lists the undo levels added, whether the document was marked modified, and
        // the messages that reached the owner. A shape's colour adds a second message for its
        // channel, 10034 for fill and 10036 for line, while the defaults send 1001 alone.
        const struct {
            const char* what;
            bool line;
            bool defaults;
            EditOutcome outcome;
        } cases[] = {
            { "fill of a shape", false, false, { 1, true, { 1001, 10034 } } },
            { "line of a shape", true, false, { 1, true, { 1001, 10036 } } },
            // The defaults are no part of the layer: nothing to undo, no channel to mark.
            { "fill of the defaults", false, true, { 0, true, { 1001 } } },
            { "line of the defaults", true, true, { 0, true, { 1001 } } },
        };
        Scene scene(window, 240);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            window.document->SetCurFrame(0);
            // Show gets null for the defaults, so fStyle is either the plain shape's own style or
            // that of the shared default shape. The channel and swatch below are picked from
            // whichever it is.
            test::ProbeStyle& style = Show(window, scene, c.defaults ? nullptr : scene.plain);
            K_Style& shown = *style.fStyle;
            AnimColor& channel = c.line ? shown.fLineCol : shown.fFillCol;
            QV_ColorSwatch* swatch = c.line ? style.fLineSwatch : style.fFillSwatch;
            const int32_t message = c.line ? StyleWnd::MSG_LINE_COLOR : StyleWnd::MSG_FILL_COLOR;
            // Starts the channel afresh, so that the two keys counted below are the ones made by
            // this row's edits.
            channel.Clear(0);
            // Zeroed in each pass, since the timeline keeps the last command it was given. A value
            // left by the row before would look like a message in the rows for the defaults, which
            // expect 0.
            window.timelinePanel->fLastChannelCommand = 0;

            swatch->SetValue(kRed);
            EXPECT_EQ(Edit(style, *window.document, [&] { Send(style, message); }), c.outcome);
            if (c.defaults) {
                EXPECT_EQ(window.timelinePanel->fLastChannelCommand, 0);
                continue;
            }
            // The timeline must have received the same channel code that ends the owner's list,
            // for example 10034 for the fill.
            EXPECT_EQ(window.timelinePanel->fLastChannelCommand, c.outcome.toOwner.back());
            window.document->SetCurFrame(24);
            window.UpdateAllViews(false);
            // The channel keeps a current frame of its own, and that is where the edit puts its
            // key. If it had not followed the document to 24, the blue would replace the red key
            // at 0, so the test stops here.
            ASSERT_EQ(channel.GetCurFrame(), 24);
            swatch->SetValue(kBlue);
            // The second key gives the same outcome as the first, one undo level and not two: Edit
            // reports what this one action did, not a running total.
            EXPECT_EQ(Edit(style, *window.document, [&] { Send(style, message); }), c.outcome);
            ASSERT_EQ(channel.CountKeys(), 2);
            EXPECT_EQ(channel.GetKeyWhen(0), 0);
            EXPECT_EQ(channel.GetKeyWhen(1), 24);
            EXPECT_TRUE(SameColor(channel.Value(), kBlue));
            // Going back to frame 0 shows that the second edit made a new key and did not recolour
            // the first.
            window.document->SetCurFrame(0);
            EXPECT_TRUE(SameColor(channel.Value(), kRed));
        }
    });
}

// Contrasts two ways of choosing a fill colour: a drag, where several colour changes share one
// undo level, and the picker, whose single answer gets a level of its own.
TEST_F(StyleEdits, ADragOverTheSwatchesIsOneUndoStepWhileThePickersColourRecordsItsOwn)
{
    // A picture two pixels wide and one high gives the drag exactly two colours to cross: it
    // starts on red and ends on green.
    WritePicture(SwatchesFolder() + "/two.png", 2, 1, { kRed, { 0, 250, 0, 255 } });
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Scene scene(window, 240);
        // The swatches image is shared by the palettes, so it is dropped before one is shown. The
        // width check below confirms that the two-pixel picture is the one in use.
        StyleWnd::SwatchesImage().Free();
        test::ProbeStyle& style = Show(window, scene, scene.plain);
        const QV_Rect rect = style.SwatchesRect();
        // The right edge is inclusive, hence the + 1: a rectangle from 10 to 11 covers two pixels.
        // The drag relies on left + 1 still being inside.
        ASSERT_EQ(rect.right - rect.left + 1, 2);
        const EditOutcome drag = Edit(style, *window.document, [&] {
            style.DispatchMouseDown(rect.left, rect.top, MOUSE_BUTTON_LEFT, 0, nullptr);
            style.DispatchMouseMoved(rect.left + 1, rect.top, 0, nullptr);
            style.DispatchMouseUp(rect.left + 1, rect.top, MOUSE_BUTTON_LEFT, 0, nullptr);
        });
        // Three mouse events give two colour changes, so the pair of messages comes twice, yet
        // there is only one undo level. Recording a level for each change would make the user undo
        // a drag pixel by pixel.
        EXPECT_EQ(drag, (EditOutcome { 1, true, { 1001, 10034, 1001, 10034 } })) << "the press recorded the step";
        EXPECT_TRUE(SameColor(scene.plain->fMyStyle.fFillCol.Value(), rgb_color { 0, 250, 0, 255 }));

        test::ModalAnswers answers;
        // The answer is registered before the click, because the picker is modal and the click
        // does not return until it closes. The lambda sets the colour, refreshes the picker's
        // widgets from it and ends the dialog with OK.
        answers.Answer<QV_ColorPicker>(window, [](QV_ColorPicker& picker) {
            picker.fColor = kBlue;
            picker.UpdateWidgets(false);
            return MSG_OK;
        });
        // Releasing the button inside the fill swatch is what opens the picker, so no press is
        // needed first.
        const EditOutcome picked =
            Edit(style, *window.document, [&] { style.fFillSwatch->MouseUp(2, 2, MOUSE_BUTTON_LEFT, 0, nullptr); });
        EXPECT_EQ(picked, (EditOutcome { 1, true, { 1001, 10034 } }));
        EXPECT_TRUE(SameColor(scene.plain->fMyStyle.fFillCol.Value(), kBlue));
    });
}

// Checks three forms of one width in each row: the text typed, the clamped pixel value shown in
// the field, and the stored value, which is the pixels divided by the frame height.
TEST_F(StyleEdits, TheWidthIsClampedShownInPixelsAndStoredAsAFractionOfTheFrameHeight)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        // Says what the palette shows in a row. DEFAULTS and MATERIAL both pass a null shape to
        // Show, and MATERIAL then selects the 3D layer as well.
        enum Shown { PLAIN, WIDTHS, DEFAULTS, MATERIAL };
        // The field's range is 0.25 to 256 pixels: 300 becomes 256 and 0.1 becomes 0.25. Only the
        // row for the defaults records no undo level.
        const struct {
            const char* what;
            int32_t height;
            Shown shown;
            const char* typed;
            float field;
            int32_t undoLevels;
        } cases[] = {
            { "too wide", 240, PLAIN, "300", 256.0f, 1 },
            { "too thin", 240, PLAIN, "0.1", 0.25f, 1 },
            { "point widths scaled", 240, WIDTHS, "6", 6.0f, 1 },
            { "a higher frame", 480, WIDTHS, "6", 6.0f, 1 },
            { "the defaults", 240, DEFAULTS, "3", 3.0f, 0 },
            { "a material", 240, MATERIAL, "300", 256.0f, 1 },
        };
        Scene scene(window, 240);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // The height is set anew for each row, because the same 6 pixels are stored as 6 / 240
            // = 0.025 in one frame and as 6 / 480 = 0.0125 in the higher one.
            window.document->SetShape(window.document->Width(), c.height);
            K_Shape* shape = c.shown == PLAIN ? scene.plain : c.shown == WIDTHS ? scene.widths : nullptr;
            test::ProbeStyle& style = Show(window, scene, shape);
            if (c.shown == MATERIAL) {
                window.document->SetSelLayer(scene.solid);
                Update(style);
                ASSERT_EQ(style.fMaterial, scene.solid->fMesh.Material(0));
            }
            // Read before the edit, since it is the divisor for the scaling of the point widths
            // and the edit overwrites it.
            const float old = style.fStyle->fLineWidth;
            std::vector<float> keys;
            // The four point widths are noted in each row, whichever shape is shown, so that the
            // rows for other shapes can prove them untouched.
            for (int32_t i = 0; i < 4; ++i)
                keys.push_back(scene.PointOf(*scene.widths, i)->fWidth.GetValue(0));

            const EditOutcome outcome = Edit(
                style, *window.document, [&] { Type(style, style.fWidthField, c.typed, StyleWnd::MSG_LINE_WIDTH); });
            EXPECT_EQ(outcome, (EditOutcome { c.undoLevels, true, { 1001 } }));
            EXPECT_FLOAT_EQ(style.fWidthField->FloatValue(), c.field);
            // The fraction is taken from the clamped value, not from the typed one. It may exceed
            // 1: 256 pixels in a frame of 240 are stored as about 1.067.
            const float stored = c.field / c.height;
            EXPECT_FLOAT_EQ(style.fStyle->fLineWidth, stored);
            // With a material shown the width is stored twice, in the default style that fStyle
            // points to and in the material's edge width.
            if (c.shown == MATERIAL) {
                EXPECT_FLOAT_EQ(scene.solid->fMesh.Material(0)->edgeWidth, stored);
            }
            for (int32_t i = 0; i < 4; ++i) {
                // Point widths keep their proportion to the line width. The shape starts at 0.01,
                // so a new width of 0.025 multiplies each key by 2.5, and 0.0125 multiplies it by
                // 1.25.
                const float expected = c.shown == WIDTHS ? keys[i] * stored / old : keys[i];
                EXPECT_FLOAT_EQ(scene.PointOf(*scene.widths, i)->fWidth.GetValue(0), expected) << i;
            }
            // Puts the line width and the point keys back together, so that the next row starts
            // from the same pair. Restoring only one of them would leave widths that no longer
            // match the ratio.
            scene.widths->fMyStyle.fLineWidth = 0.01f;
            for (int32_t i = 0; i < 4; ++i)
                scene.PointOf(*scene.widths, i)->fWidth.SetValue(0, keys[i]);
        }
        // Without a document only the field is clamped.
        StyleWnd alone(&window, nullptr);
        // Earlier rows have already changed the shared defaults, so the check compares with the
        // value found here and not with a fixed number.
        const float before = StyleWnd::DefaultShape().fMyStyle.fLineWidth;
        Type(alone, alone.fWidthField, "999", StyleWnd::MSG_LINE_WIDTH);
        EXPECT_FLOAT_EQ(alone.fWidthField->FloatValue(), 256.0f);
        // With no document there is no frame height to divide by, so the clamped 256 stays in the
        // field and the defaults keep their width.
        EXPECT_FLOAT_EQ(StyleWnd::DefaultShape().fMyStyle.fLineWidth, before);
    });
}

// Thickness is an animated channel, unlike the line width, so the typed value lands in a key at
// the current frame and the owner gets a channel message, 10046, besides 1001.
TEST_F(StyleEdits, TheThicknessIsClampedAndKeyedAtTheShapesFrame)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Scene scene(window, 240);
        scene.vector.f3DMode = VECTOR3D_EXTRUDE;
        // The range is 0.001 to 100, so a typed 0 does not make the shape flat. The first two rows
        // write the same key at frame 0, one over the other, and the third adds a key at frame 12.
        const struct {
            const char* typed;
            int32_t frame;
            float stored;
        } cases[] = { { "0", 0, 0.001f }, { "200", 0, 100.0f }, { "0.5", 12, 0.5f } };
        for (const auto& c : cases) {
            window.document->SetCurFrame(c.frame);
            test::ProbeStyle& style = Show(window, scene, scene.plain);
            const EditOutcome outcome = Edit(
                style, *window.document, [&] { Type(style, style.fThicknessField, c.typed, StyleWnd::MSG_THICKNESS); });
            EXPECT_EQ(outcome, (EditOutcome { 1, true, { 1001, 10046 } })) << c.typed;
            EXPECT_FLOAT_EQ(style.fThicknessField->FloatValue(), c.stored) << c.typed;
            // HasKey shows that a key sits at this very frame, which the value read on the next
            // line would not tell by itself.
            EXPECT_TRUE(scene.plain->f3DThickness.HasKey(c.frame)) << c.typed;
            EXPECT_FLOAT_EQ(scene.plain->f3DThickness.GetValue(c.frame), c.stored) << c.typed;
        }
        // Frame 0 holds 100, from the second row, and not the 0.001 of the first: a later edit at
        // the same frame replaces the key.
        EXPECT_FLOAT_EQ(scene.plain->f3DThickness.GetValue(0), 100.0f) << "the later key left frame 0 alone";
    });
}

// The rows run in pairs, off and then on, over one shape and one palette, so the second of each
// pair undoes the first and leaves its setting on for the rows after it.
TEST_F(StyleEdits, RoundCapsFillAndStrokeAreOneUndoStepEachAndRedraw)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Scene scene(window, 240);
        const struct {
            const char* what;
            int32_t message;
            bool on;
        } cases[] = {
            { "round caps off", StyleWnd::MSG_ROUND_CAPS, false }, { "round caps on", StyleWnd::MSG_ROUND_CAPS, true },
            { "fill off", StyleWnd::MSG_FILL, false },             { "fill on", StyleWnd::MSG_FILL, true },
            { "stroke off", StyleWnd::MSG_STROKE, false },         { "stroke on", StyleWnd::MSG_STROKE, true },
        };
        test::ProbeStyle& style = Show(window, scene, scene.plain);
        K_Shape& shape = *scene.plain;
        for (const auto& c : cases) {
            QV_CheckBox* box = c.message == StyleWnd::MSG_ROUND_CAPS ? style.fRoundCapsBox
                : c.message == StyleWnd::MSG_FILL                   ? style.fFillBox
                                                                    : style.fStrokeBox;
            // The box is set by hand because the message is sent straight to the palette. The
            // handler takes the state from the box and does not toggle the shape's own value.
            box->SetValue(c.on);
            const EditOutcome outcome = Edit(style, *window.document, [&] { Send(style, c.message); });
            EXPECT_EQ(outcome, (EditOutcome { 1, true, { 1001 } })) << c.what;
            if (c.message == StyleWnd::MSG_ROUND_CAPS) {
                // Caps are stored as a number, 1 for round and 0 for not, while fill and outline
                // are plain flags.
                EXPECT_EQ(shape.fMyStyle.fLineCaps, c.on ? 1 : 0) << c.what;
            } else if (c.message == StyleWnd::MSG_FILL) {
                EXPECT_EQ(shape.fHasFill, c.on) << c.what;
                // Switching the fill off must also disable its swatch, and switching it on must
                // enable it again, without a further Update from the test.
                EXPECT_EQ(style.fFillSwatch->IsEnabled(), c.on) << c.what << ": the controls follow";
            } else {
                EXPECT_EQ(shape.fHasOutline, c.on) << c.what;
                EXPECT_EQ(style.fLineSwatch->IsEnabled(), c.on) << c.what << ": the controls follow";
            }
        }
    });
}

// A name typed for a shape is filtered before it is stored; one typed for the defaults is ignored
// altogether.
TEST_F(StyleEdits, RenamingDropsDoubleQuotesAndTheDefaultsCannotBeRenamed)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Scene scene(window, 240);
        test::ProbeStyle& style = Show(window, scene, scene.plain);
        const EditOutcome outcome = Edit(style, *window.document, [&] {
            Type(style, style.fNameField, "The \"big\" hat", StyleWnd::MSG_NAME);
        });
        // A new name sends 1006 and not the 1001 of the style edits, but it still counts as one
        // undo level and marks the document.
        EXPECT_EQ(outcome, (EditOutcome { 1, true, { 1006 } }));
        EXPECT_EQ(scene.plain->fName, QV_String("The big hat"));
        // The field must show the filtered name too, or it would disagree with what the shape now
        // holds.
        EXPECT_STREQ(style.fNameField->Value(), "The big hat");
        EXPECT_EQ(style.fShapesPopup->Menu()->ItemLabel(8101), QV_String("The big hat")) << "everything updated";

        test::ProbeStyle& defaults = Show(window, scene, nullptr);
        const EditOutcome none = Edit(defaults, *window.document, [&] {
            Type(defaults, defaults.fNameField, "Defaults", StyleWnd::MSG_NAME);
        });
        // The empty outcome means no undo level, no modified mark and no message, although the
        // field was given a text.
        EXPECT_EQ(none, EditOutcome {});
        EXPECT_TRUE(StyleWnd::DefaultShape().fName.IsEmpty());
    });
}

// Copies from the linked shape, pastes onto one that has a name, a brush and point widths of its
// own, and then pastes once more after a named style has gone.
TEST_F(StyleEdits, CopyAndPasteCarryTheStyleThicknessAndNamedStylesButNotTheName)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Scene scene(window, 240);
        test::ProbeStyle& style = Show(window, scene, scene.linked);
        // This has to come before the first Copy: Paste with nothing stored must do nothing, so no
        // undo level is left for an empty step.
        EXPECT_EQ(Edit(style, *window.document, [&] { Send(style, StyleWnd::MSG_PASTE); }), EditOutcome {})
            << "nothing copied yet";

        K_Shape& source = *scene.linked;
        source.fMyStyle.fFillCol.SetValue(0, kRed);
        source.fMyStyle.fLineWidth = 0.03f;
        source.fMyStyle.fName.Set("Source");
        source.fMyStyle.fFillEffect1 = K_ShapeStyle::CreateStyleOfType(10203 + SS_TYPE_SOFT);
        source.f3DThickness.SetValue(0, 0.7f);
        // Compares the whole saved document, which would also show a change that the outcome's
        // undo count and modified mark miss.
        const std::string before = dialogtest::SavedText(*window.document);
        EXPECT_EQ(Edit(style, *window.document, [&] { Send(style, StyleWnd::MSG_COPY); }), EditOutcome {});
        EXPECT_EQ(dialogtest::SavedText(*window.document), before) << "Copy changes nothing";
        // Copy does not refresh the controls, so the button stays disabled although there is now
        // something to paste. It is enabled further down, after the next Update.
        EXPECT_FALSE(style.fPasteButton->IsEnabled()) << "until the controls are set again";

        K_Shape& target = *scene.widths;
        target.fMyStyle.fName.Set("Target");
        // The target gets a resolved brush so that its removal can be seen. ResolveBrush turns the
        // name into the pointer, and without the check below it a brush that never resolved would
        // make the later null test pass for nothing.
        AddBrush("Ink.png", true);
        target.fMyStyle.fBrushName.Set("Ink.png");
        target.fMyStyle.ResolveBrush();
        ASSERT_NE(target.fMyStyle.fBrush, nullptr);
        // Both values are read before the paste, because the expected point width is the old key
        // times the ratio of the new line width to the old one.
        const float key = scene.PointOf(target, 0)->fWidth.GetValue(0);
        const float oldWidth = target.fMyStyle.fLineWidth;
        scene.Select(&target);
        Update(style);
        ASSERT_EQ(style.fShape, &target);
        EXPECT_TRUE(style.fPasteButton->IsEnabled());
        EXPECT_EQ(Edit(style, *window.document, [&] { Send(style, StyleWnd::MSG_PASTE); }),
                  (EditOutcome { 1, true, { 1001 } }));
        EXPECT_TRUE(SameColor(target.fMyStyle.fFillCol.Value(), kRed));
        EXPECT_FLOAT_EQ(target.fMyStyle.fLineWidth, 0.03f);
        ASSERT_NE(target.fMyStyle.fFillEffect1, nullptr);
        // The effect has to be duplicated. If both styles held the same pointer, editing or
        // deleting the effect of one shape would reach the other.
        EXPECT_NE(target.fMyStyle.fFillEffect1, source.fMyStyle.fFillEffect1) << "an effect of its own";
        EXPECT_EQ(target.fMyStyle.fFillEffect1->StyleType(), SS_TYPE_SOFT);
        EXPECT_FLOAT_EQ(target.f3DThickness.GetValue(0), 0.7f);
        EXPECT_EQ(target.fInheritedStyleName, QV_String("Ink"));
        EXPECT_EQ(target.fInheritedStyle2, scene.paper);
        EXPECT_EQ(target.fMyStyle.fName, QV_String("Target"));
        // The brush name and the resolved pointer must be cleared together: a pointer left behind
        // would keep the old brush in use although the name is empty.
        EXPECT_TRUE(target.fMyStyle.fBrushName.IsEmpty());
        EXPECT_EQ(target.fMyStyle.fBrush, nullptr) << "no longer drawn with its former brush";
        EXPECT_EQ(style.fBrush, nullptr);
        // A pasted line width scales the point widths just as a typed one does: from 0.01 to 0.03,
        // each key is tripled.
        EXPECT_FLOAT_EQ(scene.PointOf(target, 0)->fWidth.GetValue(0), key * 0.03f / oldWidth);
        EXPECT_EQ(style.fEffects[0].popup->Menu()->FirstCheckedMsg(), 10203 + SS_TYPE_SOFT) << "the controls follow";

        // A named style removed after the copy is not linked again: the name finds nothing.
        window.document->RemoveStyle(scene.ink);
        // RemoveStyle only takes the style out of the document; freeing it is left to the caller.
        delete scene.ink;
        scene.Select(scene.plain);
        Update(style);
        Send(style, StyleWnd::MSG_PASTE);
        // The two links are handled separately. The first keeps its name with a null pointer,
        // while the second, whose style still exists, is linked as usual.
        EXPECT_EQ(scene.plain->fInheritedStyleName, QV_String("Ink"));
        EXPECT_EQ(scene.plain->fInheritedStyle, nullptr);
        EXPECT_EQ(scene.plain->fInheritedStyle2, scene.paper);
    });
}

// Gives the linked shape values that differ from the preferences, resets it and checks them one by
// one, then does the same in brief for the defaults.
TEST_F(StyleEdits, ResetRestoresThePreferenceDefaultsAtTheLayersFrameAndDropsTheLinks)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Scene scene(window, 240);
        K_Brush* brush = AddBrush("Chalk.png", false);
        // The layer's frame is the document's frame plus the offset, 10 + 5 = 15. With no offset,
        // the test could not tell a key at the layer's frame from one at the document's.
        scene.vector.SetTimingOffset(5);
        window.document->SetCurFrame(10);
        test::ProbeStyle& style = Show(window, scene, scene.linked);
        K_Style& own = scene.linked->fMyStyle;
        own.fFillCol.SetValue(15, kRed);
        own.fLineWidth = 0.05f;
        own.fLineCaps = 0;
        own.fBrushName.Set("Chalk.png");
        own.ResolveBrush();
        // Makes sure that the brush is really in place, so that the null pointer expected after
        // the reset is a change.
        ASSERT_EQ(own.fBrush, brush);
        own.fLineEffect = K_ShapeStyle::CreateStyleOfType(10203 + SS_TYPE_HALO);
        // The style was changed behind the palette's back, so the controls are refreshed before
        // Reset is sent.
        Update(style);

        EXPECT_EQ(Edit(style, *window.document, [&] { Send(style, StyleWnd::MSG_RESET); }),
                  (EditOutcome { 1, true, { 1001 } }));
        EXPECT_TRUE(scene.linked->fInheritedStyleName.IsEmpty());
        EXPECT_EQ(scene.linked->fInheritedStyle, nullptr);
        EXPECT_TRUE(scene.linked->fInheritedStyleName2.IsEmpty());
        EXPECT_EQ(scene.linked->fInheritedStyle2, nullptr);
        // Frame 15 held the red key set above, so finding the preference colour there shows that
        // this key was replaced.
        EXPECT_TRUE(SameColor(own.fFillCol.GetValue(15).AsColorStruct(), KavoGlobals::FillCol)) << "the layer's frame";
        EXPECT_TRUE(SameColor(own.fLineCol.GetValue(15).AsColorStruct(), KavoGlobals::LineCol));
        EXPECT_FLOAT_EQ(own.fLineWidth, KavoGlobals::LineWidth);
        EXPECT_EQ(own.fLineCaps, 1);
        EXPECT_TRUE(own.fBrushName.IsEmpty());
        EXPECT_EQ(own.fBrush, nullptr) << "the shape draws with no brush";
        EXPECT_EQ(style.fBrush, nullptr);
        EXPECT_EQ(own.fLineEffect, nullptr);

        // The defaults reset at frame 0 and record nothing.
        test::ProbeStyle& defaults = Show(window, scene, nullptr);
        K_Style& shown = StyleWnd::DefaultShape().fMyStyle;
        shown.fLineWidth = 0.2f;
        StyleWnd::DefaultShape().fInheritedStyleName.Set("Ink");
        // Unlike a colour edit of the defaults, which marks the document modified, a reset of them
        // leaves the mark alone. The 1001 is still sent.
        EXPECT_EQ(Edit(defaults, *window.document, [&] { Send(defaults, StyleWnd::MSG_RESET); }),
                  (EditOutcome { 0, false, { 1001 } }));
        EXPECT_FLOAT_EQ(shown.fLineWidth, KavoGlobals::LineWidth);
        // The defaults belong to no layer, so neither the offset nor the current frame applies and
        // the key goes to frame 0.
        EXPECT_TRUE(shown.fFillCol.HasKey(0));
        EXPECT_TRUE(StyleWnd::DefaultShape().fInheritedStyleName.IsEmpty());
    });
}

TEST_F(StyleEdits, TheShapesMenuShowsTheChosenShapeOrMaterialAlone)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Scene scene(window, 240);
        test::ProbeStyle& style = Show(window, scene, scene.plain);
        // A second shape is marked as selected without telling the palette. Choosing from the menu
        // has to clear this one too, not just the shape shown.
        scene.widths->fSelected = true;
        // The reference is taken once and used again after the layer changes, so the test relies
        // on the palette refilling this menu and not replacing it.
        QV_Menu& menu = *style.fShapesPopup->Menu();
        // Finds an item's message code by its label, since the codes depend on the items' places
        // in the menu. It returns 0 when no label matches, which is why the result is checked
        // before it is sent.
        auto code = [&menu](const char* label) {
            for (int32_t i = 0; i < menu.CountItems(); ++i) {
                if (menu.LabelAt(i) == QV_String(label))
                    return menu.CodeAt(i);
            }
            return 0;
        };
        const int32_t linked = code("Linked");
        ASSERT_NE(linked, 0);
        const EditOutcome outcome = Edit(style, *window.document, [&] { Send(style, linked); });
        // Choosing a shape changes the selection and not the drawing, so there is no undo level
        // and no modified mark, only the two messages.
        EXPECT_EQ(outcome, (EditOutcome { 0, false, { 1001, 1006 } }));
        EXPECT_EQ(style.fShape, scene.linked);
        EXPECT_TRUE(scene.linked->fSelected);
        EXPECT_FALSE(scene.plain->fSelected);
        EXPECT_FALSE(scene.widths->fSelected);

        // The "none" item deselects the shape as well, and the palette goes back to the defaults.
        Send(style, StyleWnd::MSG_SHAPES_NONE);
        EXPECT_EQ(style.fShape, &StyleWnd::DefaultShape());
        EXPECT_FALSE(scene.linked->fSelected);

        // The 3D layer: "Default" stands for the unnamed first material.
        window.document->SetSelLayer(scene.solid);
        Update(style);
        K_Material3D* first = scene.solid->fMesh.Material(0);
        // "Skin" comes first so that "Default" has a selection to move back. "<None>" also ends at
        // the first material: on this layer some material is still shown when none is chosen.
        const struct {
            const char* label;
            K_Material3D* shown;
        } materials[] = { { "Skin", scene.skin }, { "Default", first }, { "<None>", first } };
        for (const auto& m : materials) {
            Send(style, code(m.label));
            EXPECT_EQ(style.fMaterial, m.shown) << m.label;
            EXPECT_TRUE(m.shown->selected) << m.label;
            // Looks at the material that was not chosen, since having both selected would pass the
            // check above.
            EXPECT_EQ((m.shown == first ? scene.skin : first)->selected, false) << m.label;
        }
    });
}

// While a 3D layer is current the material is edited, with the defaults behind it; the shape
// shown before belongs to another layer and stays as it was.
TEST_F(StyleEdits, A3DLayersEditsReachOnlyItsMaterialsAndTheDefaults)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Scene scene(window, 240);
        test::ProbeStyle& style = Show(window, scene, scene.plain);
        // The vector layer is saved as text before the 3D layer is chosen, so one comparison at
        // the end covers whatever the edits might have changed in it.
        const std::string vectorText = test::SavedText(scene.vector);
        window.document->SetSelLayer(scene.solid);
        Update(style);
        K_Material3D* first = scene.solid->fMesh.Material(0);
        ASSERT_EQ(style.fMaterial, first);

        style.fFillSwatch->SetValue(kRed);
        // A material's colour is a plain value and not a keyed channel, so 1001 comes alone,
        // without the 10034 or 10036 that a shape's colour sends.
        EXPECT_EQ(Edit(style, *window.document, [&] { Send(style, StyleWnd::MSG_FILL_COLOR); }),
                  (EditOutcome { 1, true, { 1001 } }));
        EXPECT_TRUE(SameColor(first->color, kRed));
        style.fLineSwatch->SetValue(kBlue);
        EXPECT_EQ(Edit(style, *window.document, [&] { Send(style, StyleWnd::MSG_LINE_COLOR); }),
                  (EditOutcome { 1, true, { 1001 } }));
        EXPECT_TRUE(SameColor(first->edgeColor, kBlue));
        Type(style, style.fWidthField, "12", StyleWnd::MSG_LINE_WIDTH);
        // The material's edge width is stored like a line width, 12 / 240 = 0.05 of the frame
        // height.
        EXPECT_FLOAT_EQ(first->edgeWidth, 12.0f / 240.0f);
        EXPECT_TRUE(SameColor(StyleWnd::DefaultShape().fMyStyle.fFillCol.Value(), kRed)) << "the defaults behind it";
        EXPECT_EQ(test::SavedText(scene.vector), vectorText) << "the other layer's shape is left alone";

        // Stroke: the first material stands for the layer's three edge options.
        const struct {
            bool second;
            bool on;
        } strokes[] = { { false, false }, { false, true }, { true, false } };
        Mesh3DOptions& options = scene.solid->f3DOptions;
        for (const auto& s : strokes) {
            // Exactly one of the two materials is selected in each row, since that decides which
            // flags the box controls.
            first->selected = !s.second;
            scene.skin->selected = s.second;
            // All the flags are switched on again before each row, so an expected "off" can only
            // come from this row's message.
            options.fSilhouetteEdges = options.fMaterialEdges = options.fCreaseEdges = true;
            scene.skin->drawEdges = true;
            // The palette has to notice the newly selected material before the box is set. The
            // refresh would otherwise come later and could overwrite the box's state.
            style.UpdateControls();
            style.fStrokeBox->SetValue(s.on);
            EXPECT_EQ(Edit(style, *window.document, [&] { Send(style, StyleWnd::MSG_STROKE); }),
                      (EditOutcome { 1, true, { 1001 } }));
            // The layer's options stay on when the second material is edited, or when the box is
            // on. Traced for the row with the first material and off: the three options go off and
            // the second material's edges stay on.
            const bool layerEdges = s.second || s.on;
            EXPECT_EQ(options.fSilhouetteEdges, layerEdges) << s.second << s.on;
            EXPECT_EQ(options.fMaterialEdges, layerEdges);
            EXPECT_EQ(options.fCreaseEdges, layerEdges);
            EXPECT_EQ(scene.skin->drawEdges, !s.second || s.on);
        }
    });
}

TEST_F(StyleEdits, WithSeveralShapesSelectedOnlyTheFirstInTheLayersOrderIsEdited)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Scene scene(window, 240);
        // The flags are set directly, and the palette is installed without Show, because Show
        // selects a single shape.
        scene.linked->fSelected = scene.widths->fSelected = true;
        test::ProbeStyle& style = Install(window, nullptr, true);
        Update(style);
        // The linked shape comes before the other one in the layer, so it is the one shown.
        ASSERT_EQ(style.fShape, scene.linked);
        style.fFillSwatch->SetValue(kRed);
        Send(style, StyleWnd::MSG_FILL_COLOR);
        Type(style, style.fWidthField, "9", StyleWnd::MSG_LINE_WIDTH);
        EXPECT_TRUE(SameColor(scene.linked->fMyStyle.fFillCol.Value(), kRed));
        // The stored width is 9 / 240 = 0.0375, while the other selected shape below keeps its
        // 0.01.
        EXPECT_FLOAT_EQ(scene.linked->fMyStyle.fLineWidth, 9.0f / 240.0f);
        EXPECT_FALSE(SameColor(scene.widths->fMyStyle.fFillCol.Value(), kRed));
        EXPECT_FLOAT_EQ(scene.widths->fMyStyle.fLineWidth, 0.01f);
    });
}

} // namespace
