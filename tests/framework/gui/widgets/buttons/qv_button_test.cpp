// QV_Button: sizes from the large font and the picture, the pressed look that follows the
// pointer, toggling, the disabled and default looks read back from pixels, and the tip.
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/widgets/buttons/qv_button.h"

#include <memory>

using namespace clicktest;
using namespace windowtest;

namespace {

// Arbitrary code. The tests compare it with what fSent recorded, so a click is recognised by this
// number arriving.
const int32_t kMessage = 4242;

// Returns a 32-bit picture of one colour, owned by the caller. The buttons are handed the raw
// pointer and keep it in fImage, so the picture has to outlive every drawing of its button.
std::unique_ptr<QV_BaseImage> Picture(int32_t width, int32_t height, const rgb_color& color)
{
    auto picture = std::make_unique<QV_BaseImage>();
    picture->Allocate(width, height, 32);
    QV_PixelBuffer pixels;
    picture->GetPixelBuffer(pixels);
    FillImage(pixels, color);
    return picture;
}

// Place puts a button on the bottom layer and draws it, the mouse helpers of the base class drive
// it, and the look is then judged from pixels read back inside the button's frame.
class Buttons : public ClickWidgetTest {
protected:
    // A template so that the caller gets its own button type back. The target is set before any
    // click can happen, and RenderViews draws the button so that the first pixel reads find it.
    // The default place of (20, 20) is what the test that clicks at (25, 25) counts on.
    template <typename T>
    T* Place(T* button, int32_t x = 20, int32_t y = 20)
    {
        button->MoveTo(x, y);
        button->fTarget = &fSent;
        fBottom->AddView(button);
        fBottom->RenderViews();
        return button;
    }
    // Window coordinates of a point inside the button.
    static QV_Point At(const QV_View* button, int32_t x, int32_t y)
    {
        // Adding the frame's corner is enough because these buttons sit directly in the bottom
        // layer, not inside another view. For a button at (20, 20), the point (30, 10) becomes
        // (50, 30).
        return QV_Point(button->Frame().left + x, button->Frame().top + y);
    }
    // The face's gradient runs from the first colour (yellow) at the top to the second (cyan)
    // at the bottom when raised, the other way round when sunken.
    bool FaceLooksSunken(const QV_View* button) const
    {
        // Red tells the two colours apart: yellow is full of it and cyan has none, so 128 splits
        // them. In a button 24 high the samples come from rows 2 and 21, inside the outline and
        // near the two ends of the gradient.
        const QV_Point top = At(button, 3, 2);
        const QV_Point bottom = At(button, 3, button->Height() - 3);
        const bool topYellow = Pixel(top.x, top.y).r > 128;
        const bool bottomYellow = Pixel(bottom.x, bottom.y).r > 128;
        // Two equal ends would mean that something other than the gradient was read. The check
        // then fails the test but lets it go on, since the function still has to return a value.
        EXPECT_NE(topYellow, bottomYellow) << "a gradient from one colour to the other";
        return !topYellow;
    }
    // Counts exact matches of the colour in the whole frame, each match adding 1. Smoothed edge
    // pixels of text or lines have blended colours and are not counted, so the tests ask for zero
    // or more than zero and not for exact numbers.
    int32_t CountPixels(const QV_View* button, const rgb_color& color) const
    {
        int32_t count = 0;
        const QV_Rect frame = button->Frame();
        // Right and bottom belong to the frame, hence <=. A button 24 high at y 20 covers rows 20
        // to 43.
        for (int32_t y = frame.top; y <= frame.bottom; ++y) {
            for (int32_t x = frame.left; x <= frame.right; ++x)
                count += SameColor(Pixel(x, y), color);
        }
        return count;
    }

    // Target of the buttons made by Place. fWhats lists the codes in order of arrival, and
    // fOnMessage lets a test run code at the moment a message comes in.
    MessageKeeper fSent;
};

} // namespace

TEST_F(Buttons, ATextButtonIsSixteenPixelsWiderThanItsLabelInTheLargeFontUnlessItsMinimumIsLarger)
{
    const int32_t label = LargeFont()->TextWidth("Cancel");
    // With equal widths, the size checks below would pass whichever font the button measured with,
    // so the test stops here.
    ASSERT_NE(label, PlainFont()->TextWidth("Cancel")) << "the two fonts must differ to tell them apart";
    struct Case {
        int32_t minimum, width;
    };
    // The width is the larger of the minimum and label + 16. A minimum of label + 15 still loses
    // by one pixel and label + 17 is the first tried that wins; a negative minimum acts like none.
    for (const Case& c : { Case { 0, label + 16 }, Case { label + 15, label + 16 }, Case { -50, label + 16 },
                           Case { label + 17, label + 17 }, Case { 200, 200 } }) {
        QV_Button button("Cancel", kMessage, c.minimum, false, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
        EXPECT_EQ(button.Size(), QV_Point(c.width, 24)) << "minimum " << c.minimum << "; 20 x 1.222 = 24.44";
        EXPECT_EQ(button.PreferredSize(), button.Size());
        EXPECT_EQ(button.fFont, LargeFont());
        EXPECT_FALSE(button.fIsToggle);
    }
    // Neither 17 nor 13 fits a text button, which is 24 high, so this size can come only from the
    // picture.
    std::unique_ptr<QV_BaseImage> picture = Picture(17, 13, viewtest::kRed);
    // The flag of this constructor means toggle, while the flag of the text constructor means
    // default button. Mixing them up would compile without complaint.
    QV_Button image(picture.get(), "", true, kMessage, QV_View::FOLLOW_LEFT);
    EXPECT_EQ(image.Size(), QV_Point(17, 13));
    EXPECT_FALSE(image.fIsDefault);
    EXPECT_TRUE(image.fIsToggle);
}

TEST_F(Buttons, ADragOutReleasedOutsideSendsNothingAndAReleaseInsideSendsOnce)
{
    QV_Button* button = Place(new QV_Button("OK", kMessage, 60, false, QV_View::FOLLOW_LEFT));
    EXPECT_FALSE(FaceLooksSunken(button));
    // Window point (50, 30). The moves by 100 go to x 150, far beyond a button that starts at x 20
    // and asks for a width of 60.
    const QV_Point inside = At(button, 30, 10);
    Press(inside.x, inside.y);
    EXPECT_TRUE(FaceLooksSunken(button));
    Move(inside.x + 100, inside.y);
    EXPECT_FALSE(FaceLooksSunken(button)) << "dragged out";
    Move(inside.x, inside.y);
    EXPECT_TRUE(FaceLooksSunken(button)) << "dragged back in";
    Move(inside.x + 100, inside.y);
    Release(inside.x + 100, inside.y);
    // The pointer was inside, outside, inside and outside again. Where the release happens
    // decides, not where the press began.
    EXPECT_TRUE(fSent.fWhats.empty());
    EXPECT_FALSE(FaceLooksSunken(button));
    Advance(1.0f);

    Click(inside.x, inside.y);
    // Comparing with a whole list checks the count as well as the code: one message from this
    // click and none left over from the drag.
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { kMessage });
    EXPECT_FALSE(FaceLooksSunken(button));
}

TEST_F(Buttons, AToggleThatIsOnLooksSunkenRisesWhilePressedAndTurnsOffOnTheRelease)
{
    // Fully transparent, so the gradient and the outline of the face can be read through it, while
    // its 40 x 24 pixels still give the button its size.
    std::unique_ptr<QV_BaseImage> clear = Picture(40, 24, rgb_color { 0, 0, 0, 0 });
    QV_Button* button = Place(new QV_Button(clear.get(), "", true, kMessage, QV_View::FOLLOW_LEFT));
    button->SetValue(true);
    EXPECT_TRUE(fSent.fWhats.empty()) << "SetValue is silent";
    EXPECT_TRUE(FaceLooksSunken(button));
    EXPECT_GT(CountPixels(button, InterfaceColor(IC_WIDGET_MARK)), 0) << "an outline in the mark colour";
    const QV_Point inside = At(button, 20, 12);
    Press(inside.x, inside.y);
    // On and untouched looks sunken, on and pressed looks raised: the press already shows the
    // state that the release will bring.
    EXPECT_FALSE(FaceLooksSunken(button));
    Release(inside.x, inside.y);
    EXPECT_FALSE(button->Value());
    EXPECT_FALSE(FaceLooksSunken(button));
    EXPECT_EQ(CountPixels(button, InterfaceColor(IC_WIDGET_MARK)), 0);
    // Turning off is reported with the same code as turning on, so a listener has to ask Value()
    // for the new state.
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { kMessage });
    Advance(1.0f);
    Click(inside.x, inside.y);
    EXPECT_TRUE(button->Value());
    EXPECT_TRUE(FaceLooksSunken(button));
    // The list was not cleared: one message for switching off, one for switching on again.
    EXPECT_EQ(fSent.fWhats.size(), 2u);
}

TEST_F(Buttons, ADisabledButtonDrawsNoOutlineAndAGreyLabelAndIgnoresClicks)
{
    QV_Button* button = Place(new QV_Button("Apply", kMessage, 0, false, QV_View::FOLLOW_LEFT));
    const rgb_color outline = InterfaceColor(IC_WIDGET_OUTLINE);
    const int32_t middle = button->Height() / 2;
    // Finding the outline and the normal label first shows that these colours can be found at all.
    // Without that, the zero counts after Enable(false) would prove nothing.
    EXPECT_TRUE(SameColor(Pixel(At(button, 0, middle).x, At(button, 0, middle).y), outline));
    EXPECT_GT(CountPixels(button, InterfaceColor(IC_TEXT)), 0);
    EXPECT_EQ(CountPixels(button, InterfaceColor(IC_DISABLED_TEXT)), 0);

    button->Enable(false);
    // No redraw is asked for in between, so Enable itself has to bring the new look to the screen.
    EXPECT_EQ(CountPixels(button, outline), 0);
    EXPECT_EQ(CountPixels(button, InterfaceColor(IC_TEXT)), 0);
    EXPECT_GT(CountPixels(button, InterfaceColor(IC_DISABLED_TEXT)), 0);
    Click(At(button, 10, 10).x, At(button, 10, 10).y);
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(Buttons, TheDefaultButtonAddsThreeFramesInsideItsOutline)
{
    // The two buttons differ only in their place and in the default flag. At 24 pixels high they
    // cover rows 20 to 43 and 60 to 83 and do not touch.
    QV_Button* plain = Place(new QV_Button("OK", kMessage, 60, false, QV_View::FOLLOW_LEFT), 20, 20);
    QV_Button* heavy = Place(new QV_Button("OK", kMessage, 60, true, QV_View::FOLLOW_LEFT), 20, 60);
    const rgb_color outline = InterfaceColor(IC_WIDGET_OUTLINE);
    const int32_t middle = plain->Height() / 2;
    // One pixel in from the left and the right edge, and two down from the top.
    for (const QV_Point& p : { QV_Point(1, middle), QV_Point(plain->Width() - 2, middle), QV_Point(30, 2) }) {
        // The same three points are read in both buttons: face in the plain one, outline colour in
        // the default one. Either half alone could pass with a point that was badly chosen.
        EXPECT_FALSE(SameColor(Pixel(At(plain, p.x, p.y).x, At(plain, p.x, p.y).y), outline)) << p.x << "," << p.y;
        EXPECT_TRUE(SameColor(Pixel(At(heavy, p.x, p.y).x, At(heavy, p.x, p.y).y), outline)) << p.x << "," << p.y;
    }
}

TEST_F(Buttons, AnImageIsCentredWhenEnabledAndDrawnFadedAtTheTopLeftWhenDisabled)
{
    std::unique_ptr<QV_BaseImage> dot = Picture(4, 4, viewtest::kRed);
    QV_Button* button = Place(new QV_Button(dot.get(), "", false, kMessage, QV_View::FOLLOW_LEFT));
    // The button starts out as large as its 4 x 4 picture. Only a larger size leaves room to tell
    // centred from top left.
    button->SetSize(24, 24);
    button->Redraw(true);
    // The centred dot covers columns and rows 10 to 13, so (11, 11) is inside it and (2, 2) is
    // not.
    const QV_Point centre = At(button, 11, 11);
    // Inside the face near its top, where both button gradients have full green.
    const QV_Point corner = At(button, 2, 2);
    EXPECT_TRUE(SameColor(Pixel(centre.x, centre.y), viewtest::kRed)) << "centred: (24 - 4) / 2 = 10";
    EXPECT_EQ(Pixel(corner.x, corner.y).g, 255) << "no picture at the corner";

    button->Enable(false);
    // The disabled dot covers 0 to 3 in both directions, so the two sample points change roles:
    // the centre shows the face and the corner the dot.
    EXPECT_FALSE(SameColor(Pixel(centre.x, centre.y), viewtest::kRed)) << "not centred";
    // Red at 255 - 160 = 95 over the face: the face keeps 160 of its green.
    const rgb_color faded = Pixel(corner.x, corner.y);
    EXPECT_NEAR(faded.g, 160, 2) << Describe(faded);
    // The dot gives 95 of red and the face up to 160. More than 200 therefore needs both, which
    // shows a blend and not a replaced pixel.
    EXPECT_GT(faded.r, 200) << Describe(faded);

    // SetImage keeps the size.
    std::unique_ptr<QV_BaseImage> other = Picture(8, 8, viewtest::kBlue);
    button->SetImage(other.get());
    EXPECT_EQ(button->Size(), QV_Point(24, 24));
    EXPECT_EQ(button->fImage, other.get());
}

TEST_F(Buttons, AButtonWithATipShowsItOnMovesWhileNoMouseButtonIsHeld)
{
    std::unique_ptr<QV_BaseImage> dot = Picture(20, 20, viewtest::kRed);
    QV_Button* button = Place(new QV_Button(dot.get(), "Rotate", false, kMessage, QV_View::FOLLOW_LEFT));
    const QV_Point inside = At(button, 5, 5);
    Press(inside.x, inside.y);
    Move(inside.x + 1, inside.y);
    Tick(1.0f);
    EXPECT_FALSE(button->fToolTip.fShown) << "a button is held";
    Release(inside.x + 1, inside.y);
    fSent.fWhats.clear();
    Move(inside.x, inside.y);
    // Waiting exactly the delay has to be enough; the tip may not need a moment more.
    Tick(QV_ToolTip::kShowDelay);
    EXPECT_TRUE(button->fToolTip.fShown);
    EXPECT_EQ(button->fToolTip.fText, "Rotate");
    EXPECT_EQ(button->fToolTip.fAnchorX, inside.x);
    EXPECT_EQ(fWindow->TopLayer(), &button->fToolTip);

    // The tip goes with its button.
    delete button;
    // The tip was a layer of its own above the bottom one. Deleting the button has to take that
    // layer out of the window and clear the global ActiveToolTip, which would otherwise point to
    // freed memory.
    EXPECT_EQ(fWindow->CountLayers(), 1);
    EXPECT_EQ(ActiveToolTip, nullptr);
}

TEST_F(Buttons, AButtonDeletedByWhoeverHearsItsClickIsNotTouchedAgain)
{
    QV_Button* button = Place(new QV_Button("Close", kMessage, 0, false, QV_View::FOLLOW_LEFT));
    // Captured by reference, so that the handler can clear the test's own pointer and the test can
    // see that it ran. The button dies while it is still handling the release, so sending has to
    // be the last thing it does with its members.
    fSent.fOnMessage = [&button](QV_Message&) {
        delete button;
        button = nullptr;
    };
    Click(25, 25);
    EXPECT_EQ(button, nullptr);
    // Deleting the button also took it out of its layer.
    EXPECT_EQ(fBottom->CountViews(), 0);
}
