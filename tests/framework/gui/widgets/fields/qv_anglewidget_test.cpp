// QV_AngleWidget: the column of knob and field, typing that turns the dial at once, dial
// changes written into the field in degrees, silent SetValue, and where its messages go.
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_angleknob.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

#include <cmath>

using namespace clicktest;
using namespace windowtest;

namespace {

const int32_t kAngleChanged = 808;
const float kPi = 3.1415927f;

// A parent view that keeps the codes that travel up to it.
class ParentView : public QV_View {
public:
    // The fixture puts the widget at (5, 5) in this view, so widget coordinates are shifted twice
    // before they become layer coordinates. Tests go through OnKnob instead of adding the offsets
    // by hand.
    ParentView()
    {
        MoveTo(10, 10);
        SetSizeQuietly(150, 120);
    }
    // The base class is not called, so a message that arrives here ends here and is only recorded.
    void HandleMessage(QV_Message* message) override { fWhats.push_back(message->fWhat); }
    std::vector<int32_t> fWhats;
};

class AngleWidgets : public ClickWidgetTest {
protected:
    void SetUp() override
    {
        ClickWidgetTest::SetUp();
        fParent = new ParentView;
        fBottom->AddView(fParent);
        fWidget = new QV_AngleWidget(kAngleChanged);
        fWidget->MoveTo(5, 5);
        // With a target set, the widget's own message goes to fSent. Whatever then appears in
        // fParent has escaped from the widget, and several tests rely on that split.
        fWidget->fTarget = &fSent;
        fParent->AddChild(fWidget);
        fBottom->RenderViews();
    }
    void TearDown() override
    {
        // The base tears down first and the two globals are cleared after it, so the next test
        // does not start with pointers to views of this one.
        ClickWidgetTest::TearDown();
        ActiveTextControl = nullptr;
        FocusedView = nullptr;
    }
    // Sends one character event per byte through the window procedure, so the text must be ASCII
    // and the field must already have the focus.
    void Type(const char* text)
    {
        for (const char* p = text; *p; ++p) {
            Platform::NativeEvent event;
            event.kind = Platform::NATIVE_CHARACTER;
            event.key = *p;
            fWindow->WindowProcedure(event);
        }
    }
    // Window coordinates of a point of the knob.
    QV_Point OnKnob(int32_t x, int32_t y) const { return fWidget->fKnob->LocalToWindow(QV_Point(x, y)); }

    ParentView* fParent = nullptr;
    QV_AngleWidget* fWidget = nullptr;
    MessageKeeper fSent;
};

} // namespace

TEST_F(AngleWidgets, TheWidgetIsAColumnOfTheKnobAboveAFieldOfDegrees)
{
    ASSERT_EQ(fWidget->CountChildren(), 1);
    QV_LayoutView* column = dynamic_cast<QV_LayoutView*>(fWidget->ChildAt(0));
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->IsColumn());
    EXPECT_EQ(column->Spacing(), 0);
    EXPECT_EQ(column->HorizontalMargin(), 0);
    EXPECT_EQ(column->VerticalMargin(), 0);
    ASSERT_EQ(column->CountChildren(), 2);
    QV_AngleKnob* knob = fWidget->fKnob;
    QV_TextControl* field = fWidget->fDegrees;
    EXPECT_EQ(column->ChildAt(0), knob);
    EXPECT_EQ(column->ChildAt(1), field);
    EXPECT_EQ(knob->Alignment(), QV_View::ALIGN_CENTER);
    EXPECT_EQ(field->Alignment(), QV_View::ALIGN_CENTER);
    EXPECT_FALSE(fWidget->fCachesBackground);

    EXPECT_EQ(knob->fMessage, kPartChanged);
    EXPECT_EQ(field->fMessage, kSecondPartChanged);
    EXPECT_GE(field->Width(), 2 * QV_AngleKnob::DefaultSize());
    // This is the starting text. A float written through SetValue would show a whole number
    // without decimals, as "0".
    EXPECT_STREQ(field->Value(), "0.00");
    EXPECT_EQ(field->fKind, FIELD_UFLOAT);
    EXPECT_FLOAT_EQ(field->fWheelInc, 5.0f);
    EXPECT_TRUE(field->fConstantMessages);

    // The knob sits centred above the field, and the widget is as large as the column.
    EXPECT_EQ(knob->Frame().top, 0);
    EXPECT_EQ(field->Frame().top, knob->Height());
    // Halving odd widths in integers can lose a pixel, hence the tolerance of 1.
    EXPECT_NEAR(knob->Frame().left + knob->Width() / 2, field->Frame().left + field->Width() / 2, 1);
    EXPECT_EQ(fWidget->Size(), column->Size());
    EXPECT_EQ(fWidget->Size(), QV_Point(field->Width(), knob->Height() + field->Height()));
}

TEST_F(AngleWidgets, TypingTurnsTheNeedleAtOnceAndEachChangeSendsTheMessage)
{
    // Taking the focus selects the whole text, so the first typed character replaces "0.00"
    // instead of being added to it.
    fBottom->SetFocusView(fWidget->fDegrees);
    Type("9");
    // The text is now "9", and 9 degrees are 9 x pi / 180 = 0.157 radians.
    EXPECT_NEAR(fWidget->Value(), 9.0f * kPi / 180.0f, 1e-5f);
    Type("0");
    EXPECT_NEAR(fWidget->Value(), kPi / 2.0f, 1e-5f);
    EXPECT_STREQ(fWidget->fDegrees->Value(), "90") << "the field keeps what was typed";
    // One message per typed character, because the field has constant messages switched on.
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { kAngleChanged, kAngleChanged }));
    EXPECT_TRUE(fParent->fWhats.empty()) << "the parts' codes stay inside the widget";

    // The needle points up: its colour lies above the knob's centre, not right of it.
    const QV_Point up = OnKnob(15, 7);
    const QV_Point right = OnKnob(23, 15);
    // The knob's centre lies between pixel columns 14 and 15, so the needle may colour either one.
    // The stronger red of the two is tested.
    EXPECT_GT(std::max(Pixel(up.x, up.y).r, Pixel(up.x - 1, up.y).r), 120) << Describe(Pixel(up.x, up.y));
    EXPECT_LT(std::max(Pixel(right.x, right.y - 1).r, Pixel(right.x, right.y).r), 50);

    // The wheel on the field steps 5 degrees and turns the dial too.
    fSent.fWhats.clear();
    // One notch times the field's wheel step of 5 takes 90 to 95.
    fWidget->fDegrees->MouseWheel(1.0f, 5, 5, 0, nullptr);
    EXPECT_STREQ(fWidget->fDegrees->Value(), "95");
    EXPECT_NEAR(fWidget->Value(), 95.0f * kPi / 180.0f, 1e-5f);
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { kAngleChanged });
}

TEST_F(AngleWidgets, TheDialWritesItsAngleInDegreesToTwoDecimalsAndSendsTheMessage)
{
    // A knob of 30 pixels has its centre between pixels, at (14.5, 14.5).
    const QV_Point above = OnKnob(15, 2);
    // The point is 15 - 14.5 = 0.5 right of the centre and 14.5 - 2 = 12.5 above it, which gives
    // 87.71 degrees.
    Press(above.x, above.y);
    EXPECT_STREQ(fWidget->fDegrees->Value(), "87.71") << "atan2(12.5, 0.5)";
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { kAngleChanged });
    const QV_Point below = OnKnob(15, 28);
    fWindow->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, below.x, below.y, 0, MODIFIER_SHIFT));
    EXPECT_STREQ(fWidget->fDegrees->Value(), "270") << "snapped with Shift to -90, wrapped";
    Release(below.x, below.y);
    // The release comes without Shift, so the angle is worked out again unsnapped: atan2(-13.5,
    // 0.5) is -87.88 degrees, which wraps to 272.12.
    EXPECT_STREQ(fWidget->fDegrees->Value(), "272.12");
    // Press, move and release each changed the angle and sent one message.
    EXPECT_EQ(fSent.fWhats.size(), 3u);

    struct Case {
        float radians;
        const char* shown;
    };
    // The degrees are rounded to two decimals before they are shown: 1 radian is 57.2958 and shows
    // as "57.30", while 2 pi / 3 comes out whole and shows as "120".
    for (const Case& c : { Case { 1.0f, "57.30" }, Case { 0.1f, "5.73" }, Case { 2.0f * kPi / 3.0f, "120" },
                           Case { 0.012345f, "0.71" } }) {
        // What the knob does on every change: store the angle and send its code.
        fWidget->fKnob->fAngle = c.radians;
        fWidget->fKnob->SendWhat(kPartChanged);
        EXPECT_STREQ(fWidget->fDegrees->Value(), c.shown) << c.radians;
    }
    // Three messages from the mouse and four from the cases above.
    EXPECT_EQ(fSent.fWhats.size(), 7u);
    EXPECT_TRUE(fParent->fWhats.empty());
}

TEST_F(AngleWidgets, SetValueSetsTheDialAndTheFieldSilently)
{
    fWidget->SetValue(-kPi / 2.0f);
    // The dial wraps a negative angle into the full turn, so -pi / 2 reads back as 3 pi / 2, while
    // the field keeps the sign.
    EXPECT_FLOAT_EQ(fWidget->Value(), 3.0f * kPi / 2.0f);
    EXPECT_STREQ(fWidget->fDegrees->Value(), "-90") << "the field shows the angle as given";
    fWidget->SetValue(1.0f);
    EXPECT_FLOAT_EQ(fWidget->fKnob->Value(), 1.0f);
    // SetValue does not round to two decimals as a turn of the dial does, so the same angle of 1
    // radian shows four decimals here.
    EXPECT_STREQ(fWidget->fDegrees->Value(), "57.2958");
    EXPECT_TRUE(fSent.fWhats.empty());
    EXPECT_TRUE(fParent->fWhats.empty());
}

TEST_F(AngleWidgets, WithoutATargetTheMessageAndOtherCodesTravelUpToTheParent)
{
    fWidget->fTarget = nullptr;
    const QV_Point above = OnKnob(15, 2);
    Press(above.x, above.y);
    // The parent hears the widget's own code and not the knob's, so the translation happens before
    // the message travels up.
    EXPECT_EQ(fParent->fWhats, std::vector<int32_t> { kAngleChanged });
    Release(above.x, above.y);
    // The release may report as well, so the record is emptied before the unrelated code is sent.
    fParent->fWhats.clear();
    QV_Message other(4711);
    fWidget->HandleMessage(&other);
    EXPECT_EQ(fParent->fWhats, std::vector<int32_t> { 4711 });
}

TEST_F(AngleWidgets, DisablingTheWidgetDisablesTheDial)
{
    fWidget->Enable(false);
    EXPECT_FALSE(fWidget->fKnob->IsEnabled());
    const QV_Point above = OnKnob(15, 2);
    Click(above.x, above.y);
    EXPECT_FLOAT_EQ(fWidget->Value(), 0.0f);
    // The text is still the starting one. Had the dial written its angle of 0, the field would
    // read "0".
    EXPECT_STREQ(fWidget->fDegrees->Value(), "0.00");
    EXPECT_TRUE(fSent.fWhats.empty());
}
