// The style palette's effect popups and "..." buttons, with a recording editor installed
// through the model's editor hook in place of the effects' own dialogs.
#include <vector>

#include "framework/core/values/rgb_color.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "tests/app/palettes/stylewndtest.h"

namespace {

using test::EditOutcome;

// What the palette handed the editor.
struct EditorCall {
    int32_t command;
    // Not owned: the effect belongs to the style's slot and may be deleted while the record still
    // exists, so the pointer is only compared and not followed.
    K_ShapeStyle* effect;
    rgb_color shapeColor;
    rgb_color backColor;
    // In pixels, not as the fraction that the style stores. For fill effects the palette passes 0.
    float lineWidth;
    QV_Wnd* parent;
    KavoDoc* document;
};

// The hook is filled with plain functions, which can carry no state, so the calls and the answer
// are kept at namespace scope. Both outlive a test and have to be reset by the fixture.
std::vector<EditorCall> gEditorCalls;
bool gEditorAnswersOk = false;

// Records the arguments and returns a real but empty dialog, which the palette passes on to
// AnswerEditor.
QV_Dialog* RecordingEditor(int32_t command, K_ShapeStyle* effect, rgb_color shapeColor, rgb_color backColor,
                           float lineWidth, QV_Wnd* parent, KavoDoc* document)
{
    gEditorCalls.push_back({ command, effect, shapeColor, backColor, lineWidth, parent, document });
    return new QV_Dialog("Recorded", parent);
}

// Stands in for running the dialog: it frees the editor at once and returns the preset answer,
// true for OK and false for Cancel, so no modal loop is entered.
bool AnswerEditor(QV_Dialog* editor)
{
    delete editor;
    return gEditorAnswersOk;
}

// Making an editor and running it are hooked as a pair, because the dialog allocated by the first
// function is deleted by the second. The object is static, so the pointer installed by the fixture
// stays valid.
const ShapeStyleEditors kRecordingEditors { RecordingEditor, AnswerEditor };

class StyleEffects : public test::StyleRun {
protected:
    void TearDown() override
    {
        // The hook is a global pointer, so it is cleared before the base class tears down;
        // otherwise a later test could still reach the recorder.
        ShapeStyleEditors::Installed = nullptr;
        gEditorCalls.clear();
        test::StyleRun::TearDown();
    }
    // The advanced palette over the scene's plain shape, the recording editor installed (after
    // the program's start-up installed its own).
    static test::ProbeStyle& Show(KavoWnd& window, Scene& scene, bool answerOk)
    {
        ShapeStyleEditors::Installed = &kRecordingEditors;
        gEditorAnswersOk = answerOk;
        // Emptied on each call, so that a test which shows the palette several times counts only
        // the editors opened since the last one.
        gEditorCalls.clear();
        test::ProbeStyle& style = Install(window, nullptr, true);
        scene.Select(scene.plain);
        Update(style);
        EXPECT_EQ(style.fShape, scene.plain);
        return style;
    }
};

// Follows one line effect from the popup to the editor and back to none, checking the style, the
// button and the arguments given to the editor.
TEST_F(StyleEffects, ChoosingAnEffectMakesItAndOpensItsEditorAtOnceAndNoEffectDeletesIt)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Scene scene(window, 240);
        window.document->SetBackCol(rgb_color { 9, 8, 7, 255 });
        test::ProbeStyle& style = Show(window, scene, false);
        K_Style& own = scene.plain->fMyStyle;
        // The line colour is set to a value of its own, so that the recorded colour shows which
        // channel the palette read.
        own.fLineCol.SetValue(0, rgb_color { 1, 2, 3, 255 });
        own.fLineWidth = 0.02f;
        // Index 2 is the line effect; 0 and 1 are the two fill effects. The style starts without
        // an effect, so there is nothing to edit and the button is disabled.
        StyleWnd::EffectControls& line = style.fEffects[2];
        ASSERT_FALSE(line.editButton->IsEnabled());

        // A popup item's command is the first effect command plus the effect's type, and the
        // editor is handed this same number.
        const int32_t halo = SS_COMMAND_FIRST + SS_TYPE_HALO;
        const EditOutcome chosen = Edit(style, *window.document, [&] { line.popup->SendWhat(halo); });
        // The choice and the editor's own step, which Cancel keeps.
        EXPECT_EQ(chosen, (EditOutcome { 2, true, { 1001, 1006, 1001 } }));
        ASSERT_NE(own.fLineEffect, nullptr);
        EXPECT_EQ(own.fLineEffect->StyleType(), SS_TYPE_HALO);
        EXPECT_EQ(own.fFillEffect1, nullptr);
        EXPECT_TRUE(line.editButton->IsEnabled());
        // After making the effect the palette sends itself the code of the line effect's "..."
        // button, so both ways of opening the editor share one path.
        EXPECT_EQ(style.fSent, std::vector<int32_t> { 8010 });
        ASSERT_EQ(gEditorCalls.size(), 1u);
        const EditorCall& call = gEditorCalls[0];
        EXPECT_EQ(call.command, halo);
        EXPECT_EQ(call.effect, own.fLineEffect);
        EXPECT_TRUE(test::SameColor(call.shapeColor, rgb_color { 1, 2, 3, 255 })) << "the line colour";
        EXPECT_TRUE(test::SameColor(call.backColor, rgb_color { 9, 8, 7, 255 }));
        // The stored fraction is turned back into pixels for the editor: 0.02 of a frame 240 high
        // is 4.8.
        EXPECT_FLOAT_EQ(call.lineWidth, 0.02f * 240);
        EXPECT_EQ(call.parent, style.Window());
        EXPECT_EQ(call.document, window.document);

        // Removing an effect takes one undo level, since no editor opens to add a second.
        const EditOutcome removed =
            Edit(style, *window.document, [&] { line.popup->SendWhat(SS_COMMAND_PLAIN); });
        EXPECT_EQ(removed, (EditOutcome { 1, true, { 1001 } }));
        EXPECT_EQ(own.fLineEffect, nullptr);
        EXPECT_FALSE(line.editButton->IsEnabled());
        // The remembered choice has to return to 0 as well. If it kept the halo's index, choosing
        // the halo again would look like no change.
        EXPECT_EQ(line.lastEffectIndex, 0);
        EXPECT_EQ(gEditorCalls.size(), 1u) << "no editor for no effect";
    });
}

TEST_F(StyleEffects, EachPopupIsComparedWithItsOwnLastChoice)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Scene scene(window, 240);
        K_Style& own = scene.plain->fMyStyle;
        // The shadow is in place before the palette is shown, so the second popup starts with a
        // choice that differs from the first one's.
        own.fFillEffect2 = K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + SS_TYPE_SHADOW);
        // The pointer is kept so that the checks below also catch an effect that was deleted and
        // made again with the same type.
        K_ShapeStyle* second = own.fFillEffect2;
        test::ProbeStyle& style = Show(window, scene, false);
        own.fFillCol.SetValue(0, rgb_color { 40, 50, 60, 255 });
        const int32_t gradient = SS_COMMAND_FIRST + SS_TYPE_GRADIENT2;
        style.fEffects[0].popup->SendWhat(gradient);
        ASSERT_NE(own.fFillEffect1, nullptr);
        EXPECT_EQ(own.fFillEffect1->StyleType(), SS_TYPE_GRADIENT2);
        EXPECT_EQ(own.fFillEffect2, second) << "fill effect 2 untouched";
        EXPECT_EQ(own.fLineEffect, nullptr);
        EXPECT_EQ(style.fSent, std::vector<int32_t> { 8004 });
        ASSERT_EQ(gEditorCalls.size(), 1u);
        EXPECT_TRUE(test::SameColor(gEditorCalls[0].shapeColor, rgb_color { 40, 50, 60, 255 })) << "the fill colour";
        // A fill effect gets no line width, so the editor is passed 0 although the shape has one.
        EXPECT_FLOAT_EQ(gEditorCalls[0].lineWidth, 0.0f);

        // No effect in fill effect 1 only: fill effect 2 keeps its shadow.
        style.fEffects[0].popup->SendWhat(SS_COMMAND_PLAIN);
        EXPECT_EQ(own.fFillEffect1, nullptr);
        EXPECT_EQ(own.fFillEffect2, second);
        EXPECT_TRUE(style.fEffects[1].editButton->IsEnabled());
    });
}

// The editors' OK empties the whole undo history, the palette's step with it; Cancel leaves the
// palette's one step.
TEST_F(StyleEffects, AfterAnEditorsOkTheHistoryIsEmptyAndAfterItsCancelItHoldsThePalettesStep)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Scene scene(window, 240);
        // The two kinds of answer differ only in the undo levels, 0 after OK and 1 after Cancel.
        // The modified mark and the messages are the same, so an emptied history does not mean an
        // unchanged document.
        const struct {
            const char* what;
            int32_t message;
            bool withEffect;
            bool ok;
            EditOutcome outcome;
        } cases[] = {
            { "fill effect 1, OK", 8004, true, true, { 0, true, { 1001, 1006 } } },
            { "fill effect 2, Cancel", 8005, true, false, { 1, true, { 1001, 1006 } } },
            { "line effect, OK", 8010, true, true, { 0, true, { 1001, 1006 } } },
            { "an empty slot", 8005, false, true, {} },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            K_Style& own = scene.plain->fMyStyle;
            // A reference to the pointer itself, so that the delete and the assignment below act
            // on the shape's own slot and not on a copy.
            K_ShapeStyle*& slot = c.message == 8004   ? own.fFillEffect1
                                  : c.message == 8005 ? own.fFillEffect2
                                                      : own.fLineEffect;
            // Frees whatever the slot held before it is filled again; deleting null does nothing.
            // This is done before Show, so that the palette takes up the new content.
            delete slot;
            slot = c.withEffect ? K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + SS_TYPE_SOFT) : nullptr;
            test::ProbeStyle& style = Show(window, scene, c.ok);
            QV_Message message(c.message);
            EXPECT_EQ(Edit(style, *window.document, [&] { style.HandleMessage(&message); }), c.outcome);
            // An empty slot must not open an editor, since there would be no effect to hand it.
            EXPECT_EQ(gEditorCalls.size(), c.withEffect ? 1u : 0u);
        }
    });
}

} // namespace
