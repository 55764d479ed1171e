// The drop shadow and soft edge editors: their widgets, what they show and store, and the
// range check that refuses OK. Modal runs are driven by queued native events.
#include "app/ss_shadowdlog.h"

#include "tests/app/effecteditortest.h"

#include "app/ss_softdlog.h"
#include "app/styleeditors.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <cmath>
#include <functional>
#include <string>

using namespace dialogtest;
using namespace effecteditortest;

namespace {

using ShadowEditor = Hooked<SS_ShadowDlog, SS_Shadow>;
using SoftEditor = Hooked<SS_SoftDlog, SS_Soft>;

// ShapeStyleEditors::Installed is static and outlives a test, so the fixture clears it after each
// one. Otherwise a table installed by one test would still be in force in the next.
class EffectEditorTest : public DialogTest {
protected:
    void TearDown() override
    {
        ShapeStyleEditors::Installed = nullptr;
        DialogTest::TearDown();
    }

    // Sends the change message a field sends.
    static void Changed(StyleDlog& dialog)
    {
        // Calls the handler directly instead of queueing the message, so the dialog has already
        // reacted when this returns and the caller can check the result on its next line.
        QV_Message message(MSG_STYLE_CHANGED);
        dialog.HandleMessage(&message);
    }
};

} // namespace

TEST_F(EffectEditorTest, TheShadowEditorShowsItsWidgetsInOrderWithTheValuesOfTheLayersFrame)
{
    // Frame 12 lies between the two offset keys set up below, so an editor that read the value at
    // frame 0 or 24 would show a different number.
    FramedDocument framed(12);
    SS_Shadow shadow;
    // The effect starts with a key at frame 0, so this one is the second. The offset then runs
    // from 4 pixels (0.0082304524 * 486) at frame 0 to 10 pixels at frame 24.
    shadow.fOffset.SetValue(24, 10.0f / 486.0f);
    shadow.fShadowColor.SetValue(0, rgb_color { 10, 20, 30, 40 });
    // Taken from the track itself, so the expected number does not depend on how the track blends
    // its keys.
    const float offsetAt12 = shadow.fOffset.GetValue(12) * 486.0f;
    // The expectations in the hook run only if the dialog calls it. This flag makes the test fail
    // when the hook is never reached.
    bool checked = false;
    auto* editor = new ShadowEditor(&shadow, &framed.document, fWindow, [&](ShadowEditor& dialog) {
        checked = true;
        EXPECT_STREQ(dialog.fTitle.Buffer(), "Shadow");
        ASSERT_NE(dialog.fAngleWidget, nullptr);
        ASSERT_NE(dialog.fOffsetField, nullptr);
        ASSERT_NE(dialog.fBlurField, nullptr);
        ASSERT_NE(dialog.fColorSwatch, nullptr);
        // Window coordinates are comparable even if the widgets sit in different parents. Each top
        // must be strictly below the one before.
        const int32_t tops[] = { dialog.fAngleWidget->WindowRect().top, dialog.fOffsetField->WindowRect().top,
                                 dialog.fBlurField->WindowRect().top, dialog.fColorSwatch->WindowRect().top };
        for (int32_t i = 1; i < 4; ++i)
            EXPECT_LT(tops[i - 1], tops[i]) << "widget " << i << " lies below the one before";
        // The default light angle in radians: three quarters of pi, or 135 degrees.
        EXPECT_NEAR(dialog.fAngleWidget->Value(), 2.3561945f, 1e-5f);
        // The offset is positive here, so adding 0.5 and truncating rounds it to the nearest whole
        // pixel, as the field shows it.
        EXPECT_EQ(dialog.fOffsetField->IntValue(), static_cast<int32_t>(offsetAt12 + 0.5f));
        // The default blur of 0.0020576131 is 1/486, so one pixel.
        EXPECT_EQ(dialog.fBlurField->IntValue(), 1);
        const rgb_color swatch = dialog.fColorSwatch->Value();
        EXPECT_EQ(swatch.r, 10);
        EXPECT_EQ(swatch.a, 40);
        EXPECT_TRUE(dialog.fColorSwatch->fWithAlpha);
        // The click is queued before the safety end, so the Cancel button gets the first chance to
        // end the loop. The MSG_CANCEL expected below shows that it did.
        InjectClick(dialog.Window(), dialog.fCancelButton);
        PostSafetyEnd(dialog.Window());
    });
    EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(checked);
    // Storing at frame 12 would have added a third key.
    EXPECT_EQ(shadow.fOffset.CountKeys(), 2) << "Cancel leaves the effect alone";
}

TEST_F(EffectEditorTest, TheShadowEditorRefusesOKOnceForAFieldOutOfRangeAndStoresAtTheLayersFrame)
{
    FramedDocument framed(12);
    SS_Shadow shadow;
    // A beep count cannot be -1, so this value shows up if the call between the two clicks never
    // runs.
    int32_t beepsAfterFirstOk = -1;
    std::string offsetAfterFirstOk, blurAfterFirstOk;
    auto* editor = new ShadowEditor(&shadow, &framed.document, fWindow, [&](ShadowEditor& dialog) {
        QV_Wnd* window = dialog.Window();
        // The edits are queued like the clicks, which fixes the order: fill the widgets, press OK,
        // look at the result, press OK again.
        PostCall(window, [&dialog] {
            dialog.fOffsetField->SetValue("300");
            dialog.fBlurField->SetValue("300");
            dialog.fAngleWidget->SetValue(0.5f);
            dialog.fColorSwatch->SetValue(rgb_color { 1, 2, 3, 200 });
        });
        // Both fields hold 300, above the limit of 256, so this OK is refused: it beeps once,
        // corrects the fields and leaves the dialog open.
        InjectClick(window, dialog.fDefaultButton);
        // Copies the state out between the two clicks. It goes into locals because the test reads
        // it only after DoModal has returned.
        PostCall(window, [&] {
            beepsAfterFirstOk = Beeps();
            offsetAfterFirstOk = dialog.fOffsetField->Value();
            blurAfterFirstOk = dialog.fBlurField->Value();
        });
        // The fields now hold 256, which is in range, so the same button closes the dialog with
        // MSG_OK.
        InjectClick(window, dialog.fDefaultButton);
        PostSafetyEnd(window);
    });
    EXPECT_EQ(editor->DoModal(), MSG_OK);
    EXPECT_EQ(beepsAfterFirstOk, 1);
    EXPECT_EQ(offsetAfterFirstOk, "256");
    EXPECT_EQ(blurAfterFirstOk, "256") << "both fields are clamped on the same call";
    // The copy travels as a text record of six decimals.
    EXPECT_NEAR(shadow.fOffset.GetValue(12), 256.0f / 486.0f, 1e-6f);
    // Six decimals can move a value by at most 0.0000005, which the tolerance of 1e-6 covers.
    EXPECT_NEAR(shadow.fBlur.GetValue(12), 256.0f / 486.0f, 1e-6f);
    // 0.5 survives six decimals exactly, so this needs no wider tolerance.
    EXPECT_FLOAT_EQ(shadow.fLightAngle.GetValue(12), 0.5f);
    EXPECT_EQ(shadow.fShadowColor.GetValue(12).AsColorStruct().a, 200);
    // 0.0082304524 is 4/486, the default offset. Storing at frame 12 must not overwrite the key at
    // frame 0.
    EXPECT_NEAR(shadow.fOffset.GetValue(0), 0.0082304524f, 1e-6f) << "frame 0 keeps its key";
}

TEST_F(EffectEditorTest, ChangesWhileEditingAreClampedIntoTheCopyOnly)
{
    SS_Shadow shadow;
    // The document keeps its default shape. The expected lengths below divide by 486 accordingly.
    KavoDoc document;
    bool checked = false;
    auto* editor = new ShadowEditor(&shadow, &document, fWindow, [&](ShadowEditor& dialog) {
        PostCall(dialog.Window(), [&] {
            checked = true;
            // One value above the limit and one within it: 999 must become 256 while 7 passes
            // through unchanged.
            dialog.fBlurField->SetValue("999");
            dialog.fOffsetField->SetValue("7");
            Changed(dialog);
            EXPECT_STREQ(dialog.fBlurField->Value(), "256");
            // The clamped number reaches the copy as well as the field's text, so the two agree.
            EXPECT_FLOAT_EQ(dialog.fWorkCopy.fBlur.Value(), 256.0f / 486.0f);
            EXPECT_FLOAT_EQ(dialog.fWorkCopy.fOffset.Value(), 7.0f / 486.0f);
            // Checked while the dialog is still open: the effect keeps its 1/486 during editing,
            // not just after Cancel.
            EXPECT_FLOAT_EQ(shadow.fBlur.Value(), 0.0020576131f);
        });
        InjectClick(dialog.Window(), dialog.fCancelButton);
        PostSafetyEnd(dialog.Window());
    });
    EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(checked);
    EXPECT_FLOAT_EQ(shadow.fBlur.Value(), 0.0020576131f);
}

TEST_F(EffectEditorTest, TheSoftEdgeEditorShowsWholePixelsWithNegativeAsZeroAndStoresOnOK)
{
    struct Case {
        float radius;
        int32_t shown;
    };
    // In pixels the radii are 8.1, -243 and 2.6. They show as 8, 0 and 3, so a negative radius
    // stops at zero, and 2.6 tells rounding from truncation.
    for (const Case& test : { Case { 0.016666668f, 8 }, Case { -0.5f, 0 }, Case { 2.6f / 486.0f, 3 } }) {
        FramedDocument framed(0);
        SS_Soft soft(test.radius);
        auto* editor = new SoftEditor(&soft, &framed.document, fWindow, [&](SoftEditor& dialog) {
            EXPECT_STREQ(dialog.fTitle.Buffer(), "Soft Edge");
            ASSERT_NE(dialog.fRadiusField, nullptr);
            EXPECT_EQ(dialog.fRadiusField->IntValue(), test.shown) << test.radius;
            // Each case types the same 12, so what is stored must come from the field and not from
            // the radius the effect started with.
            PostCall(dialog.Window(), [&dialog] { dialog.fRadiusField->SetValue("12"); });
            InjectClick(dialog.Window(), dialog.fDefaultButton);
            PostSafetyEnd(dialog.Window());
        });
        EXPECT_EQ(editor->DoModal(), MSG_OK) << test.radius;
        EXPECT_NEAR(soft.fBlurRadius.GetValue(0), 12.0f / 486.0f, 1e-6f) << test.radius;
    }

    // Out of range: refused once with a beep, then the bound is taken.
    FramedDocument framed(0);
    SS_Soft soft;
    auto* editor = new SoftEditor(&soft, &framed.document, fWindow, [&](SoftEditor& dialog) {
        PostCall(dialog.Window(), [&dialog] { dialog.fRadiusField->SetValue("400"); });
        InjectClick(dialog.Window(), dialog.fDefaultButton);
        PostCall(dialog.Window(), [&dialog] { EXPECT_STREQ(dialog.fRadiusField->Value(), "256"); });
        InjectClick(dialog.Window(), dialog.fDefaultButton);
        PostSafetyEnd(dialog.Window());
    });
    EXPECT_EQ(editor->DoModal(), MSG_OK);
    // The count is not reset after the loop, so a total of one also shows that the three accepted
    // runs made no sound.
    EXPECT_EQ(Beeps(), 1);
    EXPECT_NEAR(soft.fBlurRadius.GetValue(0), 256.0f / 486.0f, 1e-6f);
}

TEST_F(EffectEditorTest, TheApplicationsTableMakesTheseEditorsForTheirEffectsOnly)
{
    SS_Shadow shadow;
    SS_Soft soft;
    // These dialogs are never run, so the test deletes them itself. They are made without a
    // document.
    QV_Dialog* made = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_SHADOW, &shadow, rgb_color {}, rgb_color {}, 0.0f,
                                      fWindow, nullptr);
    // The cast gives null both for a missing dialog and for one of another class, so this one
    // check covers both.
    EXPECT_NE(dynamic_cast<SS_ShadowDlog*>(made), nullptr);
    delete made;
    made = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_SOFT, &soft, rgb_color {}, rgb_color {}, 0.0f, fWindow, nullptr);
    EXPECT_NE(dynamic_cast<SS_SoftDlog*>(made), nullptr);
    delete made;
    // A command that does not match the effect it is given opens nothing.
    EXPECT_EQ(MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_SHADOW, &soft, rgb_color {}, rgb_color {}, 0.0f, fWindow,
                              nullptr),
              nullptr);
    // The same mismatch the other way round, so neither editor accepts the other's effect.
    EXPECT_EQ(MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_SOFT, &shadow, rgb_color {}, rgb_color {}, 0.0f, fWindow,
                              nullptr),
              nullptr);
}

TEST(StyleDlogLengthTest, LengthsRoundHalfAwayFromZeroInTheDocumentsFrame)
{
    KavoDoc document;
    // Height 100 is the scale, as the cases show: 0.045 becomes 4.5 pixels, whereas the width of
    // 640 would give 28.8.
    document.SetShape(640, 100);
    struct Case {
        float length;
        const KavoDoc* document;
        int32_t pixels;
    };
    // 4.5 rounds to 5 and -4.5 to -5, while 4.4 goes down to 4. Without a document the scale is
    // 486. A huge length stops at 1000000000 and a NaN gives 0, so neither reaches the integer
    // conversion as it is.
    const Case cases[] = {
        { 0.045f, &document, 5 },      { -0.045f, &document, -5 }, { 0.044f, &document, 4 },
        { 4.0f / 486.0f, nullptr, 4 }, { 1e30f, &document, 1000000000 }, { std::nanf(""), &document, 0 },
    };
    for (const Case& test : cases)
        EXPECT_EQ(StyleDlog::LengthToPixels(test.length, test.document), test.pixels) << test.length;
    // The way back divides by the same scale: 25/100 is 0.25, and 486/486 without a document is 1.
    EXPECT_FLOAT_EQ(StyleDlog::PixelsToLength(25.0f, &document), 0.25f);
    EXPECT_FLOAT_EQ(StyleDlog::PixelsToLength(486.0f, nullptr), 1.0f);
}
