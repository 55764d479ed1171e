// QV_AnimatedWidget: the window timer, the tick's steps and the measured frame rate.
#include "framework/gui/widgets/qv_animatedwidget.h"

#include "framework/core/application/qv_stopwatch.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_wnd.h"

// Runs a repeating window timer and turns each tick into a DrawFrame call, a repaint and a fresh
// measured rate. Attached can start it, Detached stops it while the widget is still attached, and
// the destructor drops a timer that is still running. fAnimating makes a second start or stop do
// nothing, while fTimerWindowId and fTimerId together name the timer and are set and cleared as a
// pair.
QV_AnimatedWidget::QV_AnimatedWidget(int32_t followFlags, bool cachesBackground, float framesPerSecond,
                                     bool autoStart)
    : QV_BaseWidget(followFlags, cachesBackground)
    , fFrameRate(framesPerSecond)
    , fAutoStart(autoStart)
    , fAnimating(false)
    , fTimerId(0)
    , fFrameCount(0)
    , fMeasuredRate(framesPerSecond)
    , fSeconds(0.0f)
    , fTickAtStart(0)
    , fTimerWindowId(0)
{
}

QV_AnimatedWidget::~QV_AnimatedWidget()
{
    // A widget deleted straight out of a tree is never detached: its timer must not outlive it.
    StopTimer();
}

void QV_AnimatedWidget::StopTimer()
{
    QV_Wnd* window = QV_Wnd::FromNativeId(fTimerWindowId);
    if (window)
        window->StopTimer(fTimerId);
    fTimerWindowId = 0;
    fTimerId = 0;
}

float QV_AnimatedWidget::SecondsSinceStart() const
{
    const uint32_t span = QV_StopWatch::Now() - fTickAtStart;
    return static_cast<float>(span) / 1000.0f;
}

void QV_AnimatedWidget::StartAnimation()
{
    if (fAnimating)
        return;
    QV_Wnd* window = Window();
    // The negated comparison also turns away a rate that is not a number, and it keeps the
    // division below from dividing by zero.
    if (!window || !(fFrameRate > 0.0f))
        return;
    const int32_t id = window->StartTimer(1.0f / fFrameRate, this, kTimerTick);
    if (id == 0)
        return;
    fTimerId = id;
    fTimerWindowId = window->NativeId();
    fAnimating = true;
    fFrameCount = 0;
    fMeasuredRate = fFrameRate;
    AnimationStarted(DrawingContext());
    // The clock starts after the hook returns, so time spent in AnimationStarted counts neither as
    // seconds nor towards the rate.
    fTickAtStart = QV_StopWatch::Now();
    fSeconds = 0.0f;
}

void QV_AnimatedWidget::StopAnimation()
{
    if (!fAnimating)
        return;
    // The hook runs with the timer gone but fAnimating still true, so a StartAnimation called from
    // inside it does nothing.
    StopTimer();
    AnimationStopped(DrawingContext());
    fAnimating = false;
}

void QV_AnimatedWidget::HandleMessage(QV_Message* message)
{
    if (!message || message->fWhat != kTimerTick) {
        QV_BaseWidget::HandleMessage(message);
        return;
    }
    fSeconds = SecondsSinceStart();
    QV_Graphics* graphics = DrawingContext();
    DrawFrame(graphics, fFrameCount, fSeconds, fMeasuredRate);
    // With nothing showing, the hook still ran with null and the frame still counts; only the
    // paint is skipped.
    if (graphics)
        Redraw(true);
    // The hook saw the count before this step, so the first tick is frame 0. The rate uses the
    // count after it: 10 frames in 0.5 seconds give 20.
    fFrameCount++;
    fSeconds = SecondsSinceStart();
    // A tick in the same millisecond as the start has no rate yet.
    if (fSeconds > 0.0f)
        fMeasuredRate = static_cast<float>(fFrameCount) / fSeconds;
}

void QV_AnimatedWidget::Attached()
{
    QV_BaseWidget::Attached();
    if (fAutoStart)
        StartAnimation();
}

void QV_AnimatedWidget::Detached()
{
    StopAnimation();
    QV_BaseWidget::Detached();
}

void QV_AnimatedWidget::AnimationStarted(QV_Graphics*)
{
}

void QV_AnimatedWidget::DrawFrame(QV_Graphics*, int32_t, float, float)
{
}

void QV_AnimatedWidget::AnimationStopped(QV_Graphics*)
{
}
