// The Grid Settings dialog: the spacing's range, what OK stores and the field's wheel step.
#include "app/dialogs/gridsettingsdlog.h"

#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/app/modalanswer.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include <cstdlib>

namespace {

// Both settings are static members of KavoGlobals that the tests preset and the dialog overwrites,
// so the fixture saves them before each test and puts them back afterwards. Without that, a
// spacing of 1024 would carry over into whatever runs next.
class GridSettings : public dialogtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        fSize = KavoGlobals::GridSize;
        fOn = KavoGlobals::GridOn;
    }
    void TearDown() override
    {
        KavoGlobals::GridSize = fSize;
        KavoGlobals::GridOn = fOn;
        DialogTest::TearDown();
    }
    int32_t fSize = 0;
    bool fOn = false;
};

} // namespace

TEST_F(GridSettings, TheSpacingIsCorrectedOnceThenStoredWholeAndTheGridSwitchedOn)
{
    // A fraction inside the range passes: 12.7 stays in the field but is stored as 12. Out of
    // range, 0.5 becomes 1 and 2000 becomes 1024, and the first OnValidate returns false; 1024
    // itself is accepted.
    struct Case {
        const char* typed;
        bool firstOk;
        float shownAfter;
        int32_t stored;
    } cases[] = {
        { "12.7", true, 12.7f, 12 },
        { "0.5", false, 1.0f, 1 },
        { "2000", false, 1024.0f, 1024 },
        { "1024", true, 1024.0f, 1024 },
    };
    for (const Case& c : cases) {
        // Neither 20 nor false is an expected result, so the checks below pass only if
        // UpdateWidgets(true) wrote both settings.
        KavoGlobals::GridSize = 20;
        KavoGlobals::GridOn = false;
        GridSettingsDlog dialog(nullptr);
        dialog.UpdateWidgets(false);
        EXPECT_EQ(dialog.SpacingField()->IntValue(), 20) << c.typed;
        dialog.SpacingField()->SetValue(c.typed);
        EXPECT_EQ(dialog.OnValidate(), c.firstOk) << c.typed;
        EXPECT_FLOAT_EQ(dialog.SpacingField()->FloatValue(), c.shownAfter) << c.typed;
        EXPECT_TRUE(dialog.OnValidate()) << c.typed << ": the corrected value is accepted";
        dialog.UpdateWidgets(true);
        EXPECT_EQ(KavoGlobals::GridSize, c.stored) << c.typed;
        EXPECT_TRUE(KavoGlobals::GridOn) << c.typed;
    }
}

TEST_F(GridSettings, OkInTheModalDialogSwitchesTheGridOnWithTheSpacingUnchanged)
{
    KavoGlobals::GridSize = 16;
    KavoGlobals::GridOn = false;
    auto* dialog = new GridSettingsDlog(fWindow);
    test::ModalAnswers answers;
    // Queued before DoModal, which does not return until the dialog has closed.
    test::ModalAnswer& answer = answers.Answer(*fWindow, MSG_OK);
    PostSafetyEnd(fWindow);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(answer.fShown);
    EXPECT_EQ(KavoGlobals::GridSize, 16);
    EXPECT_TRUE(KavoGlobals::GridOn);
}

TEST_F(GridSettings, TheWheelStepsTheSpacingByWholePixels)
{
    KavoGlobals::GridSize = 10;
    GridSettingsDlog dialog(nullptr);
    dialog.UpdateWidgets(false);
    dialog.SpacingField()->MouseWheel(1.0f, 1, 1, 0, nullptr);
    // The absolute difference accepts 9 as well as 11: the size of the step is fixed here, its
    // direction is not.
    EXPECT_EQ(std::abs(dialog.SpacingField()->FloatValue() - 10.0f), 1.0f);
}
