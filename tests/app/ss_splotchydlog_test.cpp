// The splotchy editor: what it shows, how it corrects its fields and what OK writes back,
// driven modally by queued native events.
#include "app/ss_splotchydlog.h"

#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include "app/styleeditors.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/styles/ss_spots.h"

#include <functional>
#include <memory>

using namespace dialogtest;

namespace {

// The editor with a hook that runs once, when the widgets are first filled inside the loop.
class HookedSplotchyDlog : public SS_SplotchyDlog {
public:
    using SS_SplotchyDlog::SS_SplotchyDlog;

    // The base class runs first, so the fields already hold their values when the hook reads them.
    // A false toValues is the direction that fills the widgets.
    void UpdateWidgets(bool toValues) override
    {
        SS_SplotchyDlog::UpdateWidgets(toValues);
        if (!toValues && fOnShow) {
            // The hook is taken out and the member cleared before the call, so a further
            // UpdateWidgets(false), even one caused by the hook itself, does not queue the clicks
            // twice.
            auto hook = std::move(fOnShow);
            fOnShow = nullptr;
            hook(*this);
        }
    }

    // Set after construction and before DoModal, so filling the widgets earlier than that would
    // find it empty and do nothing.
    std::function<void(HookedSplotchyDlog&)> fOnShow;
};

class SS_SplotchyDlogTest : public DialogTest {
protected:
    // Height 486 makes one pixel 1/486 of the scale, which the pixel numbers in the tests rely on.
    SS_SplotchyDlogTest() { fDocument.SetShape(648, 486); }

    KavoDoc fDocument;
    SS_Splotchy fEffect;
};

} // namespace

TEST_F(SS_SplotchyDlogTest, TheTableOpensItForASplotchyEffectOnly)
{
    // The test owns the effect and the editor only points to it. The dialog is deleted further
    // down, before this pointer goes out of scope.
    std::unique_ptr<K_ShapeStyle> made(K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + SS_TYPE_SPLOTCHY));
    QV_Dialog* dialog = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_SPLOTCHY, made.get(), rgb_color {}, rgb_color {},
                                        0.0f, fWindow, &fDocument);
    auto* editor = dynamic_cast<SS_SplotchyDlog*>(dialog);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->fTitle, QV_String("Splotchy"));
    EXPECT_EQ(editor->fEffect, made.get());
    EXPECT_EQ(editor->fStyle, &editor->fWorkCopy);
    // The values a newly created effect has, read through the editor's copy. The scale of
    // 0.13333334 is 64.8 pixels.
    EXPECT_EQ(editor->fWorkCopy.fMagnitude, 24);
    EXPECT_FLOAT_EQ(editor->fWorkCopy.fScale, 0.13333334f);
    EXPECT_TRUE(editor->fWorkCopy.fMonochrome);
    delete dialog;

    // Another style type, to be refused under the splotchy command.
    SS_Spots spots;
    EXPECT_EQ(MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_SPLOTCHY, &spots, rgb_color {}, rgb_color {}, 0.0f, fWindow,
                              &fDocument),
              nullptr)
        << "never a splotchy editor on another effect";
}

TEST_F(SS_SplotchyDlogTest, ShowsTheValuesRefusesOutOfRangeFieldsAndOKWritesBack)
{
    fEffect.fMagnitude = 10;
    fEffect.fScale = 0.001f; // 0.486 pixels
    fEffect.fMonochrome = false;
    auto* editor = new HookedSplotchyDlog(&fEffect, rgb_color { 0, 0, 0, 255 }, rgb_color {}, 0.0f, fWindow,
                                          &fDocument);
    bool checked = false;
    editor->fOnShow = [&](HookedSplotchyDlog& dialog) {
        EXPECT_EQ(dialog.fMagnitudeField->IntValue(), 10);
        // 0.486 would round to 0, but the field's lowest value is 1.
        EXPECT_EQ(dialog.fScaleField->IntValue(), 1) << "below one pixel shows as 1";
        EXPECT_FALSE(dialog.fMonochromeBox->Value());
        QV_Wnd* window = dialog.Window();
        // Puts both numbers out of range, 200 above the limit of 128 and 0 below 1, so that one OK
        // has to correct both.
        PostCall(window, [&dialog] {
            dialog.fMagnitudeField->SetValue("200");
            dialog.fScaleField->SetValue("0");
            dialog.fMonochromeBox->SetValue(true);
        });
        // Refused: the corrected numbers are checked by the call queued next, which needs the
        // dialog still open.
        InjectClick(window, dialog.fDefaultButton);
        PostCall(window, [&dialog, &checked, this] {
            // Both fields were corrected in the same call; the dialog is still open.
            EXPECT_EQ(dialog.fMagnitudeField->IntValue(), 128);
            EXPECT_EQ(dialog.fScaleField->IntValue(), 1);
            EXPECT_EQ(fEffect.fMagnitude, 10) << "nothing written while refused";
            // A new value typed after the refusal. The second OK must read the field again and not
            // store the 1 it was corrected to; 243/486 is exactly 0.5.
            dialog.fScaleField->SetValue("243");
            checked = true;
        });
        InjectClick(window, dialog.fDefaultButton);
        PostSafetyEnd(window);
    };
    EXPECT_EQ(editor->DoModal(), MSG_OK);
    EXPECT_TRUE(checked);
    // The corrected 128 is stored, not the 200 that was typed.
    EXPECT_EQ(fEffect.fMagnitude, 128);
    EXPECT_FLOAT_EQ(fEffect.fScale, 0.5f);
    // The box was ticked before the refused OK, so its state has to last until the accepted one.
    EXPECT_TRUE(fEffect.fMonochrome);
}

TEST_F(SS_SplotchyDlogTest, CancelLeavesTheEffectAlone)
{
    fEffect.fMagnitude = 30;
    // 0.25 * 486 is 121.5, a tie that tests the rounding direction.
    fEffect.fScale = 0.25f;
    fEffect.fMonochrome = true;
    auto* editor = new HookedSplotchyDlog(&fEffect, rgb_color { 0, 0, 0, 255 }, rgb_color {}, 0.0f, fWindow,
                                          &fDocument);
    editor->fOnShow = [&](HookedSplotchyDlog& dialog) {
        EXPECT_EQ(dialog.fScaleField->IntValue(), 122) << "121.5 pixels round half away from zero";
        QV_Wnd* window = dialog.Window();
        // Changes two widgets before Cancel, so an effect written by mistake would differ from
        // what was set above.
        PostCall(window, [&dialog] {
            dialog.fMagnitudeField->SetValue("64");
            dialog.fMonochromeBox->SetValue(false);
        });
        InjectClick(window, dialog.fCancelButton);
        PostSafetyEnd(window);
    };
    EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
    EXPECT_EQ(fEffect.fMagnitude, 30);
    // The field showed 122, which would come back as about 0.251. An unchanged 0.25 means the
    // rounded number was not stored.
    EXPECT_FLOAT_EQ(fEffect.fScale, 0.25f);
    EXPECT_TRUE(fEffect.fMonochrome);
}
