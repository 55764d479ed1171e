// The sketchy edge's editor: its one field, what it shows and the range check that refuses OK,
// driven modally by queued native events.
#include "app/ss_sketchydlog.h"

#include "tests/app/effecteditortest.h"

#include "app/styleeditors.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/styles/ss_angledpen.h"

#include <string>

using namespace dialogtest;
using namespace effecteditortest;

namespace {

using SketchyEditor = Hooked<SS_SketchyDlog, SS_Sketchy>;

// The effect and the framed document are members, so each test starts with fresh ones, and they
// outlive the dialogs that point to them.
class SS_SketchyDlogTest : public DialogTest {
protected:
    void TearDown() override
    {
        // The table test installs the editors into static state, which has to be cleared before
        // the next test.
        ShapeStyleEditors::Installed = nullptr;
        DialogTest::TearDown();
    }

    FramedDocument fFramed { 0 };
    SS_Sketchy fEffect;
};

} // namespace

TEST_F(SS_SketchyDlogTest, TheTableOpensItWithItsTitleForASketchyEffectOnly)
{
    // Gives the effect a radius that can be recognised in the editor's copy.
    fEffect.fRadius = 0.02f;
    InstallStyleEditors();
    QV_Dialog* dialog = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_SKETCHY, &fEffect, rgb_color {}, rgb_color {}, 0.0f,
                                        fWindow, &fFramed.document);
    auto* editor = dynamic_cast<SS_SketchyDlog*>(dialog);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->fTitle, QV_String("Sketchy"));
    // The editor keeps a pointer to the real effect but edits its own copy through fStyle. This
    // split is what lets Cancel drop the changes.
    EXPECT_EQ(editor->fEffect, &fEffect);
    EXPECT_EQ(editor->fStyle, &editor->fWorkCopy);
    // Compared exactly, because the copy must hold the very same float and not one rounded to
    // whole pixels.
    EXPECT_EQ(editor->fWorkCopy.fRadius, 0.02f);
    // The dialog was never run modally, so the test frees it.
    delete dialog;

    // Another kind of style under the sketchy command must yield no dialog at all.
    SS_AngledPen pen;
    EXPECT_EQ(MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_SKETCHY, &pen, rgb_color {}, rgb_color {}, 0.0f, fWindow,
                              &fFramed.document),
              nullptr);
}

TEST_F(SS_SketchyDlogTest, ShowsTheRadiusInWholePixelsWithLessThanOnePixelAsOne)
{
    struct Case {
        float radius;
        int32_t shown;
    };
    // In pixels these are 2.025, 0.5, 0.1, 0 and 6.5. The 0.1 and 0 would round to 0 and are
    // raised to 1, the lowest value the field accepts, while 6.5 rounds up to 7.
    for (const Case& test : { Case { 0.004166667f, 2 }, Case { 0.5f / 486.0f, 1 }, Case { 0.1f / 486.0f, 1 },
                              Case { 0.0f, 1 }, Case { 6.5f / 486.0f, 7 } }) {
        fEffect.fRadius = test.radius;
        bool shown = false;
        auto* editor = new SketchyEditor(&fEffect, &fFramed.document, fWindow, [&](SketchyEditor& dialog) {
            shown = true;
            EXPECT_EQ(dialog.fRadiusField->IntValue(), test.shown) << test.radius;
            InjectClick(dialog.Window(), dialog.fCancelButton);
            PostSafetyEnd(dialog.Window());
        });
        EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
        EXPECT_TRUE(shown);
        // An exact comparison: a radius of 0 is shown as 1, yet that raised value must not reach
        // the effect on Cancel.
        EXPECT_EQ(fEffect.fRadius, test.radius) << "Cancel leaves the effect alone";
    }
}

TEST_F(SS_SketchyDlogTest, RefusesOKWithZeroOrNineBeepingAndShowingTheBoundThenWritesItBack)
{
    struct Case {
        const char* typed;
        const char* shown;
        int32_t beeps;
    };
    // The field accepts 1 to 8. One case lies just below, one just above, and 5 is accepted by the
    // first OK without a beep.
    for (const Case& test : { Case { "0", "1", 1 }, Case { "9", "8", 1 }, Case { "5", "5", 0 } }) {
        fEffect.fRadius = 0.004166667f;
        // Beeps() hands out the counter itself, so each case can start it from zero.
        Beeps() = 0;
        std::string afterFirstOk;
        int32_t beepsAfterFirstOk = -1;
        // No case can produce a radius of -1, so an unrun check between the clicks would be
        // noticed.
        float radiusAfterFirstOk = -1.0f;
        auto* editor = new SketchyEditor(&fEffect, &fFramed.document, fWindow, [&](SketchyEditor& dialog) {
            QV_Wnd* window = dialog.Window();
            PostCall(window, [&] { dialog.fRadiusField->SetValue(test.typed); });
            InjectClick(window, dialog.fDefaultButton);
            // A refused case needs a look at the open dialog and a second OK. With "5" the first
            // OK already closes the dialog, so nothing more is queued for it.
            if (test.beeps > 0) {
                PostCall(window, [&] {
                    beepsAfterFirstOk = Beeps();
                    afterFirstOk = dialog.fRadiusField->Value();
                    // Reads the real effect, not the copy, to see that the refused OK wrote
                    // nothing.
                    radiusAfterFirstOk = fEffect.fRadius;
                });
                InjectClick(window, dialog.fDefaultButton);
            }
            PostSafetyEnd(window);
        });
        EXPECT_EQ(editor->DoModal(), MSG_OK) << test.typed;
        if (test.beeps > 0) {
            EXPECT_EQ(beepsAfterFirstOk, test.beeps) << test.typed;
            EXPECT_EQ(afterFirstOk, test.shown);
            EXPECT_FLOAT_EQ(radiusAfterFirstOk, 0.004166667f) << "nothing written while refused";
        }
        // The total after closing equals the count after the first OK, so the second, accepted OK
        // did not beep.
        EXPECT_EQ(Beeps(), test.beeps) << test.typed;
        // What is stored is the corrected number: typing 9 stores 8/486.
        EXPECT_FLOAT_EQ(fEffect.fRadius, std::stof(test.shown) / 486.0f);
    }
}
