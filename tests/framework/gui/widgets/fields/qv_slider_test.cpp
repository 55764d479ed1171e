// QV_Slider: construction, the value under a point, when each kind reports, SetRange, the tick
// marks, and the empty range and the slider without room.
#include "tests/framework/gui/widgets/widgettestsupport.h"

#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/fields/qv_slider.h"

using namespace windowtest;
using namespace viewtest;
using namespace widgettest;

namespace {

const int32_t kMessage = 55;

class MessageLog : public QV_View {
public:
    void HandleMessage(QV_Message* message) override { fWhats.push_back(message->fWhat); }
    std::vector<int32_t> fWhats;
};

class Sliders : public WindowTest {
protected:
    void TearDown() override
    {
        // Some tests write into the shared interface colours, so they are reset here for the tests
        // that follow.
        ResetInterfaceColors();
        WindowTest::TearDown();
    }

    // A slider 110 long (thumb half 10, so 89 pixels of travel) at (0, 0) of a window's layer.
    QV_Slider* MakeSlider(bool tickMarks = false, int32_t length = 110, bool vertical = false)
    {
        fWindow = MakeWindow();
        fLayer = PlacedLayer(QV_Rect(0, 0, 199, 149));
        fParent = new MessageLog;
        fParent->SetSizeQuietly(200, 150);
        QV_Slider* slider = new QV_Slider(length, tickMarks, kMessage);
        // Setting the flag does not turn the box, so width and height are swapped by hand: 110 by
        // 20 becomes 20 by 110.
        if (vertical) {
            slider->fVertical = true;
            slider->SetSizeQuietly(slider->Height(), slider->Width());
        }
        fParent->AddChild(slider);
        fLayer->AddView(fParent);
        fWindow->AddLayer(fLayer);
        return slider;
    }

    QV_Wnd* fWindow = nullptr;
    QV_Layer* fLayer = nullptr;
    MessageLog* fParent = nullptr;
};

} // namespace

TEST_F(Sliders, StartOneWidgetHighOverOneToTenAtOne)
{
    QV_Slider slider(110, true, kMessage);
    // The height and the thumb size are both 20, so half a thumb is 10 pixels. The positions in
    // the other tests start from that.
    EXPECT_EQ(slider.Size(), QV_Point(110, 20));
    EXPECT_EQ(slider.fMinimum, 1);
    EXPECT_EQ(slider.fMaximum, 10);
    EXPECT_EQ(slider.fValue, 1);
    EXPECT_EQ(slider.fThumbSize, 20);
    EXPECT_TRUE(slider.fContinuous);
    EXPECT_FALSE(slider.fVertical);
    EXPECT_EQ(slider.FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
}

TEST_F(Sliders, TheValueAtAPointFollowsTheTravelBetweenTheThumbHalves)
{
    QV_Slider slider(110, false, kMessage);
    struct Case {
        int32_t x, value;
    };
    // 1 + 9 x (x - 10) / 89, rounded half away from zero and clamped.
    const Case cases[] = { { -20, 1 }, { 0, 1 }, { 10, 1 }, { 15, 2 }, { 54, 5 }, { 55, 6 }, { 99, 10 }, { 300, 10 } };
    // At 54 the formula gives 1 + 9 x 44 / 89 = 5.45, so 5. One pixel further it gives 5.55, so 6.
    // Points before 10 or after 99 are clamped to the ends.
    for (const Case& c : cases)
        EXPECT_EQ(slider.ValueAt(c.x, 5), c.value) << c.x;

    slider.fVertical = true;
    slider.SetSizeQuietly(20, 110);
    EXPECT_EQ(slider.ValueAt(5, 55), 6) << "a vertical slider reads y";
    // The x of 55 would give 6 if it were read. The y of 10 is the start of the travel.
    EXPECT_EQ(slider.ValueAt(55, 10), 1);
}

TEST_F(Sliders, AContinuousSliderReportsThePressAndEveryDragStepButNotTheRelease)
{
    QV_Slider* slider = MakeSlider();
    // Called without a press before it, so the move must not be taken for a drag.
    slider->MouseMoved(55, 5, 0, nullptr);
    EXPECT_EQ(slider->fValue, 1) << "no button down";
    slider->DispatchMouseDown(15, 5, 1, 0, nullptr);
    EXPECT_EQ(slider->fValue, 2);
    slider->DispatchMouseMoved(55, 5, 0, nullptr);
    EXPECT_EQ(slider->fValue, 6);
    slider->DispatchMouseMoved(99, 5, 0, nullptr);
    slider->DispatchMouseUp(99, 5, 1, 0, nullptr);
    EXPECT_EQ(slider->fValue, 10);
    // One message for the press and one for each of the two moves. The release at 99 repeats the
    // last point and adds none.
    EXPECT_EQ(fParent->fWhats, (std::vector<int32_t>(3, kMessage)));
}

TEST_F(Sliders, ADiscreteSliderReportsOnlyTheRelease)
{
    QV_Slider* slider = MakeSlider();
    // The same press and drag now stay unreported until the button goes up, and the single message
    // then stands for the final value.
    slider->fContinuous = false;
    slider->DispatchMouseDown(15, 5, 1, 0, nullptr);
    slider->DispatchMouseMoved(55, 5, 0, nullptr);
    EXPECT_TRUE(fParent->fWhats.empty());
    slider->DispatchMouseUp(55, 5, 1, 0, nullptr);
    EXPECT_EQ(slider->fValue, 6);
    EXPECT_EQ(fParent->fWhats, (std::vector<int32_t> { kMessage }));

    slider->Enable(false);
    // At 99 an enabled slider would go to 10, so an unchanged 6 shows that the press was ignored.
    slider->DispatchMouseDown(99, 5, 1, 0, nullptr);
    slider->DispatchMouseUp(99, 5, 1, 0, nullptr);
    EXPECT_EQ(slider->fValue, 6) << "a disabled slider ignores the pointer";
    EXPECT_EQ(fParent->fWhats.size(), 1u);
}

TEST_F(Sliders, TheSettersKeepTheValueInsideTheRangeSilently)
{
    QV_Slider* slider = MakeSlider();
    slider->SetValue(8);
    // The value 8 is above the new maximum and is pulled down to 5. The next range starts above 5
    // and lifts it to 7.
    slider->SetRange(1, 5);
    EXPECT_EQ(slider->fValue, 5);
    slider->SetRange(7, 9);
    EXPECT_EQ(slider->fValue, 7);
    EXPECT_EQ(slider->fMinimum, 7);
    EXPECT_EQ(slider->fMaximum, 9);
    slider->SetValue(0);
    EXPECT_EQ(slider->fValue, 7);
    slider->SetValue(20);
    EXPECT_EQ(slider->fValue, 9);
    EXPECT_TRUE(fParent->fWhats.empty());
}

TEST_F(Sliders, TickMarksStandAtEveryIntegerOfTheRange)
{
    // Two colours that are easy to tell apart replace the outline and the shadow before the slider
    // is made. A red pixel in row 0 is then a tick, and the blue one to its right its shadow.
    InterfaceColor(IC_WIDGET_OUTLINE) = kRed;
    InterfaceColor(IC_WIDGET_SHADOW) = kBlue;
    QV_Slider* slider = MakeSlider(true);
    std::vector<int32_t> ticks;
    for (int32_t x = 0; x < slider->Width(); ++x) {
        if (PixelAt(fLayer->BackImage(), x, 0) == Packed(kRed)) {
            ticks.push_back(x);
            EXPECT_EQ(PixelAt(fLayer->BackImage(), x + 1, 0), Packed(kBlue)) << x;
        }
    }
    // 10 + (v - 1) x 88 / 9, rounded.
    EXPECT_EQ(ticks, (std::vector<int32_t> { 10, 20, 30, 39, 49, 59, 69, 78, 88, 98 }));

    slider->Enable(false);
    for (int32_t x = 0; x < slider->Width(); ++x)
        EXPECT_NE(PixelAt(fLayer->BackImage(), x, 0), Packed(kRed)) << "a disabled slider keeps only the shadows";
}

TEST_F(Sliders, AnEmptyRangeOrNoTravelGivesTheStartAndTheMinimum)
{
    // Divisions by the range or the travel would be undefined here; the sanitizer watches.
    QV_Slider* slider = MakeSlider(true);
    slider->SetRange(4, 4);
    // With a range of zero there is nothing to divide by, so the thumb rests at the start, half a
    // thumb in.
    EXPECT_EQ(slider->ThumbCenter(), 10);
    EXPECT_EQ(slider->TickPosition(4), 10);
    EXPECT_EQ(slider->ValueAt(80, 5), 4);
    // Painting works out the tick positions too, so it is run once with the empty range.
    slider->Redraw(true);

    // The travel is the length less 21, as 110 gives 89. These lengths give -1 and 0, one on each
    // side of the guard's edge.
    for (int32_t length : { 20, 21 }) {
        QV_Slider narrow(length, true, kMessage);
        // The field is set directly, so the thumb has a value away from the minimum and must still
        // stay at the start.
        narrow.fValue = 7;
        EXPECT_EQ(narrow.ValueAt(15, 5), 1) << length;
        EXPECT_EQ(narrow.ThumbCenter() , 10) << length;
    }
}

TEST_F(Sliders, TheThumbIsDrawnWhereTheValueLiesInEitherOrientation)
{
    // Both ends of the gradient get the same colour, so the thumb's fill is one flat green
    // whichever way it runs.
    InterfaceColor(IC_THUMB_GRADIENT1) = kGreen;
    InterfaceColor(IC_THUMB_GRADIENT2) = kGreen;
    for (bool vertical : { false, true }) {
        QV_Slider* slider = MakeSlider(false, 110, vertical);
        // Inside the thumb's box at the far end (centre 99), clear of its frames and grip.
        const QV_Point far = vertical ? QV_Point(4, 94) : QV_Point(94, 4);
        const QV_Point near = vertical ? QV_Point(4, 14) : QV_Point(14, 4);
        EXPECT_EQ(PixelAt(fLayer->BackImage(), near.x, near.y), Packed(kGreen)) << vertical;
        slider->SetValue(10);
        EXPECT_EQ(slider->ThumbCenter(), 99);
        // This reads the window's image instead of the layer's, so SetValue must have brought the
        // new picture all the way to the window.
        EXPECT_EQ(PixelAt(fWindow->ClientImage(), far.x, far.y), Packed(kGreen)) << vertical;
        EXPECT_NE(PixelAt(fWindow->ClientImage(), near.x, near.y), Packed(kGreen)) << vertical;
        // MakeSlider overwrites fWindow, so each window is destroyed before the next pass makes
        // another.
        fWindow->DestroyWindow();
    }
}
