// QV_AnimatedWidget on the test clock: starting and stopping with the window, frames and the
// measured rate, a wrapping tick count, and timers that never outlive the widget.
#include "tests/framework/gui/widgets/widgettestsupport.h"

#include "framework/gui/widgets/qv_animatedwidget.h"

using namespace windowtest;
using namespace viewtest;
using namespace widgettest;

namespace {

// Logs its hooks; paints itself green on even frames and blue on odd ones.
class ProbeAnimation : public QV_AnimatedWidget {
public:
    ProbeAnimation(Log* log, const QV_Rect& frame, bool autoStart, float framesPerSecond = 20.0f)
        : QV_AnimatedWidget(FOLLOW_LEFT | FOLLOW_TOP, true, framesPerSecond, autoStart), fLog(log)
    {
        MoveTo(frame.left, frame.top);
        // The frame's edges are inclusive, so the size needs the + 1: QV_Rect(10, 10, 29, 19)
        // gives a widget 20 wide and 10 high.
        SetSizeQuietly(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }

    void AnimationStarted(QV_Graphics* graphics) override { Add("started", graphics); }
    void DrawFrame(QV_Graphics* graphics, int32_t frame, float seconds, float measuredRate) override
    {
        Add("frame " + std::to_string(frame), graphics);
        // Seconds and rates are pushed together, so index i in both vectors belongs to the i-th
        // frame drawn and the tests can compare them step by step.
        fSecondsSeen.push_back(seconds);
        fRatesSeen.push_back(measuredRate);
        fColor = frame % 2 == 0 ? kGreen : kBlue;
    }
    void AnimationStopped(QV_Graphics* graphics) override { Add("stopped", graphics); }
    void Draw(QV_Graphics& graphics) override
    {
        graphics.SetColor(fColor);
        graphics.FillRect(0, 0, Width() - 1, Height() - 1);
    }

    rgb_color fColor = kRed;
    std::vector<float> fSecondsSeen;
    std::vector<float> fRatesSeen;

protected:
    void Add(const std::string& what, QV_Graphics* graphics)
    {
        // A null context leaves a mark in the entry, so comparing whole logs also checks whether
        // the hook was given something to draw on.
        fLog->push_back(what + (graphics ? "" : " without context"));
    }

    // The log belongs to the test. The widget only points to it, so it must still exist when a
    // late stop writes to it.
    Log* fLog;
};

// Keeps animating when its layer leaves the window, as a widget whose Detached skips the
// animated widget's own does.
class DetachedButAnimating : public ProbeAnimation {
public:
    using ProbeAnimation::ProbeAnimation;
    // Calling the base widget's Detached directly passes over QV_AnimatedWidget's own, so the
    // timer stays on the window after the layer has gone. The tests below need that state to check
    // StopAnimation and the destructor.
    void Detached() override { QV_BaseWidget::Detached(); }
};

class AnimatedWidgets : public WindowTest {
protected:
    // One tick's time on the test clock, then whatever is due is sent.
    static void Tick(float seconds = 0.05f)
    {
        // The clock has to move first, because SendDueTicks compares the timers with the current
        // time. The default 0.05 s is one interval at the probe's 20 frames per second, so one
        // Tick makes one frame.
        Advance(seconds);
        QV_Wnd::SendDueTicks();
    }

    Log fHooks;
};

} // namespace

TEST_F(AnimatedWidgets, AutoStartTicksWhileTheLayerIsOnAWindowOnly)
{
    QV_Wnd* window = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeAnimation* widget = new ProbeAnimation(&fHooks, QV_Rect(10, 10, 29, 19), true);
    layer->AddView(widget);
    // A layer that is on no window gives the widget nowhere to put a timer, so auto start has to
    // wait for AddLayer.
    EXPECT_FALSE(widget->fAnimating);

    window->AddLayer(layer);
    EXPECT_TRUE(widget->fAnimating);
    EXPECT_EQ(window->CountTimers(), 1);
    EXPECT_EQ(QV_Wnd::MillisecondsUntilNextTick(), 50) << "1 / 20 frames per second";
    Tick();
    Tick();
    EXPECT_EQ(fHooks, (Log { "started", "frame 0", "frame 1" }));

    window->RemoveLayer(layer);
    EXPECT_FALSE(widget->fAnimating);
    EXPECT_EQ(window->CountTimers(), 0);
    // A full interval passes after the removal. A timer left behind would add another frame entry
    // after "stopped".
    Tick();
    EXPECT_EQ(fHooks, (Log { "started", "frame 0", "frame 1", "stopped" }));
    // Once taken off the window, the layer is the test's to delete.
    delete layer;
}

TEST_F(AnimatedWidgets, WithoutAutoStartNothingTicksUntilStartAnimationWhichStartsOneTimer)
{
    QV_Wnd* window = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeAnimation* widget = new ProbeAnimation(&fHooks, QV_Rect(10, 10, 29, 19), false);
    // The early call is dropped, not remembered: after AddLayer and a tick there is still no timer
    // and no hook has run.
    widget->StartAnimation();
    EXPECT_FALSE(widget->fAnimating) << "not on a window";
    layer->AddView(widget);
    window->AddLayer(layer);
    Tick();
    EXPECT_TRUE(fHooks.empty());
    EXPECT_EQ(window->CountTimers(), 0);

    widget->StartAnimation();
    // The second start must find the animation running and do nothing. Another timer would raise
    // the count to 2 and draw two frames per interval.
    widget->StartAnimation();
    EXPECT_EQ(window->CountTimers(), 1);
    Tick();
    EXPECT_EQ(fHooks, (Log { "started", "frame 0" }));

    widget->StopAnimation();
    // Stopping twice is harmless as well: the log gets one "stopped", not two.
    widget->StopAnimation();
    EXPECT_EQ(window->CountTimers(), 0);
    EXPECT_EQ(fHooks, (Log { "started", "frame 0", "stopped" }));

    // A refused timer leaves the widget as it was.
    widget->fFrameRate = 0.0f;
    // A rate of zero has no interval, so no timer can be had. fAnimating must stay false, or the
    // widget would count as running with nothing to tick it.
    widget->StartAnimation();
    EXPECT_FALSE(widget->fAnimating);
    EXPECT_EQ(window->CountTimers(), 0);
}

TEST_F(AnimatedWidgets, FramesCountFromZeroAndTheRateIsFramesOverSecondsSinceTheStart)
{
    QV_Wnd* window = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeAnimation* widget = new ProbeAnimation(&fHooks, QV_Rect(10, 10, 29, 19), true);
    layer->AddView(widget);
    window->AddLayer(layer);
    EXPECT_EQ(widget->fMeasuredRate, 20.0f) << "the frame rate until a tick is timed";

    // The loop may fall behind: the second tick comes 80 ms after the first.
    struct Step {
        float advance;
        float seconds;     // since the start, as the frame sees it
        float rateSeen;    // the rate measured up to the frame before
        uint32_t shown;    // on the window afterwards
    };
    // The rate handed to a frame leaves that frame out. The third frame comes at 0.05 + 0.08 +
    // 0.05 = 0.18 s but sees 2 / 0.13, about 15.4; only afterwards does fMeasuredRate become 3 /
    // 0.18, about 16.7.
    const Step steps[] = {
        { 0.05f, 0.05f, 20.0f, Packed(kGreen) },
        { 0.08f, 0.13f, 1.0f / 0.05f, Packed(kBlue) },
        { 0.05f, 0.18f, 2.0f / 0.13f, Packed(kGreen) },
    };
    for (size_t i = 0; i < 3; ++i) {
        Tick(steps[i].advance);
        // One tick gives one frame even after the 80 ms gap; frames that were missed are not made
        // up.
        ASSERT_EQ(widget->fSecondsSeen.size(), i + 1);
        EXPECT_FLOAT_EQ(widget->fSecondsSeen[i], steps[i].seconds) << i;
        EXPECT_FLOAT_EQ(widget->fRatesSeen[i], steps[i].rateSeen) << i;
        EXPECT_EQ(PixelAt(window->ClientImage(), 10, 10), steps[i].shown) << "each frame reaches the window";
    }
    EXPECT_EQ(Lines(fHooks, "frame"), (Log { "frame 0", "frame 1", "frame 2" }));
    EXPECT_EQ(widget->fFrameCount, 3);
    EXPECT_FLOAT_EQ(widget->fSeconds, 0.18f);
    EXPECT_FLOAT_EQ(widget->fMeasuredRate, 3.0f / 0.18f);
}

TEST_F(AnimatedWidgets, ATickCountThatWrapsBetweenStartAndTickStillGivesTheRightSeconds)
{
    const uint32_t saved = Clock();
    // This is 20 ms before the 32-bit count returns to zero. The 50 ms tick therefore lands on 30,
    // and unsigned subtraction of the start count still gives 50 ms.
    Clock() = 0xFFFFFFFFu - 19;
    QV_Wnd* window = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeAnimation* widget = new ProbeAnimation(&fHooks, QV_Rect(10, 10, 29, 19), true);
    layer->AddView(widget);
    window->AddLayer(layer);
    Tick();
    EXPECT_LT(Clock(), 100u) << "the clock wrapped";
    ASSERT_EQ(widget->fSecondsSeen.size(), 1u);
    EXPECT_FLOAT_EQ(widget->fSecondsSeen[0], 0.05f);
    EXPECT_FLOAT_EQ(widget->fMeasuredRate, 20.0f);
    // The window goes before the clock is put back, so no timer set under the altered count is
    // left to meet the restored one.
    window->DestroyWindow();
    Clock() = saved;
}

TEST_F(AnimatedWidgets, AWidgetThatShowsNothingTicksWithoutAContext)
{
    QV_Wnd* window = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    // Columns 200 to 219 lie beyond the layer, which ends at 99. No part of the widget shows, so
    // each hook gets a null context, yet the frame is still counted.
    ProbeAnimation* widget = new ProbeAnimation(&fHooks, QV_Rect(200, 10, 219, 19), true);
    layer->AddView(widget);
    window->AddLayer(layer);
    Tick();
    window->RemoveLayer(layer);
    EXPECT_EQ(fHooks, (Log { "started without context", "frame 0 without context", "stopped without context" }));
    EXPECT_EQ(widget->fFrameCount, 1);
    delete layer;
}

TEST_F(AnimatedWidgets, AWidgetWithATargetStillTicksAndTheTargetHearsNoTick)
{
    QV_Wnd* window = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeAnimation* widget = new ProbeAnimation(&fHooks, QV_Rect(10, 10, 29, 19), true);
    Recorder target;
    widget->fTarget = &target;
    layer->AddView(widget);
    window->AddLayer(layer);
    Tick();
    Tick();
    EXPECT_EQ(widget->fFrameCount, 2);
    EXPECT_TRUE(target.fWhats.empty());
    // An ordinary message does arrive, which shows that the target was connected and the empty
    // list above means the ticks were held back.
    widget->SendWhat(7);
    EXPECT_EQ(target.fWhats, (std::vector<int32_t> { 7 }));
}

TEST_F(AnimatedWidgets, StopAnimationAfterTheWidgetLeftItsWindowStopsTheTimerThere)
{
    QV_Wnd* window = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    DetachedButAnimating* widget = new DetachedButAnimating(&fHooks, QV_Rect(10, 10, 29, 19), true);
    layer->AddView(widget);
    window->AddLayer(layer);
    window->RemoveLayer(layer);
    EXPECT_TRUE(widget->fAnimating);
    EXPECT_EQ(window->CountTimers(), 1);

    // The layer is off the window by now, so the widget cannot find its timer through its parents;
    // the stop still has to reach the window where the animation began.
    widget->StopAnimation();
    EXPECT_FALSE(widget->fAnimating);
    EXPECT_EQ(window->CountTimers(), 0);
    EXPECT_EQ(fHooks, (Log { "started", "stopped" }));

    // It starts again on the next window it goes onto.
    QV_Wnd* other = MakeWindow();
    other->AddLayer(layer);
    EXPECT_EQ(other->CountTimers(), 1);
    EXPECT_EQ(window->CountTimers(), 0);
}

TEST_F(AnimatedWidgets, AWidgetDeletedWhileAnimatingLeavesNoTimerBehind)
{
    // Under the address sanitizer a tick that reached a deleted widget would be reported.
    QV_Wnd* window = MakeWindow();

    // Left the window still animating, then deleted with its layer.
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    layer->AddView(new DetachedButAnimating(&fHooks, QV_Rect(10, 10, 29, 19), true));
    window->AddLayer(layer);
    window->RemoveLayer(layer);
    // Deleting the layer deletes its views too, and the widget's destructor has to take the timer
    // off a window it is no longer on.
    delete layer;
    EXPECT_EQ(window->CountTimers(), 0);
    Tick();

    // Deleted straight out of a tree on the window: no Detached reaches it.
    QV_Layer* shown = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeAnimation* widget = new ProbeAnimation(&fHooks, QV_Rect(10, 10, 29, 19), true);
    shown->AddView(new QV_View);
    shown->ViewAt(0)->AddChild(widget);
    window->AddLayer(shown);
    EXPECT_EQ(window->CountTimers(), 1);
    // The widget is still in the tree and its timer still runs, so the destructor is the last
    // chance to remove it before the next tick.
    delete widget;
    EXPECT_EQ(window->CountTimers(), 0);
    Tick();

    // Its window closed before it was deleted.
    QV_Layer* orphan = PlacedLayer(QV_Rect(0, 0, 99, 79));
    orphan->AddView(new DetachedButAnimating(&fHooks, QV_Rect(10, 10, 29, 19), true));
    window->AddLayer(orphan);
    window->RemoveLayer(orphan);
    // The window is destroyed while the widget still counts as animating, so the destructor must
    // not reach for the window it started on.
    window->DestroyWindow();
    EXPECT_EQ(QV_Wnd::CountWindows(), 0);
    delete orphan;
    Tick();
    // Only frame entries are compared, since the widgets did log their starts. In all three cases
    // the timer was gone before the next tick, so no frame was drawn.
    EXPECT_EQ(Lines(fHooks, "frame"), Log {});
}
