// The shaded and halo editors: their widgets, what they show and store, the range checks, and
// how the effects open them. Modal runs are driven by queued native events.
#include "app/ss_shadeddlog.h"

#include "tests/app/effecteditortest.h"

#include "app/ss_halodlog.h"
#include "app/styleeditors.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <functional>
#include <string>
#include <vector>

using namespace dialogtest;
using namespace effecteditortest;

namespace {

// Converts between the pixels shown in the fields and the lengths stored in the effects: 9 in a
// field is stored as 9 / 486, about 0.0185.
constexpr float kFrame = 486.0f;

using ShadedEditor = Hooked<SS_ShadedDlog, SS_Shaded>;
using HaloEditor = Hooked<SS_HaloDlog, SS_Halo>;

// The widgets' tops run down the column in the order given.
void ExpectInOrder(const std::vector<const QV_View*>& views)
{
    for (size_t i = 1; i < views.size(); ++i) {
        ASSERT_NE(views[i], nullptr);
        EXPECT_LT(views[i - 1]->WindowRect().top, views[i]->WindowRect().top) << "widget " << i;
    }
}

class InsideEffectEditorTest : public DialogTest {
public:
    // For the editor factories below, which run outside the test body.
    void QueueCall(QV_Wnd* window, std::function<void()> call) { PostCall(window, std::move(call)); }
    void QueueSafetyEnd(QV_Wnd* window) { PostSafetyEnd(window); }
    static void QueueClick(QV_Wnd* window, const QV_View* view) { InjectClick(window, view); }

protected:
    void TearDown() override
    {
        // A test may have pointed this at a table on its own stack, which is gone once the test
        // body returns, so it must not stay installed for the next test.
        ShapeStyleEditors::Installed = nullptr;
        DialogTest::TearDown();
    }
};

} // namespace

TEST_F(InsideEffectEditorTest, TheShadedEditorShowsItsWidgetsInOrderWithTheOffsetAtLeastOnePixel)
{
    struct Case {
        float offset;
        int32_t shown;
    };
    // Offsets are rounded to whole pixels and then raised to at least 1: 0.033333335 * 486 is 16.2
    // and shows 16, 2.6 shows 3, while 0, 0.4 and -3 all show 1.
    for (const Case& test : { Case { 0.033333335f, 16 }, Case { 0.0f, 1 }, Case { 0.4f / kFrame, 1 },
                              Case { -3.0f / kFrame, 1 }, Case { 2.6f / kFrame, 3 } }) {
        FramedDocument framed(0);
        SS_Shaded shaded(1.0f, test.offset, 5.0f / kFrame, rgb_color { 10, 20, 30, 40 });
        shaded.fShadowOnly = true;
        // Set inside the hook and tested after the run, so a hook that was not called cannot pass
        // for a success.
        bool checked = false;
        auto* editor = new ShadedEditor(&shaded, &framed.document, fWindow, [&](ShadedEditor& dialog) {
            checked = true;
            EXPECT_STREQ(dialog.fTitle.Buffer(), "Shaded");
            ASSERT_NE(dialog.fAngleWidget, nullptr);
            ExpectInOrder({ dialog.fAngleWidget, dialog.fOffsetField, dialog.fBlurField, dialog.fColorSwatch,
                            dialog.fShadowOnlyBox });
            EXPECT_FLOAT_EQ(dialog.fAngleWidget->Value(), 1.0f);
            EXPECT_EQ(dialog.fOffsetField->IntValue(), test.shown) << test.offset;
            EXPECT_EQ(dialog.fBlurField->IntValue(), 5);
            EXPECT_EQ(dialog.fColorSwatch->Value().g, 20);
            EXPECT_EQ(dialog.fColorSwatch->Value().a, 40);
            EXPECT_TRUE(dialog.fShadowOnlyBox->Value());
            InjectClick(dialog.Window(), dialog.fCancelButton);
            PostSafetyEnd(dialog.Window());
        });
        EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
        EXPECT_TRUE(checked);
        // The minimum applies to the field shown, not to the effect: an offset of 0 or -3 pixels
        // is still stored as such after Cancel.
        EXPECT_FLOAT_EQ(shaded.fOffset.GetValue(0), test.offset) << "Cancel leaves the effect alone";
    }
}

// The first OK finds a value out of range, corrects the fields, beeps and keeps the dialog open;
// the second OK accepts the corrected values and closes it.
TEST_F(InsideEffectEditorTest, TheShadedEditorClampsItsFieldsAndStoresAtTheLightAnglesFrame)
{
    struct Case {
        const char* offset;
        const char* blur;
        const char* offsetAfter;
        const char* blurAfter;
    };
    // Offset is held to 1 to 256 and blur to 0 to 256. In the first case both fields are wrong,
    // yet a single beep is expected; in the second a blur of 0 is valid and stays.
    for (const Case& test : { Case { "0", "300", "1", "256" }, Case { "300", "0", "256", "0" } }) {
        FramedDocument framed(12);
        SS_Shaded shaded;
        const int32_t beepsBefore = Beeps();
        // Starts at -1 so that the difference below cannot come out as 1 if the call that reads
        // the counter is skipped.
        int32_t beeps = -1;
        // The texts are copied into strings owned by the test, since the dialog's fields are not
        // available after DoModal.
        std::string offsetShown, blurShown;
        auto* editor = new ShadedEditor(&shaded, &framed.document, fWindow, [&](ShadedEditor& dialog) {
            QV_Wnd* window = dialog.Window();
            PostCall(window, [&dialog] {
                dialog.fAngleWidget->SetValue(0.5f);
                dialog.fColorSwatch->SetValue(rgb_color { 1, 2, 3, 200 });
                dialog.fShadowOnlyBox->SetValue(true);
            });
            PostCall(window, [&dialog, &test] {
                dialog.fOffsetField->SetValue(test.offset);
                dialog.fBlurField->SetValue(test.blur);
            });
            InjectClick(window, dialog.fDefaultButton);
            // Queued between the two clicks, so it sees the fields as the first OK left them,
            // before the second one closes the dialog.
            PostCall(window, [&] {
                beeps = Beeps();
                offsetShown = dialog.fOffsetField->Value();
                blurShown = dialog.fBlurField->Value();
            });
            InjectClick(window, dialog.fDefaultButton);
            PostSafetyEnd(window);
        });
        EXPECT_EQ(editor->DoModal(), MSG_OK);
        EXPECT_EQ(beeps - beepsBefore, 1) << test.offset;
        EXPECT_EQ(offsetShown, test.offsetAfter);
        EXPECT_EQ(blurShown, test.blurAfter);
        const float offset = std::stof(test.offsetAfter) / kFrame;
        EXPECT_NEAR(shaded.fOffset.GetValue(12), offset, 1e-6f);
        EXPECT_NEAR(shaded.fBlur.GetValue(12), std::stof(test.blurAfter) / kFrame, 1e-6f);
        EXPECT_FLOAT_EQ(shaded.fLightAngle.GetValue(12), 0.5f);
        EXPECT_EQ(shaded.fShadowColor.GetValue(12).AsColorStruct().a, 200);
        EXPECT_TRUE(shaded.fShadowOnly);
        // Storing at frame 12 adds a key and leaves the default at frame 0, which is about 16.2
        // pixels.
        EXPECT_NEAR(shaded.fOffset.GetValue(0), 0.033333335f, 1e-6f) << "frame 0 keeps its key";
        // One key from the default at frame 0 and one from the store at frame 12.
        EXPECT_EQ(shaded.fLightAngle.CountKeys(), 2);
    }
}

// The first part opens the editor on known values and cancels; the second types values out of
// range and presses OK twice, the first press correcting and the second accepting.
TEST_F(InsideEffectEditorTest, TheHaloEditorShowsItsWidgetsInOrderAndClampsInsetAndBlur)
{
    FramedDocument framed(0);
    // Inset, blur and alpha are all different numbers, so a field wired to the wrong value shows
    // up.
    SS_Halo halo(3.0f / kFrame, 7.0f / kFrame, rgb_color { 0, 255, 0, 99 }, true);
    bool checked = false;
    auto* editor = new HaloEditor(&halo, &framed.document, fWindow, [&](HaloEditor& dialog) {
        checked = true;
        EXPECT_STREQ(dialog.fTitle.Buffer(), "Halo");
        ASSERT_NE(dialog.fInsetField, nullptr);
        ExpectInOrder({ dialog.fInsetField, dialog.fBlurField, dialog.fColorSwatch, dialog.fHaloOnlyBox });
        EXPECT_EQ(dialog.fInsetField->IntValue(), 3);
        EXPECT_EQ(dialog.fBlurField->IntValue(), 7);
        EXPECT_EQ(dialog.fColorSwatch->Value().a, 99);
        EXPECT_TRUE(dialog.fHaloOnlyBox->Value());
        InjectClick(dialog.Window(), dialog.fCancelButton);
        PostSafetyEnd(dialog.Window());
    });
    EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(checked);

    struct Case {
        const char* inset;
        const char* blur;
        const char* insetAfter;
        const char* blurAfter;
    };
    // Inset is held to 1 to 30 and blur to at most 256: 45 becomes 30, 300 becomes 256 and 0
    // becomes 1, while a blur of 12 passes unchanged beside the corrected inset.
    for (const Case& test : { Case { "45", "300", "30", "256" }, Case { "0", "12", "1", "12" } }) {
        FramedDocument at(6);
        SS_Halo edited;
        std::string insetShown, blurShown;
        auto* clamped = new HaloEditor(&edited, &at.document, fWindow, [&](HaloEditor& dialog) {
            QV_Wnd* window = dialog.Window();
            PostCall(window, [&dialog, &test] {
                dialog.fInsetField->SetValue(test.inset);
                dialog.fBlurField->SetValue(test.blur);
                dialog.fHaloOnlyBox->SetValue(true);
            });
            InjectClick(window, dialog.fDefaultButton);
            PostCall(window, [&] {
                insetShown = dialog.fInsetField->Value();
                blurShown = dialog.fBlurField->Value();
            });
            InjectClick(window, dialog.fDefaultButton);
            PostSafetyEnd(window);
        });
        EXPECT_EQ(clamped->DoModal(), MSG_OK);
        EXPECT_EQ(insetShown, test.insetAfter) << test.inset;
        EXPECT_EQ(blurShown, test.blurAfter) << test.blur;
        EXPECT_NEAR(edited.fInsetRadius.GetValue(6), std::stof(test.insetAfter) / kFrame, 1e-6f);
        EXPECT_NEAR(edited.fBlurRadius.GetValue(6), std::stof(test.blurAfter) / kFrame, 1e-6f);
        EXPECT_TRUE(edited.fHaloOnly);
        // The default inset, about 8.1 pixels, is still there at frame 0 after the store at frame
        // 6.
        EXPECT_NEAR(edited.fInsetRadius.GetValue(0), 0.016666668f, 1e-6f) << "frame 0 keeps its key";
    }
}

// Clamping also happens on a change message, without OK: an inset of 99 turns into 30 in the field
// and 30 / 486 in the working copy, while the effect keeps its default.
TEST_F(InsideEffectEditorTest, ChangesWhileEditingAreClampedIntoTheCopyOnly)
{
    SS_Halo halo;
    KavoDoc document;
    bool checked = false;
    auto* editor = new HaloEditor(&halo, &document, fWindow, [&](HaloEditor& dialog) {
        PostCall(dialog.Window(), [&] {
            checked = true;
            dialog.fInsetField->SetValue("99");
            dialog.fBlurField->SetValue("4");
            QV_Message message(MSG_STYLE_CHANGED);
            // Handled directly instead of being posted, so the results can be checked on the
            // following lines of the same queued call.
            dialog.HandleMessage(&message);
            EXPECT_STREQ(dialog.fInsetField->Value(), "30");
            EXPECT_FLOAT_EQ(dialog.fWorkCopy.fInsetRadius.Value(), 30.0f / kFrame);
            EXPECT_FLOAT_EQ(dialog.fWorkCopy.fBlurRadius.Value(), 4.0f / kFrame);
            EXPECT_FLOAT_EQ(halo.fInsetRadius.Value(), 0.016666668f);
        });
        InjectClick(dialog.Window(), dialog.fCancelButton);
        PostSafetyEnd(dialog.Window());
    });
    EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(checked);
    // Checked once more after the run, because Cancel must not write the changed copy back either.
    EXPECT_FLOAT_EQ(halo.fInsetRadius.Value(), 0.016666668f);
}

namespace {

// The editor the application's table made for the last EditDialog, replaced by the same kind
// of editor that presses OK after a change, so the modal run ends by itself.
struct TableRun {
    // Queuing calls goes through the running fixture, which the factory has no other way to reach.
    InsideEffectEditorTest* fixture = nullptr;
    bool madeShaded = false;
    bool madeHalo = false;
};
// Global because the editor table holds plain functions, which cannot capture the test's state.
TableRun gTableRun;

// Lets the real table build its editor, notes its type, and returns a hooked editor of that type
// for the same effect. If the table returns null or another kind of dialog, both casts fail and
// the result is null.
QV_Dialog* MakeThroughTable(int32_t command, K_ShapeStyle* effect, rgb_color shapeColor, rgb_color backColor,
                            float lineWidth, QV_Wnd* parentWnd, KavoDoc* document)
{
    QV_Dialog* made = MakeStyleEditor(command, effect, shapeColor, backColor, lineWidth, parentWnd, document);
    InsideEffectEditorTest* fixture = gTableRun.fixture;
    QV_Dialog* replacement = nullptr;
    if (dynamic_cast<SS_ShadedDlog*>(made)) {
        gTableRun.madeShaded = true;
        // The cast relies on the table having made a shaded editor for this effect; the end of the
        // test below checks that it refuses a mismatched one.
        auto* shaded = static_cast<SS_Shaded*>(effect);
        // The fixture pointer is captured by value because the hook runs during DoModal, after
        // this factory has returned.
        replacement = new ShadedEditor(shaded, document, parentWnd, [fixture](ShadedEditor& d) {
            fixture->QueueCall(d.Window(), [&d] { d.fOffsetField->SetValue("9"); });
            InsideEffectEditorTest::QueueClick(d.Window(), d.fDefaultButton);
            fixture->QueueSafetyEnd(d.Window());
        });
    } else if (dynamic_cast<SS_HaloDlog*>(made)) {
        gTableRun.madeHalo = true;
        replacement = new HaloEditor(static_cast<SS_Halo*>(effect), document, parentWnd, [fixture](HaloEditor& d) {
            fixture->QueueCall(d.Window(), [&d] { d.fInsetField->SetValue("9"); });
            InsideEffectEditorTest::QueueClick(d.Window(), d.fDefaultButton);
            fixture->QueueSafetyEnd(d.Window());
        });
    }
    // The real editor served to show its type and is not run. It has to outlive both casts above,
    // and deleting null is harmless.
    delete made;
    return replacement;
}

} // namespace

TEST_F(InsideEffectEditorTest, EditDialogOpensEachEffectsEditorAndOKWritesTheCopyBack)
{
    // Only the factory is swapped; showing the dialog still goes through the real function.
    const ShapeStyleEditors editors { MakeThroughTable, ShowStyleEditor };
    ShapeStyleEditors::Installed = &editors;
    // Sets the fixture and resets both flags, and must come before EditDialog, which calls the
    // factory.
    gTableRun = TableRun { this };

    FramedDocument shadedDocument(0);
    // Creates an undo step first, so that its absence after OK shows that the edit discarded it
    // and did not merely find none.
    shadedDocument.document.PrepUndo(shadedDocument.layer);
    ASSERT_TRUE(shadedDocument.document.IsUndoable());
    SS_Shaded shaded;
    shaded.EditDialog(rgb_color { 0, 0, 0, 255 }, rgb_color { 255, 255, 255, 255 }, 0.0f, fWindow,
                      &shadedDocument.document);
    EXPECT_TRUE(gTableRun.madeShaded);
    // 9 / 486 is about 0.0185, well apart from the default 0.0333, so the match proves that the
    // edited copy reached the effect.
    EXPECT_NEAR(shaded.fOffset.GetValue(0), 9.0f / kFrame, 1e-6f);
    EXPECT_TRUE(shadedDocument.document.fDirty);
    EXPECT_FALSE(shadedDocument.document.IsUndoable());

    FramedDocument haloDocument(0);
    SS_Halo halo;
    halo.EditDialog(rgb_color { 0, 0, 0, 255 }, rgb_color { 255, 255, 255, 255 }, 4.0f, fWindow,
                    &haloDocument.document);
    EXPECT_TRUE(gTableRun.madeHalo);
    // The default inset is 0.0167, and its distance from 0.0185 is far beyond the tolerance, so an
    // unwritten effect would fail here.
    EXPECT_NEAR(halo.fInsetRadius.GetValue(0), 9.0f / kFrame, 1e-6f);
    EXPECT_TRUE(haloDocument.document.fDirty);

    // The real table makes these editors for their effects only.
    QV_Dialog* made = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_HALO, &shaded, rgb_color {}, rgb_color {}, 0.0f,
                                      fWindow, nullptr);
    EXPECT_EQ(made, nullptr);
    made = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_SHADED, &halo, rgb_color {}, rgb_color {}, 0.0f, fWindow,
                           nullptr);
    EXPECT_EQ(made, nullptr);
}
