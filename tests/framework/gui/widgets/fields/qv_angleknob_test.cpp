// QV_AngleKnob: its size from the font, the angle from a press (with the Shift snap), drags,
// the wheel's steps and wrap, silent SetValue, wrapping any float, and the needle and disabled
// look read back from pixels.
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/graphics/fonts/fontservices.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/fields/qv_angleknob.h"

#include <cmath>
#include <limits>

using namespace clicktest;
using namespace windowtest;

namespace {

const float kPi = 3.1415927f;

// Turns the degrees used in the tables into the radians that the knob stores and returns.
float Degrees(float degrees)
{
    return degrees * kPi / 180.0f;
}

// Fixture that puts a knob on the bottom layer and checks it from three sides: the angle it holds,
// the messages it sends and the pixels it draws.
class AngleKnobs : public ClickWidgetTest {
protected:
    // A knob at (20, 20) whose messages reach fSent, sized side x side unless side is 0.
    QV_AngleKnob* Place(int32_t width = 0, int32_t height = 0)
    {
        QV_AngleKnob* knob = new QV_AngleKnob;
        knob->MoveTo(20, 20);
        // Only the width decides: with 0 the knob keeps the size it took from the font, and the
        // height is ignored.
        if (width > 0)
            knob->SetSize(width, height);
        knob->fTarget = &fSent;
        fBottom->AddView(knob);
        // Drawn at once, so that a test can read pixels straight after placing the knob.
        fBottom->RenderViews();
        return knob;
    }
    // The wheel turns at window point (30, 30), which lies on the knob because it starts at (20,
    // 20).
    void Wheel(float distance, int32_t modifiers)
    {
        Platform::NativeEvent event = Mouse(Platform::NATIVE_MOUSE_WHEEL, 30, 30, 0, modifiers);
        event.wheel = distance;
        fWindow->WindowProcedure(event);
    }
    // Whether the pixel (knob coordinates) is drawn mostly in the colour.
    bool MostlyOutline(int32_t x, int32_t y) const
    {
        // Smoothed edges blend the line with what is behind it, so an exact comparison would miss
        // a thin needle. The limits accept a pixel in which red clearly dominates.
        const rgb_color pixel = Pixel(20 + x, 20 + y);
        return pixel.r > 120 && pixel.g < 50 && pixel.b < 50;
    }
    bool MostlyShadow(int32_t x, int32_t y) const
    {
        // The same idea for the shadow colour, with blue as the leading channel. No pixel can pass
        // both tests, since one needs red above 120 and the other red below 40.
        const rgb_color pixel = Pixel(20 + x, 20 + y);
        return pixel.b > 80 && pixel.r < 40 && pixel.g < 50;
    }
    // Whether the needle of a knob of 30 pixels covers a point of the column or row through the
    // centre at that distance from it.
    template <typename Test>
    bool NeedleAt(Test test, int32_t dx, int32_t dy) const
    {
        // A side of 30 pixels has no middle pixel, and a needle may fall on either side of the
        // centre line. So three neighbours across its direction are tried: for (8, 0) these are
        // (23, 14), (23, 15) and (23, 16). One of dx and dy should be 0, or the three points lie
        // on a diagonal.
        for (int32_t side = -1; side <= 1; ++side) {
            const int32_t x = 15 + dx + (dy != 0 ? side : 0);
            const int32_t y = 15 + dy + (dx != 0 ? side : 0);
            if (test(x, y))
                return true;
        }
        return false;
    }
    bool NeedleOutline(int32_t dx, int32_t dy) const
    {
        return NeedleAt([this](int32_t x, int32_t y) { return MostlyOutline(x, y); }, dx, dy);
    }

    // The parent's presses, moves and releases.
    viewtest::Log Input() const
    {
        viewtest::Log input;
        for (const char* what : { "parent down", "parent moved", "parent up" }) {
            for (const std::string& line : viewtest::Lines(fViews, what))
                input.push_back(line);
        }
        return input;
    }

    // Collects the message codes of knobs made by Place, which sets it as their target.
    MessageKeeper fSent;
    viewtest::Log fViews;
};

} // namespace

TEST_F(AngleKnobs, AKnobIsASquareOfThirtyPixelsForAnAscentOfEleven)
{
    // The 30 pixels below hold only for this ascent, so a changed built-in font stops the test
    // here with a clear cause.
    ASSERT_EQ(PlainFont()->Ascent(), 11);
    EXPECT_EQ(QV_AngleKnob::DefaultSize(), 30);
    QV_AngleKnob knob;
    EXPECT_EQ(knob.Size(), QV_Point(30, 30));
    EXPECT_EQ(knob.fMessage, kPartChanged);
    EXPECT_FLOAT_EQ(knob.Value(), 0.0f);
    EXPECT_EQ(knob.FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    EXPECT_TRUE(knob.fCachesBackground);
}

TEST_F(AngleKnobs, TheSideGrowsWithTheInterfaceFontsAscent)
{
    ASSERT_TRUE(StartFreeType());
    QV_Font* face = QV_Font::OpenTrueType("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
    ASSERT_NE(face, nullptr);
    // The ascent does not follow directly from the pixel size, so sizes are tried in turn until it
    // is 16. The assertion after the loop catches a face that never gets there.
    for (int32_t pixels = 1; pixels <= 100 && face->Ascent() != 16; ++pixels)
        face->SetPixelSize(pixels);
    ASSERT_EQ(face->Ascent(), 16);
    ReplaceFontSlot(1, face);
    // 16 / 11 x 30 = 43.6.
    EXPECT_EQ(QV_AngleKnob::DefaultSize(), 44);
    QV_AngleKnob knob;
    EXPECT_EQ(knob.Size(), QV_Point(44, 44));
    // The fonts go first, because a FreeType face must not be used once its library has been shut
    // down.
    DeleteFonts();
    StopFreeType();
}

TEST_F(AngleKnobs, APressSetsTheAngleFromTheCentreAndShiftSnapsToFortyFiveDegrees)
{
    struct Case {
        int32_t x, y, modifiers;
        float stored, value;
        const char* what;
    };
    // A knob of 31 pixels has its centre on the pixel (15, 15).
    const Case cases[] = {
        { 15, 2, 0, Degrees(90), Degrees(90), "above" },
        { 15, 28, 0, Degrees(-90), Degrees(270), "below" },
        { 28, 15, 0, 0.0f, 0.0f, "right" },
        { 2, 15, 0, kPi, kPi, "left" },
        { 21, 7, MODIFIER_SHIFT, Degrees(45), Degrees(45), "50 degrees with Shift" },
        { 18, 6, MODIFIER_SHIFT, Degrees(90), Degrees(90), "70 degrees with Shift" },
        { 13, 28, MODIFIER_SHIFT, Degrees(-90), Degrees(270), "-99 degrees with Shift" },
        { 21, 7, MODIFIER_CONTROL, std::atan2(8.0f, 6.0f), std::atan2(8.0f, 6.0f), "Ctrl does not snap" },
    };
    QV_AngleKnob* knob = Place(31, 31);
    for (const Case& c : cases) {
        fSent.fWhats.clear();
        fWindow->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 20 + c.x, 20 + c.y, 1, c.modifiers));
        EXPECT_NEAR(knob->fAngle, c.stored, 1e-5f) << c.what;
        EXPECT_NEAR(knob->Value(), c.value, 1e-5f) << c.what;
        EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { kPartChanged }) << c.what;
        // The release sets the angle again from its own position and modifiers, so it carries the
        // same ones as the press.
        fWindow->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 20 + c.x, 20 + c.y, 1, c.modifiers));
        EXPECT_EQ(fSent.fWhats.size(), 2u) << c.what << ": the release sends again";
        Advance(1.0f);
    }
}

TEST_F(AngleKnobs, AKnobThatIsNotSquareTakesItsCentreFromTheSquareAtItsTopLeft)
{
    QV_AngleKnob* wide = Place(61, 31);
    // The square is 31 pixels wide, so its centre is (15, 15) and this press is straight above it.
    // With the centre of the full 61 pixels, column 30, the angle would be about 139 degrees.
    Press(20 + 15, 20 + 2);
    EXPECT_NEAR(wide->Value(), Degrees(90), 1e-5f);
    Release(20 + 15, 20 + 2);
    // The first knob has to go, since the second is placed at the same spot.
    delete wide;
    Advance(1.0f);
    QV_AngleKnob* tall = Place(31, 61);
    // Straight to the right of (15, 15). A centre in the middle of the full height, row 30, would
    // give about 49 degrees.
    Press(20 + 28, 20 + 15);
    EXPECT_NEAR(tall->Value(), 0.0f, 1e-5f);
    Release(20 + 28, 20 + 15);
}

TEST_F(AngleKnobs, ADragFollowsThePointerWhileAButtonIsHeldOnly)
{
    QV_AngleKnob* knob = Place(31, 31);
    Move(20 + 15, 20 + 2);
    EXPECT_FLOAT_EQ(knob->fAngle, 0.0f) << "a move without a button changes nothing";
    EXPECT_TRUE(fSent.fWhats.empty());
    Press(20 + 28, 20 + 15);
    Move(20 + 15, 20 + 2);
    EXPECT_NEAR(knob->Value(), Degrees(90), 1e-5f);
    Move(20 + 15, 20 + 100);
    EXPECT_NEAR(knob->fAngle, Degrees(-90), 1e-5f) << "outside the knob the drag goes on";
    // Let go at a new place, left of the centre: the release takes its own angle and does not just
    // confirm the last move.
    Release(20 + 2, 20 + 15);
    EXPECT_NEAR(knob->Value(), kPi, 1e-5f);
    EXPECT_EQ(fSent.fWhats.size(), 4u) << "press, two moves and the release";
}

TEST_F(AngleKnobs, TenWheelNotchesTurnByTheModifiersStepAndWrapIntoOneTurn)
{
    struct Case {
        float start;
        float notches;
        int32_t modifiers;
        float end;
    };
    // Ten notches make 50 degrees, so a plain notch is 5; Shift alone changes nothing, Ctrl halves
    // it to 2.5 and both together double it to 10. Crossing zero wraps: 350 + 50 = 400 becomes 40,
    // and 10 - 50 = -40 becomes 320.
    const Case cases[] = {
        { 0, 1, 0, 50 },
        { 0, 1, MODIFIER_SHIFT, 50 },
        { 0, 1, MODIFIER_CONTROL, 25 },
        { 0, 1, MODIFIER_CONTROL | MODIFIER_SHIFT, 100 },
        { 350, 1, 0, 40 },
        { 10, -1, 0, 320 },
    };
    QV_AngleKnob* knob = Place();
    for (const Case& c : cases) {
        knob->SetValue(Degrees(c.start));
        fSent.fWhats.clear();
        for (int i = 0; i < 10; ++i)
            Wheel(c.notches, c.modifiers);
        // Unlike a press, the wheel leaves the stored angle itself inside one turn, so the field
        // is checked and not only Value().
        EXPECT_NEAR(knob->fAngle, Degrees(c.end), 1e-4f) << c.start << " by " << c.modifiers;
        EXPECT_GE(knob->fAngle, 0.0f);
        EXPECT_LT(knob->fAngle, QV_AngleKnob::kTwoPi);
        EXPECT_EQ(fSent.fWhats, std::vector<int32_t>(10, kPartChanged));
    }
    QV_Message event;
    // Called directly so that the test can look into the message afterwards: the knob marks it as
    // handled there.
    knob->MouseWheel(1.0f, 5, 5, 0, &event);
    bool marked = false;
    EXPECT_TRUE(event.GetBool("HandledMouseWheel", marked) && marked);
}

TEST_F(AngleKnobs, SetValueWrapsSilentlyAndTheNeedleFollows)
{
    QV_AngleKnob* knob = Place();
    EXPECT_TRUE(NeedleOutline(8, 0)) << "right at 0";
    EXPECT_FALSE(NeedleOutline(0, 8));
    // A quarter turn below zero is stored as three quarters of a turn. The pixels are read without
    // another RenderViews, so SetValue must redraw the knob itself.
    knob->SetValue(-kPi / 2.0f);
    EXPECT_FLOAT_EQ(knob->Value(), 3.0f * kPi / 2.0f);
    EXPECT_FLOAT_EQ(knob->fAngle, 3.0f * kPi / 2.0f);
    EXPECT_TRUE(NeedleOutline(0, 8)) << "pointing down";
    EXPECT_FALSE(NeedleOutline(0, -8));
    EXPECT_FALSE(NeedleOutline(8, 0));
    knob->SetValue(kPi / 2.0f);
    EXPECT_TRUE(NeedleOutline(0, -8)) << "pointing up";
    EXPECT_FALSE(NeedleOutline(0, 8));
    // Setting the value from code sends nothing, so a target that answers a message with SetValue
    // does not set off another one.
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(AngleKnobs, AnyFloatWrapsIntoOneTurnWithoutEndlessLooping)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in, out;
    };
    // One full turn gives 0, as the upper bound is excluded. For -1e-9, adding a turn in float
    // rounds to the full turn itself, so that result has to become 0 too. At 1e30 subtracting one
    // turn does not change the float, and a loop doing so would never end. Infinity and NaN have
    // no angle and give 0.
    for (const Case& c : { Case { 5.0f * kPi, kPi }, Case { -4.0f * kPi, 0.0f }, Case { QV_AngleKnob::kTwoPi, 0.0f },
                           Case { -1e-9f, 0.0f }, Case { 1e30f, -1.0f }, Case { -1e30f, -1.0f }, Case { inf, 0.0f },
                           Case { -inf, 0.0f }, Case { std::numeric_limits<float>::quiet_NaN(), 0.0f } }) {
        QV_AngleKnob knob;
        knob.SetValue(c.in);
        EXPECT_GE(knob.Value(), 0.0f) << c.in;
        EXPECT_LT(knob.Value(), QV_AngleKnob::kTwoPi) << c.in;
        // A negative expected value means that only the range is checked: at 1e30 neighbouring
        // floats lie far more than a turn apart, so no particular angle is meaningful.
        if (c.out >= 0.0f) {
            EXPECT_NEAR(knob.Value(), c.out, 1e-5f) << c.in;
        }
    }
}

TEST_F(AngleKnobs, ADisabledKnobDrawsNoOutlineAShadowNeedleAndIgnoresTheMouseAndWheel)
{
    QV_AngleKnob* knob = Place();
    knob->SetValue(kPi / 2.0f);
    // Counts outline pixels while the knob is enabled. Without this, finding none after disabling
    // would prove nothing.
    int32_t outlined = 0;
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 30; ++x)
            outlined += SameColor(Pixel(20 + x, 20 + y), InterfaceColor(IC_WIDGET_OUTLINE));
    }
    EXPECT_GT(outlined, 0);

    knob->Enable(false);
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 30; ++x)
            EXPECT_FALSE(MostlyOutline(x, y)) << x << "," << y;
    }
    EXPECT_TRUE(NeedleAt([this](int32_t x, int32_t y) { return MostlyShadow(x, y); }, 0, -8));

    // The knob's centre is at about (35, 35) in the window, so an enabled knob would turn from up
    // to down here. The angle staying at a quarter turn shows that the press was ignored.
    Press(35, 45);
    Move(40, 45);
    Release(35, 45);
    Wheel(3.0f, 0);
    EXPECT_FLOAT_EQ(knob->fAngle, kPi / 2.0f);
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(AngleKnobs, PressesMovesAndReleasesAlsoReachTheParent)
{
    viewtest::ProbeView* parent = new viewtest::ProbeView(&fViews, "parent", QV_Rect(10, 10, 99, 99));
    fBottom->AddView(parent);
    QV_AngleKnob* knob = new QV_AngleKnob;
    // Parent at (10, 10) plus (5, 5) puts the knob at (15, 15) in the window. A press at (20, 20)
    // is then (5, 5) for the knob and (10, 10) for the parent, and the log must show the parent's
    // own coordinates.
    knob->MoveTo(5, 5);
    parent->AddChild(knob);
    fBottom->RenderViews();
    Press(20, 20);
    Move(21, 20);
    Release(21, 20);
    EXPECT_EQ(Input(), (viewtest::Log { "parent down 10,10 b1", "parent moved 11,10 m0", "parent up 11,10 b1" }));
    knob->Enable(false);
    // Drops the first round, so that the lines checked next come from the disabled knob alone.
    fViews.clear();
    Advance(1.0f);
    Press(20, 20);
    Release(20, 20);
    EXPECT_EQ(Input(), (viewtest::Log { "parent down 10,10 b1", "parent up 10,10 b1" })) << "also when disabled";
}
