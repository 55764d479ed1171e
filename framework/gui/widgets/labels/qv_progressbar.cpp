// QV_ProgressBar: the pulse of its background and its look.
#include "framework/gui/widgets/labels/qv_progressbar.h"

#include <cmath>

#include "framework/core/values/qv_colorvector.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// Turns the animation's elapsed seconds into a triangle wave, mixes the two progress background
// colours by it and keeps the mix in fPulseColor, which Draw later hands to the painter together
// with fProgress. DrawFrame paints nothing itself.
const float kFramesPerSecond = 30.0f;
const float kPulsePeriod = 2.0f;

} // namespace

QV_ProgressBar::QV_ProgressBar(int32_t width, int32_t followFlags)
    : QV_AnimatedWidget(followFlags, true, kFramesPerSecond, true)
    , fProgress(0.0f)
    , fPulseColor(InterfaceColor(IC_PROGRESS_BACKGROUND1))
{
    SetSize(width, StandardWidgetHeight());
}

QV_ProgressBar::~QV_ProgressBar()
{
}

float QV_ProgressBar::PulseAt(float seconds)
{
    const float periods = seconds / kPulsePeriod;
    // Dropping the whole periods leaves the place in the cycle, from 0 up to 1: 2.5 seconds are
    // 1.25 periods, so phase 0.25 and weight 0.5.
    const float phase = periods - std::floor(periods);
    return phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;
}

void QV_ProgressBar::DrawFrame(QV_Graphics*, int32_t, float seconds, float)
{
    const float d = PulseAt(seconds);
    const QV_ColorVector first(InterfaceColor(IC_PROGRESS_BACKGROUND1));
    const QV_ColorVector second(InterfaceColor(IC_PROGRESS_BACKGROUND2));
    fPulseColor = (first * d + second * (1.0f - d)).AsColorStruct();
}

void QV_ProgressBar::Draw(QV_Graphics& graphics)
{
    StylePainter::DrawProgressBar(graphics, Bounds(), fProgress, fPulseColor);
}
