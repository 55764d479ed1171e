// QV_AnimatedWidget: a widget that a window timer redraws at a fixed frame rate (a caret, a busy
// bar, a noise preview).
#pragma once

#include <cstdint>

#include "framework/gui/widgets/qv_basewidget.h"

// The animation runs between StartAnimation (at attach with auto-start, or when the owner
// asks) and StopAnimation (at detach at the latest). The timer runs in the window the widget
// was in when it started; it is stopped there even after the widget has left that window, and
// the destructor stops it in any case, so no tick ever reaches a widget that has gone.
class QV_AnimatedWidget : public QV_BaseWidget {
public:
    QV_AnimatedWidget(int32_t followFlags, bool cachesBackground, float framesPerSecond, bool autoStart);
    ~QV_AnimatedWidget() override;

    // The tick: the frame's hooks, a paint copied to the window and the measured rate. Every
    // other message travels up the view chain.
    void HandleMessage(QV_Message* message) override;
    // The children first, then the animation starts with auto-start.
    void Attached() override;
    // The animation stops first, then the children.
    void Detached() override;

    // Each hook gets the widget's context, or null when nothing of it shows.
    // Once, when the animation starts.
    virtual void AnimationStarted(QV_Graphics* graphics);
    // On every tick before the widget is painted; frames count from 0 and seconds from the start.
    virtual void DrawFrame(QV_Graphics* graphics, int32_t frame, float seconds, float measuredRate);
    // Once, when the animation stops.
    virtual void AnimationStopped(QV_Graphics* graphics);

    // Nothing while animating, off a window, or when the window refuses the timer.
    void StartAnimation();
    // Nothing unless animating.
    void StopAnimation();

    float fFrameRate;
    bool fAutoStart;
    bool fAnimating;
    int32_t fTimerId;
    int32_t fFrameCount;
    // Frames drawn per second since the start; fFrameRate until a tick has been timed.
    float fMeasuredRate;
    float fSeconds;
    // The millisecond tick count at the start.
    uint32_t fTickAtStart;

private:
    // Seconds since the start; the unsigned difference survives a wrap of the tick count.
    float SecondsSinceStart() const;
    void StopTimer();

    // The number of the window that runs the timer (window numbers are never reused); 0 when none.
    uint32_t fTimerWindowId;
};
