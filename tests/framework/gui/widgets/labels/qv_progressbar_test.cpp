// QV_ProgressBar: animating while attached at 30 frames per second, the pulse's triangle wave
// and the colour it mixes, and the done part for fractions inside and outside 0..1.
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/gui/widgets/labels/qv_progressbar.h"
#include "framework/gui/widgets/stylepainter.h"

#include <cmath>
#include <limits>

using namespace clicktest;
using namespace windowtest;

namespace {

class ProgressBars : public ClickWidgetTest {
protected:
    void SetUp() override
    {
        ClickWidgetTest::SetUp();
        InterfaceColor(IC_PROGRESS_BACKGROUND1) = rgb_color { 200, 40, 100, 255 };
        InterfaceColor(IC_PROGRESS_BACKGROUND2) = rgb_color { 0, 240, 0, 255 };
        // The done part runs from red at the top to blue at the bottom: it alone has no green.
        InterfaceColor(IC_PROGRESS_GRADIENT1) = rgb_color { 255, 0, 0, 255 };
        InterfaceColor(IC_PROGRESS_GRADIENT2) = rgb_color { 0, 0, 255, 255 };
    }
    // A bar of 101 pixels (its right edge at 100 of its own) at (10, 10).
    QV_ProgressBar* Place(float progress)
    {
        QV_ProgressBar* bar = new QV_ProgressBar(101, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_RIGHT);
        bar->MoveTo(10, 10);
        bar->fProgress = progress;
        fBottom->AddView(bar);
        fBottom->RenderViews();
        return bar;
    }
    // Whether the bar's pixel at x (its own coordinates) on its middle row is of the done part.
    bool Done(int32_t x) const
    {
        const rgb_color pixel = Pixel(10 + x, 20);
        return pixel.g == 0 && pixel.r + pixel.b > 200;
    }
};

} // namespace

TEST_F(ProgressBars, ABarIsItsWidthByOneWidgetHeightAndAnimatesAtThirtyFramesWhileAttached)
{
    QV_ProgressBar* bar = new QV_ProgressBar(150, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_RIGHT);
    EXPECT_EQ(bar->Size(), QV_Point(150, 20));
    EXPECT_EQ(bar->FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_RIGHT);
    EXPECT_FLOAT_EQ(bar->fFrameRate, 30.0f);
    EXPECT_TRUE(bar->fAutoStart);
    EXPECT_TRUE(bar->fCachesBackground);
    EXPECT_FLOAT_EQ(bar->fProgress, 0.0f);
    EXPECT_TRUE(SameColor(bar->fPulseColor, InterfaceColor(IC_PROGRESS_BACKGROUND1)));

    QV_Layer* layer = viewtest::PlacedLayer(QV_Rect(0, 0, 199, 49));
    layer->AddView(bar);
    EXPECT_FALSE(bar->fAnimating) << "not on a window yet";
    fWindow->AddLayer(layer);
    EXPECT_TRUE(bar->fAnimating);
    Tick(1.0f / 30.0f);
    Tick(1.0f / 30.0f);
    EXPECT_EQ(bar->fFrameCount, 2);
    fWindow->RemoveLayer(layer);
    EXPECT_FALSE(bar->fAnimating);
    Tick(1.0f);
    EXPECT_EQ(bar->fFrameCount, 2) << "no tick after the detach";
    delete layer;
}

TEST_F(ProgressBars, ThePulseIsATriangleWaveOfTwoSeconds)
{
    struct Case {
        float seconds, weight;
    };
    for (const Case& c : { Case { 0.0f, 0.0f }, Case { 0.25f, 0.25f }, Case { 0.5f, 0.5f }, Case { 1.0f, 1.0f },
                           Case { 1.5f, 0.5f }, Case { 2.0f, 0.0f }, Case { 3.0f, 1.0f }, Case { 4.75f, 0.75f } })
        EXPECT_NEAR(QV_ProgressBar::PulseAt(c.seconds), c.weight, 1e-5f) << c.seconds;
}

TEST_F(ProgressBars, EachFrameMixesTheTwoBackgroundsByThePulseAndTheBarShowsIt)
{
    QV_ProgressBar* bar = Place(0.0f);
    // The first tick, half a second after the start: half of each colour.
    Tick(0.5f);
    EXPECT_TRUE(SameColor(bar->fPulseColor, rgb_color { 100, 140, 50, 255 })) << Describe(bar->fPulseColor);
    EXPECT_TRUE(SameColor(Pixel(60, 20), bar->fPulseColor)) << Describe(Pixel(60, 20));
    Tick(0.5f);
    EXPECT_TRUE(SameColor(bar->fPulseColor, InterfaceColor(IC_PROGRESS_BACKGROUND1)));
    EXPECT_TRUE(SameColor(Pixel(60, 20), InterfaceColor(IC_PROGRESS_BACKGROUND1)));
    Tick(1.0f);
    EXPECT_TRUE(SameColor(bar->fPulseColor, InterfaceColor(IC_PROGRESS_BACKGROUND2)));
    EXPECT_TRUE(SameColor(Pixel(60, 20), InterfaceColor(IC_PROGRESS_BACKGROUND2)));
}

TEST_F(ProgressBars, TheDonePartEndsAtTheFractionAndFractionsOutsideShowAnEmptyOrFullBar)
{
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float progress;
        int32_t edge;
        bool doneAt10, doneAt45, doneAt55, doneAt95;
    };
    const Case cases[] = {
        { -0.5f, 0, false, false, false, false },
        { 0.0f, 0, false, false, false, false },
        { notANumber, 0, false, false, false, false },
        { 0.5f, 50, true, true, false, false },
        // 12.5 rounds away from zero.
        { 0.125f, 13, true, false, false, false },
        { 0.506f, 51, true, true, false, false },
        { 1.0f, 100, true, true, true, true },
        { 1.7f, 100, true, true, true, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StylePainter::ProgressEdge(QV_Rect(0, 0, 100, 19), c.progress), c.edge) << c.progress;
        QV_ProgressBar* bar = Place(c.progress);
        EXPECT_EQ(Done(10), c.doneAt10) << c.progress;
        EXPECT_EQ(Done(45), c.doneAt45) << c.progress;
        EXPECT_EQ(Done(55), c.doneAt55) << c.progress;
        EXPECT_EQ(Done(95), c.doneAt95) << c.progress;
        delete bar;
    }
}
