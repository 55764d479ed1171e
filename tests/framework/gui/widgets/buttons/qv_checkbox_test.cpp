// QV_CheckBox: its size, the click that shows the new state before it is sent, the silent
// setter, the pushed-in bevel and the disabled look read back from pixels.
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/stylepainter.h"

using namespace clicktest;
using namespace windowtest;

namespace {

const int32_t kMessage = 31;
const int32_t kLeft = 20;
const int32_t kTop = 40;

// AddCheck puts a check box at a fixed place, so TickPixel and BevelCorner can read fixed window
// points. Both hold only for a widget 20 high, whose box is 13 pixels wide and starts 4 rows down.
class CheckBoxes : public ClickWidgetTest {
protected:
    QV_CheckBox* AddCheck(const char* label = "Loop")
    {
        QV_CheckBox* check = new QV_CheckBox(label, kMessage, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
        check->MoveTo(kLeft, kTop);
        check->fTarget = &fSent;
        fBottom->AddView(check);
        fBottom->RenderViews();
        return check;
    }
    // A pixel well inside the tick, in window coordinates: for a box of 13 at the top 4 of a
    // widget 20 high, the tick's right arm covers (9, 8) whole.
    rgb_color TickPixel() const { return Pixel(kLeft + 9, kTop + 8); }
    // The top-left pixel of the inner bevel.
    rgb_color BevelCorner() const { return Pixel(kLeft + 1, kTop + 5); }

    MessageKeeper fSent;
};

} // namespace

TEST_F(CheckBoxes, TheBoxIsThirteenPixelsForAWidgetHeightOfTwentyAndTheLabelFollowsIt)
{
    EXPECT_EQ(QV_CheckBox::BoxSizeFor(20), 13) << "20 / 6 + 20 / 2 = 3 + 10";
    // Each quotient is cut on its own: 29 / 6 = 4 and 29 / 2 = 14. Taking two thirds of 29 in one
    // step would give 19.
    EXPECT_EQ(QV_CheckBox::BoxSizeFor(29), 18) << "4 + 14";
    QV_CheckBox check("Loop", kMessage, QV_View::FOLLOW_LEFT);
    EXPECT_EQ(check.fBoxSize, 13);
    EXPECT_EQ(check.Size(), QV_Point(PlainFont()->TextWidth("Loop") + 13 + 8, 20));
    EXPECT_FALSE(check.Value());
    EXPECT_EQ(StylePainter::CheckBoxTop(check.Bounds(), 13), 4) << "centred: 10 - 6";
}

TEST_F(CheckBoxes, AClickSendsTheMessageAfterTheNewStateIsDrawn)
{
    QV_CheckBox* check = AddCheck();
    const rgb_color mark = InterfaceColor(IC_WIDGET_MARK);
    EXPECT_FALSE(SameColor(TickPixel(), mark));
    std::vector<bool> tickSeen;
    // Reads the pixel while the message is being delivered. Reading it after the click could not
    // tell whether drawing or sending came first.
    fSent.fOnMessage = [&](QV_Message&) { tickSeen.push_back(SameColor(TickPixel(), mark)); };
    Click(kLeft + 5, kTop + 10);
    EXPECT_TRUE(check->Value());
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { kMessage });
    EXPECT_EQ(tickSeen, std::vector<bool> { true });
    // Column 30 is right of the 13 pixel box, so this click lands on the label.
    Click(kLeft + 30, kTop + 10);
    EXPECT_FALSE(check->Value());
    EXPECT_EQ(tickSeen, (std::vector<bool> { true, false }));
    EXPECT_GT(check->Width(), 30) << "the label is part of the check box";
}

TEST_F(CheckBoxes, WhileHeldTheBoxLooksPushedInAndAReleaseOutsideOnlyRedraws)
{
    QV_CheckBox* check = AddCheck();
    const rgb_color highlight = InterfaceColor(IC_WIDGET_HIGHLIGHT);
    const rgb_color shadow = InterfaceColor(IC_WIDGET_SHADOW);
    EXPECT_TRUE(SameColor(BevelCorner(), highlight));
    Press(kLeft + 5, kTop + 10);
    // The light and dark sides of the bevel swap while the box is held: its top-left corner goes
    // from highlight to shadow.
    EXPECT_TRUE(SameColor(BevelCorner(), shadow));
    // The widget ends at row kTop + 19, so this point is well below it.
    Move(kLeft + 5, kTop + 100);
    EXPECT_TRUE(SameColor(BevelCorner(), highlight)) << "the pointer left";
    Release(kLeft + 5, kTop + 100);
    EXPECT_TRUE(SameColor(BevelCorner(), highlight));
    EXPECT_FALSE(check->Value());
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(CheckBoxes, SetValueChangesTheStateSilently)
{
    QV_CheckBox* check = AddCheck();
    check->SetValue(true);
    EXPECT_TRUE(check->Value());
    // The tick is there without a redraw being asked for, so SetValue draws as well as stores.
    EXPECT_TRUE(SameColor(TickPixel(), InterfaceColor(IC_WIDGET_MARK)));
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(CheckBoxes, ADisabledCheckBoxDrawsItsTickAtHalfAlphaWithoutAFrameAndIgnoresClicks)
{
    QV_CheckBox* check = AddCheck();
    check->SetValue(true);
    // The left edge of the box, which covers rows 4 to 16. Once disabled, the same pixel has to
    // show the fill.
    EXPECT_TRUE(SameColor(Pixel(kLeft, kTop + 10), InterfaceColor(IC_WIDGET_OUTLINE)));
    check->Enable(false);
    // The mark (255, 0, 255) at alpha 128 over the box's fill (0, 100, 0).
    const rgb_color tick = TickPixel();
    // Red and blue: 255 x 128 / 255 = 128. Green: the fill's 100 x 127 / 255 = 49.8. The tolerance
    // of 2 allows for rounding.
    EXPECT_NEAR(tick.r, 128, 2) << Describe(tick);
    EXPECT_NEAR(tick.g, 50, 2) << Describe(tick);
    EXPECT_NEAR(tick.b, 128, 2) << Describe(tick);
    EXPECT_TRUE(SameColor(Pixel(kLeft, kTop + 10), InterfaceColor(IC_WIDGET_FILL))) << "no frame";
    Click(kLeft + 5, kTop + 10);
    // Still on. A click that got through would have turned it off.
    EXPECT_TRUE(check->Value());
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(CheckBoxes, TheLabelIsGreyWhenDisabled)
{
    QV_CheckBox* check = AddCheck("Loop");
    // Counts a colour in the label alone. The box ends at column 12 and counting starts at 17, so
    // the colours of the box cannot add to the result.
    auto count = [&](const rgb_color& color) {
        int32_t n = 0;
        for (int32_t y = kTop; y < kTop + 20; ++y) {
            for (int32_t x = kLeft + 17; x < kLeft + check->Width(); ++x)
                n += SameColor(Pixel(x, y), color);
        }
        return n;
    };
    EXPECT_GT(count(InterfaceColor(IC_TEXT)), 0);
    check->Enable(false);
    EXPECT_EQ(count(InterfaceColor(IC_TEXT)), 0);
    EXPECT_GT(count(InterfaceColor(IC_DISABLED_TEXT)), 0);
}
