// QV_ProgressBar: a progress bar whose background pulses while it is shown.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "framework/gui/widgets/qv_animatedwidget.h"

// Animates at 30 frames per second from the moment it is attached to a window until it is
// detached; each frame the background moves between the two progress background colours and
// back every 2 seconds.
class QV_ProgressBar : public QV_AnimatedWidget {
public:
    // width x StandardWidgetHeight.
    QV_ProgressBar(int32_t width, int32_t followFlags);
    ~QV_ProgressBar() override;

    // Sets the pulse colour for the time since the animation started.
    void DrawFrame(QV_Graphics* graphics, int32_t frame, float seconds, float measuredRate) override;
    void Draw(QV_Graphics& graphics) override;

    // The pulse's weight of the first background colour at a time: a triangle wave from 0 to 1
    // at 1 second and back to 0 at 2 seconds.
    static float PulseAt(float seconds);

    // The done fraction 0..1; owners set it directly and redraw. Values outside show an empty
    // or a full bar.
    float fProgress;
    rgb_color fPulseColor;
};
