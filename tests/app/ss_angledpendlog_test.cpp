// The angled pen's editor: what it shows, how it corrects the radius and what OK writes back,
// driven modally by queued native events.
#include "app/ss_angledpendlog.h"

#include "tests/app/effecteditortest.h"

#include "app/styleeditors.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/widgets/fields/qv_angleknob.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/styles/ss_sketchy.h"

#include <cstring>
#include <string>

using namespace dialogtest;
using namespace effecteditortest;

namespace {

using AngledPenEditor = Hooked<SS_AngledPenDlog, SS_AngledPen>;

// GoogleTest builds this fixture anew for each test, so the effect and the document at frame 0
// start fresh. The tests that loop over cases reuse one effect and must set its values on each
// pass.
class SS_AngledPenDlogTest : public DialogTest {
protected:
    void TearDown() override
    {
        // The installed table is a static that would outlive the fixture. Clearing it keeps one
        // test's table out of the next.
        ShapeStyleEditors::Installed = nullptr;
        DialogTest::TearDown();
    }

    // Compares floats by representation, so even a difference in the last bit shows. memcpy reads
    // the bytes without breaking the aliasing rules.
    static uint32_t Bits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    FramedDocument fFramed { 0 };
    SS_AngledPen fEffect;
};

} // namespace

TEST_F(SS_AngledPenDlogTest, TheTableOpensItWithItsTitleOnAnExactCopyForAnAngledPenOnly)
{
    // Values a six-decimal text record would change: the copy is direct.
    fEffect.fRadius = 0.0123456789f;
    fEffect.fAngle = 1.23456789f;
    InstallStyleEditors();
    QV_Dialog* dialog = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_ANGLEDPEN, &fEffect, rgb_color {}, rgb_color {},
                                        0.0f, fWindow, &fFramed.document);
    auto* editor = dynamic_cast<SS_AngledPenDlog*>(dialog);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->fTitle, QV_String("Angled Pen"));
    // The editor holds both ends: fEffect is the original that OK writes to, fStyle the copy that
    // is edited until then.
    EXPECT_EQ(editor->fEffect, &fEffect);
    EXPECT_EQ(editor->fStyle, &editor->fWorkCopy);
    // With six decimals the radius would come back as 0.012346 and the angle as 1.234568, and
    // neither would match bit for bit.
    EXPECT_EQ(Bits(editor->fWorkCopy.fRadius), Bits(0.0123456789f));
    EXPECT_EQ(Bits(editor->fWorkCopy.fAngle), Bits(1.23456789f));
    // This dialog never runs modally, so the test that asked for it deletes it.
    delete dialog;

    SS_Sketchy sketchy;
    // The command alone does not decide. It asks for an angled pen's editor, but the effect is of
    // another type, so the answer is null.
    EXPECT_EQ(MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_ANGLEDPEN, &sketchy, rgb_color {}, rgb_color {}, 0.0f,
                              fWindow, &fFramed.document),
              nullptr);
}

TEST_F(SS_AngledPenDlogTest, ShowsTheRadiusInWholePixelsRaisedToOneAndTheAngleInDegrees)
{
    struct Case {
        float radius;
        float angle;
        int32_t pixels;
        float degrees;
    };
    // The radius is a fraction of 486 pixels and the angle is in radians. 2.5 pixels show as 3,
    // and 0.3 would round to 0 but is raised to 1.
    const Case cases[] = {
        { 0.016666668f, 0.7853982f, 8, 45.0f },  // 8.1 pixels
        { 2.5f / 486.0f, 3.1415927f, 3, 180.0f },
        { 0.3f / 486.0f, 4.712389f, 1, 270.0f },
        { 0.0f, 0.0f, 1, 0.0f },
    };
    for (const Case& test : cases) {
        fEffect.fRadius = test.radius;
        fEffect.fAngle = test.angle;
        // The expectations sit in the callback. Without this flag the test would pass even if the
        // callback never ran.
        bool shown = false;
        auto* editor = new AngledPenEditor(&fEffect, &fFramed.document, fWindow, [&](AngledPenEditor& dialog) {
            shown = true;
            EXPECT_EQ(dialog.fRadiusField->IntValue(), test.pixels) << test.radius;
            EXPECT_FLOAT_EQ(dialog.fAngleWidget->fKnob->Value(), test.angle);
            EXPECT_NEAR(dialog.fAngleWidget->fDegrees->FloatValue(), test.degrees, 1e-3f);
            InjectClick(dialog.Window(), dialog.fCancelButton);
            PostSafetyEnd(dialog.Window());
        });
        EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
        EXPECT_TRUE(shown);
        // Compared exactly: the 0.3 pixel radius must not turn into the 1 that the field showed.
        EXPECT_EQ(fEffect.fRadius, test.radius) << "Cancel leaves the effect alone";
    }
}

TEST_F(SS_AngledPenDlogTest, ARadiusOutsideOneToEightIsCorrectedWhileEditingAndRefusedOnceAtOK)
{
    struct Case {
        const char* typed;
        const char* corrected;
    };
    for (const Case& test : { Case { "12", "8" }, Case { "0", "1" }, Case { "9", "8" } }) {
        // OK wrote the corrected radius into the effect on the pass before, so both values are set
        // again.
        fEffect.fRadius = 0.016666668f;
        fEffect.fAngle = 0.7853982f;
        Beeps() = 0;
        std::string whileEditing, afterFirstOk;
        int32_t beepsAfterFirstOk = -1;
        float copyWhileEditing = 0.0f, effectWhileEditing = 0.0f;
        auto* editor = new AngledPenEditor(&fEffect, &fFramed.document, fWindow, [&](AngledPenEditor& dialog) {
            QV_Wnd* window = dialog.Window();
            // The queue runs in this order: type, OK, look, OK. The second click ends the dialog
            // because the first one has already put the bound into the field.
            PostCall(window, [&] {
                dialog.fRadiusField->SetValue(test.typed);
                QV_Message changed(MSG_STYLE_CHANGED);
                dialog.HandleMessage(&changed);
                whileEditing = dialog.fRadiusField->Value();
                copyWhileEditing = dialog.fWorkCopy.fRadius;
                effectWhileEditing = fEffect.fRadius;
                // The correction above replaced the typed text, so the bad value is entered again.
                // No change message follows, which leaves it for OK to find.
                dialog.fRadiusField->SetValue(test.typed);
                dialog.fAngleWidget->SetValue(1.0f);
            });
            InjectClick(window, dialog.fDefaultButton);
            PostCall(window, [&] {
                beepsAfterFirstOk = Beeps();
                afterFirstOk = dialog.fRadiusField->Value();
            });
            InjectClick(window, dialog.fDefaultButton);
            PostSafetyEnd(window);
        });
        EXPECT_EQ(editor->DoModal(), MSG_OK) << test.typed;
        EXPECT_EQ(whileEditing, test.corrected);
        EXPECT_FLOAT_EQ(copyWhileEditing, std::stof(test.corrected) / 486.0f) << "the copy takes the bound";
        EXPECT_FLOAT_EQ(effectWhileEditing, 0.016666668f) << "the effect waits for OK";
        // The count covers the correction while editing too, so that one must have been silent:
        // the single beep is OK's refusal.
        EXPECT_EQ(beepsAfterFirstOk, 1);
        EXPECT_EQ(afterFirstOk, test.corrected);
        EXPECT_FLOAT_EQ(fEffect.fRadius, std::stof(test.corrected) / 486.0f);
        // The angle was entered together with the refused radius and must survive until the second
        // OK.
        EXPECT_FLOAT_EQ(fEffect.fAngle, 1.0f);
    }
}
