// The spots editor: what it shows, how it corrects its fields and what OK writes back, driven
// modally by queued native events.
#include "app/ss_spotsdlog.h"

#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include "app/styleeditors.h"
#include "framework/gui/widgets/fields/qv_angleknob.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"

#include <functional>
#include <memory>

using namespace dialogtest;

namespace {

// Gives a test access to the running dialog: the hook fires once, after the base class has filled
// the widgets, and from there the test can queue its edits and clicks.
class HookedSpotsDlog : public SS_SpotsDlog {
public:
    using SS_SpotsDlog::SS_SpotsDlog;

    void UpdateWidgets(bool toValues) override
    {
        SS_SpotsDlog::UpdateWidgets(toValues);
        if (!toValues && fOnShow) {
            // Moved out and cleared first, so filling the widgets again cannot start the hook a
            // second time.
            auto hook = std::move(fOnShow);
            fOnShow = nullptr;
            hook(*this);
        }
    }

    std::function<void(HookedSpotsDlog&)> fOnShow;
};

// The editors point to the effect and the document, which are members and so live as long as the
// test body. A height of 486 makes one pixel 1/486.
class SS_SpotsDlogTest : public DialogTest {
protected:
    SS_SpotsDlogTest() { fDocument.SetShape(648, 486); }

    // Makes an editor that is not running yet. The caller has to set fOnShow before DoModal, or no
    // clicks are queued.
    HookedSpotsDlog* MakeEditor()
    {
        return new HookedSpotsDlog(&fEffect, rgb_color { 0, 0, 0, 255 }, rgb_color {}, 0.0f, fWindow, &fDocument);
    }

    KavoDoc fDocument;
    SS_Spots fEffect;
};

} // namespace

TEST_F(SS_SpotsDlogTest, TheTableOpensItWithTheSpotsTitle)
{
    InstallStyleEditors();
    QV_Dialog* dialog = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_SPOTS, &fEffect, rgb_color {}, rgb_color {}, 0.0f,
                                        fWindow, &fDocument);
    auto* editor = dynamic_cast<SS_SpotsDlog*>(dialog);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->fTitle, QV_String("Spots"));
    EXPECT_EQ(editor->fStyle, &editor->fWorkCopy);
    delete dialog;
    // This fixture has no tear-down of its own, so the one test that installs the table removes it
    // again here.
    ShapeStyleEditors::Installed = nullptr;
}

TEST_F(SS_SpotsDlogTest, ShowsPixelsDegreesAndTheColour)
{
    // The four lengths round both ways: 48.6 and 121.5 go up to 49 and 122, 10.206 and 24.3 go
    // down to 10 and 24. Four different results also reveal fields that are swapped.
    fEffect.fSpotLength = 0.1f;   // 48.6 pixels
    fEffect.fSpotWidth = 0.021f;  // 10.206
    fEffect.fLengthSpacing = 0.25f; // 121.5
    fEffect.fWidthSpacing = 0.05f;  // 24.3
    fEffect.fAngle = 1.5707964f;
    fEffect.fSpotColor = rgb_color { 10, 20, 30, 128 };
    auto* editor = MakeEditor();
    editor->fOnShow = [&](HookedSpotsDlog& dialog) {
        EXPECT_EQ(dialog.fLengthField->IntValue(), 49);
        EXPECT_EQ(dialog.fWidthField->IntValue(), 10);
        EXPECT_EQ(dialog.fLengthSpacingField->IntValue(), 122);
        EXPECT_EQ(dialog.fWidthSpacingField->IntValue(), 24);
        EXPECT_NEAR(dialog.fAngleWidget->Value(), 1.5707964f, 1e-5f);
        // The angle is kept in radians but typed in degrees: half of pi must read as 90.
        EXPECT_NEAR(dialog.fAngleWidget->fDegrees->FloatValue(), 90.0f, 1e-3f);
        // Packing puts the four channels into one number, so a single comparison covers the alpha
        // too.
        EXPECT_EQ(PackColor(dialog.fColorSwatch->Value()), PackColor(rgb_color { 10, 20, 30, 128 }))
            << "the swatch keeps alpha";
        InjectClick(dialog.Window(), dialog.fCancelButton);
        PostSafetyEnd(dialog.Window());
    };
    EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
    // The field showed 49 pixels, about 0.1008, so 0.1 proves that Cancel wrote nothing back.
    EXPECT_FLOAT_EQ(fEffect.fSpotLength, 0.1f);
}

TEST_F(SS_SpotsDlogTest, RefusesOKUntilEveryFieldIsInRangeThenWritesBack)
{
    auto* editor = MakeEditor();
    bool checked = false;
    editor->fOnShow = [&](HookedSpotsDlog& dialog) {
        QV_Wnd* window = dialog.Window();
        // Three lengths are out of range and one is not: 2000 is above 1024, the width of 1 is
        // below 2, and the width spacing of 2 is below 4. The length spacing of 50 must stay as
        // typed.
        PostCall(window, [&dialog] {
            dialog.fLengthField->SetValue("2000");
            dialog.fWidthField->SetValue("1");
            dialog.fLengthSpacingField->SetValue("50");
            dialog.fWidthSpacingField->SetValue("2");
            dialog.fAngleWidget->SetValue(0.5f);
            dialog.fColorSwatch->SetValue(rgb_color { 0, 0, 255, 64 });
        });
        InjectClick(window, dialog.fDefaultButton);
        // Runs between the two clicks, so it sees all the fields corrected by a single OK and the
        // dialog still open.
        PostCall(window, [&dialog, &checked, this] {
            EXPECT_EQ(dialog.fLengthField->IntValue(), 1024);
            EXPECT_EQ(dialog.fWidthField->IntValue(), 2);
            EXPECT_EQ(dialog.fLengthSpacingField->IntValue(), 50);
            EXPECT_EQ(dialog.fWidthSpacingField->IntValue(), 4);
            // The effect still has its default length, 32.4 pixels.
            EXPECT_FLOAT_EQ(fEffect.fSpotLength, 0.06666667f) << "nothing written while refused";
            checked = true;
        });
        // All fields are in range now, so this OK is accepted.
        InjectClick(window, dialog.fDefaultButton);
        PostSafetyEnd(window);
    };
    EXPECT_EQ(editor->DoModal(), MSG_OK);
    EXPECT_TRUE(checked);
    // The lengths are stored as the corrected pixels over 486, so the typed 2000 arrives as
    // 1024/486.
    EXPECT_FLOAT_EQ(fEffect.fSpotLength, 1024.0f / 486.0f);
    EXPECT_FLOAT_EQ(fEffect.fSpotWidth, 2.0f / 486.0f);
    EXPECT_FLOAT_EQ(fEffect.fLengthSpacing, 50.0f / 486.0f);
    EXPECT_FLOAT_EQ(fEffect.fWidthSpacing, 4.0f / 486.0f);
    // The angle and colour were set before the refusal and have to survive it unchanged.
    EXPECT_NEAR(fEffect.fAngle, 0.5f, 1e-5f);
    EXPECT_EQ(PackColor(fEffect.fSpotColor), PackColor(rgb_color { 0, 0, 255, 64 }));
}
