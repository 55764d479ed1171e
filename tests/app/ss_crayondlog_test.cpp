// The crayon editor: its title and widgets, what it shows, how it corrects its fields and
// what OK stores at the layer's frame. Modal runs are driven by queued native events.
#include "app/ss_crayondlog.h"

#include "tests/app/effecteditortest.h"

#include "app/styleeditors.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

#include <string>

using namespace dialogtest;
using namespace effecteditortest;

namespace {

using CrayonEditor = Hooked<SS_CrayonDlog, SS_Crayon>;

// Holds no effect or document, since the tests need layers at different frames. They share just
// the clearing of the installed editors.
class SS_CrayonDlogTest : public DialogTest {
protected:
    void TearDown() override
    {
        ShapeStyleEditors::Installed = nullptr;
        DialogTest::TearDown();
    }
};

} // namespace

TEST_F(SS_CrayonDlogTest, TheTableOpensItWithTheCrayonTitleOnACopy)
{
    InstallStyleEditors();
    KavoDoc document;
    SS_Crayon crayon;
    QV_Dialog* dialog = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_CRAYON, &crayon, rgb_color {}, rgb_color {}, 0.0f,
                                        fWindow, &document);
    auto* editor = dynamic_cast<SS_CrayonDlog*>(dialog);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->fTitle, QV_String("Crayon"));
    EXPECT_EQ(editor->fStyle, &editor->fWorkCopy);
    // The expected seed is read from the source effect, so the check holds whatever seed a new
    // crayon starts with.
    EXPECT_EQ(editor->fWorkCopy.fSeed, crayon.fSeed) << "the copy goes through the record";
    delete dialog;
}

TEST_F(SS_CrayonDlogTest, ShowsWholePixelsTheDensityAndTheFlags)
{
    FramedDocument framed(0);
    SS_Crayon crayon;
    // The key is at frame 0, where this document's layer stands. 0.05 * 486 gives 24.3, of which
    // the field shows 24.
    crayon.fLineWidth.SetValue(0, 0.05f); // 24.3 pixels
    crayon.fDensity.SetValue(0, 0.4f);
    crayon.fMinimizeRandomness = true;
    bool shown = false;
    auto* editor = new CrayonEditor(&crayon, &framed.document, fWindow, [&](CrayonEditor& dialog) {
        shown = true;
        EXPECT_EQ(dialog.fLineWidthField->IntValue(), 24);
        EXPECT_NEAR(dialog.fDensityField->FloatValue(), 0.4f, 1e-6f);
        EXPECT_FLOAT_EQ(dialog.fDensityField->fWheelInc, 0.025f);
        // One flag is left off and the other set, so two boxes wired the wrong way round would
        // fail here.
        EXPECT_FALSE(dialog.fEraseBox->Value());
        EXPECT_TRUE(dialog.fMinimizeBox->Value());
        EXPECT_EQ(dialog.fEraseBox->fLabel, QV_String("Erase to background"));
        EXPECT_EQ(dialog.fMinimizeBox->fLabel, QV_String("Minimize frame-to-frame randomness"));
        InjectClick(dialog.Window(), dialog.fCancelButton);
        PostSafetyEnd(dialog.Window());
    });
    EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(shown);
    // Had Cancel stored the shown 24 pixels, the width would now be 24 / 486, about 0.0494.
    EXPECT_FLOAT_EQ(crayon.fLineWidth.GetValue(0), 0.05f) << "Cancel writes nothing back";
}

TEST_F(SS_CrayonDlogTest, RefusesOKOnceToClampBothFieldsThenStoresAtTheLayersFrame)
{
    // Frame 9 is away from the crayon's first key at 0, so a value stored at the wrong frame is
    // noticed.
    FramedDocument framed(9);
    SS_Crayon crayon;
    int32_t beepsAfterFirstOk = -1;
    std::string widthAfterFirstOk, densityAfterFirstOk;
    auto* editor = new CrayonEditor(&crayon, &framed.document, fWindow, [&](CrayonEditor& dialog) {
        QV_Wnd* window = dialog.Window();
        // Both fields go out of range in the same step, and the test sends no change message, so
        // OK has to correct the two by itself.
        PostCall(window, [&dialog] {
            dialog.fLineWidthField->SetValue("200");
            dialog.fDensityField->SetValue("1.5");
            dialog.fEraseBox->SetValue(true);
        });
        InjectClick(window, dialog.fDefaultButton);
        // Runs between the two clicks. One refusal must have dealt with both fields, 200 becoming
        // 128 and 1.5 becoming 1, with a single beep.
        PostCall(window, [&] {
            beepsAfterFirstOk = Beeps();
            widthAfterFirstOk = dialog.fLineWidthField->Value();
            densityAfterFirstOk = dialog.fDensityField->Value();
        });
        InjectClick(window, dialog.fDefaultButton);
        PostSafetyEnd(window);
    });
    EXPECT_EQ(editor->DoModal(), MSG_OK);
    EXPECT_EQ(beepsAfterFirstOk, 1);
    EXPECT_EQ(widthAfterFirstOk, "128");
    // Compared as a number, so the count of decimals in the field's text does not matter.
    EXPECT_EQ(std::stof(densityAfterFirstOk), 1.0f);
    EXPECT_NEAR(crayon.fLineWidth.GetValue(9), 128.0f / 486.0f, 1e-6f);
    EXPECT_FLOAT_EQ(crayon.fDensity.GetValue(9), 1.0f);
    // 0.020576132 is 10 / 486, a new crayon's width of 10 pixels. The edit added a key at 9 and
    // left this one as it was.
    EXPECT_NEAR(crayon.fLineWidth.GetValue(0), 0.020576132f, 1e-6f) << "frame 0 keeps its key";
    EXPECT_FLOAT_EQ(crayon.fDensity.GetValue(0), 0.9f);
    // The flags have no frames: they are plain members that OK overwrites. The untouched box must
    // bring back the value it was filled with.
    EXPECT_TRUE(crayon.fEraseToBackground);
    EXPECT_FALSE(crayon.fMinimizeRandomness);
}

TEST_F(SS_CrayonDlogTest, AWidthBelowOnePixelBecomesOne)
{
    FramedDocument framed(0);
    SS_Crayon crayon;
    auto* editor = new CrayonEditor(&crayon, &framed.document, fWindow, [&](CrayonEditor& dialog) {
        QV_Wnd* window = dialog.Window();
        // Only the width is out of range here. Density 0 is the lower bound itself and must not be
        // raised.
        PostCall(window, [&dialog] {
            dialog.fLineWidthField->SetValue("0");
            dialog.fDensityField->SetValue("0");
        });
        InjectClick(window, dialog.fDefaultButton);
        // The first click is refused because of the width, which becomes 1. This second one finds
        // both fields in range and closes the dialog.
        InjectClick(window, dialog.fDefaultButton);
        PostSafetyEnd(window);
    });
    EXPECT_EQ(editor->DoModal(), MSG_OK);
    EXPECT_NEAR(crayon.fLineWidth.GetValue(0), 1.0f / 486.0f, 1e-6f);
    EXPECT_FLOAT_EQ(crayon.fDensity.GetValue(0), 0.0f) << "density 0 is in range";
}
