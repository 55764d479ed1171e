// QV_ShortButton: its size from the large font, the press that follows the pointer out and
// back in, the label that moves when pressed, the disabled look and the tip.
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/gui/widgets/buttons/qv_shortbutton.h"

using namespace clicktest;
using namespace windowtest;

namespace {

const int32_t kMessage = 5150;

// Place puts the button at (20, 20), and the tests use fixed window points that count on it: (30,
// 30) is inside and (150, 30) outside. FaceLooksPressed judges the gradient, Extent the place of a
// colour.
class ShortButtons : public ClickWidgetTest {
protected:
    QV_ShortButton* Place(const char* label)
    {
        QV_ShortButton* button = new QV_ShortButton(label, kMessage);
        button->MoveTo(20, 20);
        button->fTarget = &fSent;
        fBottom->AddView(button);
        fBottom->RenderViews();
        return button;
    }
    // The face runs from the first button gradient colour (yellow) at the top to the second
    // (cyan) at the bottom when raised, the other way round when pressed.
    bool FaceLooksPressed(const QV_View* button) const
    {
        const QV_Rect frame = button->Frame();
        // Yellow has full red and cyan none, so 128 separates them. The samples lie two rows in
        // from the top and the bottom edge.
        const bool topYellow = Pixel(frame.left + 3, frame.top + 2).r > 128;
        const bool bottomYellow = Pixel(frame.left + 3, frame.bottom - 2).r > 128;
        EXPECT_NE(topYellow, bottomYellow) << "a gradient from one colour to the other";
        return !topYellow;
    }
    // The first and last columns and rows (window coordinates) in the colour, inside the button.
    QV_Rect Extent(const QV_View* button, const rgb_color& color) const
    {
        const QV_Rect frame = button->Frame();
        // Starts inside out, left beyond right and top beyond bottom. The first match sets all
        // four sides; if the colour is nowhere, left stays greater than right, which is how the
        // tests recognise an absent colour.
        QV_Rect found(frame.right + 1, frame.bottom + 1, frame.left - 1, frame.top - 1);
        for (int32_t y = frame.top; y <= frame.bottom; ++y) {
            for (int32_t x = frame.left; x <= frame.right; ++x) {
                if (!SameColor(Pixel(x, y), color))
                    continue;
                // Each match can only widen the rectangle, so the order in which pixels are
                // visited does not matter.
                found.left = std::min(found.left, x);
                found.right = std::max(found.right, x);
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y);
            }
        }
        return found;
    }

    MessageKeeper fSent;
};

} // namespace

TEST_F(ShortButtons, AShortButtonIsOneWidgetHeightPlusItsLabelInTheLargeFontWide)
{
    // If both fonts gave the same width, the size check below could not tell which one was used.
    ASSERT_NE(LargeFont()->TextWidth("Reset"), PlainFont()->TextWidth("Reset"));
    QV_ShortButton button("Reset", kMessage);
    EXPECT_EQ(button.fFont, LargeFont());
    EXPECT_EQ(button.Size(), QV_Point(20 + LargeFont()->TextWidth("Reset"), 20));
    EXPECT_EQ(button.FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    EXPECT_TRUE(button.fCachesBackground);
    EXPECT_EQ(button.fToolTipText, "");
}

TEST_F(ShortButtons, APressReleasedOutsideSendsNothingAndReEnteringShowsItPressedAgain)
{
    QV_ShortButton* button = Place("Flip");
    EXPECT_FALSE(FaceLooksPressed(button));
    Press(30, 30);
    EXPECT_TRUE(FaceLooksPressed(button));
    // The button's own answer has to agree with what the pixels show.
    EXPECT_TRUE(button->LooksPressed());
    Move(150, 30);
    EXPECT_FALSE(FaceLooksPressed(button)) << "dragged out";
    // The press is still pending while the pointer is outside, so coming back needs no new press
    // to look pressed.
    Move(31, 30);
    EXPECT_TRUE(FaceLooksPressed(button)) << "back in before the release";
    Move(150, 30);
    Release(150, 30);
    EXPECT_TRUE(fSent.fWhats.empty());
    EXPECT_FALSE(FaceLooksPressed(button));
    Advance(1.0f);

    Click(30, 30);
    // One entry in all: the drag before sent nothing and this click sent once.
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { kMessage });
    EXPECT_FALSE(FaceLooksPressed(button)) << "released before the message went";
}

TEST_F(ShortButtons, ThePressedLabelMovesOnePixelRightAndDown)
{
    QV_ShortButton* button = Place("Go");
    const QV_Rect raised = Extent(button, InterfaceColor(IC_TEXT));
    // Without any text pixel there would be no position to compare, so the test stops here.
    ASSERT_LE(raised.left, raised.right);
    Press(25, 25);
    const QV_Rect pressed = Extent(button, InterfaceColor(IC_TEXT));
    // All four sides move by one, so the label was shifted and neither stretched nor cut off.
    EXPECT_EQ(pressed.left, raised.left + 1);
    EXPECT_EQ(pressed.top, raised.top + 1);
    EXPECT_EQ(pressed.right, raised.right + 1);
    EXPECT_EQ(pressed.bottom, raised.bottom + 1);
    Release(25, 25);
}

TEST_F(ShortButtons, ADisabledShortButtonHasNoOutlineAGreyLabelAndIgnoresClicks)
{
    QV_ShortButton* button = Place("Apply");
    // The outline is there while the button is enabled. That gives meaning to its absence further
    // down.
    EXPECT_LE(Extent(button, InterfaceColor(IC_WIDGET_OUTLINE)).left, Extent(button, InterfaceColor(IC_WIDGET_OUTLINE)).right);
    button->Enable(false);
    const QV_Rect outline = Extent(button, InterfaceColor(IC_WIDGET_OUTLINE));
    // An inside-out rectangle means that not one pixel has the colour.
    EXPECT_GT(outline.left, outline.right) << "no outline";
    const QV_Rect text = Extent(button, InterfaceColor(IC_TEXT));
    EXPECT_GT(text.left, text.right);
    const QV_Rect grey = Extent(button, InterfaceColor(IC_DISABLED_TEXT));
    EXPECT_LE(grey.left, grey.right);
    Click(30, 30);
    EXPECT_TRUE(fSent.fWhats.empty());
    // The check inside FaceLooksPressed also requires that a disabled face still runs from one
    // colour to the other.
    EXPECT_FALSE(FaceLooksPressed(button));
}

TEST_F(ShortButtons, TheTipShowsOnMovesWithoutAButtonHeldEvenWhenDisabled)
{
    QV_ShortButton* button = Place("Fit");
    // The constructor takes no tip text and leaves it empty, so it is set afterwards.
    button->fToolTipText = "Fit to the frame";
    Press(30, 30);
    Move(31, 30);
    Tick(1.0f);
    EXPECT_FALSE(button->fToolTip.fShown) << "a mouse button is held";
    Release(31, 30);

    button->Enable(false);
    // One pixel further in both directions than the release point, so the anchor checked below can
    // come only from this move.
    Move(32, 31);
    Tick(QV_ToolTip::kShowDelay);
    EXPECT_TRUE(button->fToolTip.fShown);
    EXPECT_EQ(button->fToolTip.fText, "Fit to the frame");
    EXPECT_EQ(button->fToolTip.fAnchorX, 32);
    EXPECT_EQ(fWindow->TopLayer(), &button->fToolTip);

    delete button;
    EXPECT_EQ(fWindow->CountLayers(), 1) << "the tip goes with its button";
    // The global pointer has to be cleared with the button, because the tip it named was a member
    // of it.
    EXPECT_EQ(ActiveToolTip, nullptr);
}

TEST_F(ShortButtons, AShortButtonDeletedByWhoeverHearsItsClickIsNotTouchedAgain)
{
    QV_ShortButton* button = Place("Close");
    // The reference lets the handler clear the test's pointer. The button is gone before its own
    // mouse handling returns, so nothing of it may be used after the message is sent.
    fSent.fOnMessage = [&button](QV_Message&) {
        delete button;
        button = nullptr;
    };
    Click(30, 30);
    EXPECT_EQ(button, nullptr);
    EXPECT_EQ(fBottom->CountViews(), 0);
}
