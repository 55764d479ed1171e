// QV_Slider: the mapping between points and values, input, and the silent setters.
#include "framework/gui/widgets/fields/qv_slider.h"

#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

int32_t RoundHalfAway(double value)
{
    // The cast cuts toward zero, so the half is added on the value's own side: 2.5 becomes 3 and
    // -2.5 becomes -3.
    return static_cast<int32_t>(value >= 0 ? value + 0.5 : value - 0.5);
}

} // namespace

QV_Slider::QV_Slider(int32_t length, bool tickMarks, int32_t message)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fVertical(false)
    , fTickMarks(tickMarks)
    , fContinuous(true)
    , fThumbSize(StandardWidgetHeight())
    , fMessage(message)
    , fMinimum(1)
    , fMaximum(10)
    , fValue(1)
{
    SetSizeQuietly(length, StandardWidgetHeight());
}

void QV_Slider::SetValue(int32_t value)
{
    fValue = value < fMinimum ? fMinimum : (value > fMaximum ? fMaximum : value);
    Redraw(true);
}

void QV_Slider::SetRange(int32_t minimum, int32_t maximum)
{
    fMinimum = minimum;
    fMaximum = maximum;
    // A narrower range can move the value without a message; an owner that mirrors it has to read
    // fValue again.
    if (fValue < fMinimum)
        fValue = fMinimum;
    else if (fValue > fMaximum)
        fValue = fMaximum;
    Redraw(true);
}

double QV_Slider::Fraction(int32_t value) const
{
    if (fMaximum <= fMinimum)
        return 0.0;
    // Both ends are widened to double before subtracting, since a very wide range would overflow
    // 32 bits.
    return (static_cast<double>(value) - fMinimum) / (static_cast<double>(fMaximum) - fMinimum);
}

int32_t QV_Slider::ValueAt(int32_t x, int32_t y) const
{
    // With a length of 121, a thumb of 20 and the range 1..10, t is 10 and span is 100. A press at
    // 60 gives the fraction 0.5, the value 5.5 and so 6.
    const int32_t t = HalfThumb();
    const int32_t along = fVertical ? y : x;
    const int32_t span = (fVertical ? Height() : Width()) - 1 - 2 * t;
    // A slider no longer than its thumb has no room to move: every point is the minimum.
    const double fraction = span > 0 ? static_cast<double>(along - t) / span : 0.0;
    const double value = fMinimum + (static_cast<double>(fMaximum) - fMinimum) * fraction;
    // Points in the margins or beyond the slider give fractions outside 0..1; they end here,
    // before the rounding.
    if (value <= fMinimum)
        return fMinimum;
    if (value >= fMaximum)
        return fMaximum;
    return RoundHalfAway(value);
}

int32_t QV_Slider::ThumbCenter() const
{
    const int32_t t = HalfThumb();
    const int32_t span = (fVertical ? Height() : Width()) - 1 - 2 * t;
    if (span <= 0)
        return t;
    double fraction = Fraction(fValue);
    // The value and range fields are public, so a value set directly may lie outside the range;
    // the thumb still stays on the groove.
    fraction = fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
    return RoundHalfAway(t + fraction * span);
}

int32_t QV_Slider::GrooveStart() const
{
    return HalfThumb();
}

int32_t QV_Slider::GrooveEnd() const
{
    return (fVertical ? Height() : Width()) - 1 - HalfThumb();
}

int32_t QV_Slider::TickPosition(int32_t value) const
{
    const int32_t start = GrooveStart();
    // The last tick lies one pixel before GrooveEnd: with length 121 and thumb 20 the groove runs
    // from 10 to 110, and the maximum's tick is at 109.
    return RoundHalfAway(start + Fraction(value) * (GrooveEnd() - 1 - start));
}

void QV_Slider::Follow(int32_t x, int32_t y)
{
    // The value is stored before the message goes out, so the receiver can read it. A continuous
    // slider reports each step, even one that leaves the value the same.
    fValue = ValueAt(x, y);
    Redraw(true);
    if (fContinuous)
        SendWhat(fMessage);
}

void QV_Slider::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (IsEnabled())
        Follow(x, y);
}

void QV_Slider::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (IsEnabled() && ButtonDown())
        Follow(x, y);
}

void QV_Slider::MouseUp(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    // The release point is not used: a discrete slider reports the value of the last press or drag
    // step.
    Redraw(true);
    if (!fContinuous)
        SendWhat(fMessage);
}

void QV_Slider::Draw(QV_Graphics& graphics)
{
    StylePainter::PaintSlider(graphics, *this);
}
