// QV_AngleKnob: a round dial whose needle the user turns to a direction, by dragging or with
// the mouse wheel.
#pragma once

#include <cstdint>

#include "framework/gui/widgets/qv_basewidget.h"

// Angles are radians; 0 points right and angles grow counter-clockwise on screen. A drag
// stores the arctangent as it comes, in (-pi, pi]; SetValue and the wheel keep the angle in
// [0, 2 pi), and Value always reports it there. Every change by the user sends fMessage.
class QV_AngleKnob : public QV_BaseWidget {
public:
    static constexpr float kTwoPi = 6.2831855f;
    static constexpr float kPi = 3.1415927f;

    // Square, DefaultSize on a side.
    QV_AngleKnob();
    ~QV_AngleKnob() override;

    // A press, a drag with a button held and the release set the angle from the point (with
    // Shift to a multiple of 45 degrees). Presses, moves and releases also go on to the parent.
    // A disabled knob ignores the mouse and the wheel.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    // 5 degrees a notch, 2.5 with Ctrl, 10 with Ctrl and Shift; marks the event as used.
    void MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Draw(QV_Graphics& graphics) override;

    // Silent. An angle that is not a finite number counts as 0.
    void SetValue(float radians);
    float Value() const;

    // The interface font's ascent / 11 x 30, rounded half away from zero.
    static int32_t DefaultSize();
    // The angle into [0, 2 pi); not a finite number gives 0.
    static float Wrapped(float radians);

    // Sent on every change by the user; kPartChanged at construction.
    int32_t fMessage;
    float fAngle;

private:
    bool ButtonHeld() const { return fLeftDown || fMiddleDown || fRightDown; }
    void SetAngleFromPoint(int32_t x, int32_t y, int32_t modifiers);
};
