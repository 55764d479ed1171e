// QV_ScrollBar: geometry, the press-and-repeat cycle, thumb dragging and the silent setters.
#include "framework/gui/widgets/lists/qv_scrollbar.h"

#include "framework/core/records/qv_message.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// Turns presses, drags and timer ticks into a clamped fValue and tells the holder with fMessage. A
// press on an arrow or the track sends one tick at once and then starts a window timer;
// HandleMessage passes those ticks to Tick, which steps as long as the pointer is over the pressed
// part. A held thumb takes its value from the pointer in MouseMoved instead. Hit testing and thumb
// placement share the same geometry methods, so a change to one of these moves both.
const float kRepeatSeconds = 0.11f;
const float kScrollBarWidthFactor = 0.889f;

int32_t RoundHalfAway(double value)
{
    // The cast cuts toward zero, so half is added away from zero first: 2.5 gives 3 and -2.5 gives
    // -3.
    return static_cast<int32_t>(value >= 0 ? value + 0.5 : value - 0.5);
}

} // namespace

int32_t StandardScrollBarWidth()
{
    const float width = static_cast<float>(StandardWidgetHeight() * static_cast<double>(kScrollBarWidthFactor));
    return RoundHalfAway(width);
}

QV_ScrollBar::QV_ScrollBar(bool vertical, int32_t length, int32_t message, int32_t followFlags)
    : QV_BaseWidget(followFlags, true)
    , fVertical(vertical)
    , fPressedPart(0)
    , fHoverPart(0)
    , fLastX(0)
    , fLastY(0)
    , fRepeatTimer(0)
    , fMessage(message)
    , fMinimum(0)
    , fMaximum(100)
    , fValue(0)
    , fArrowStep(5)
    , fPageStep(20)
    , fTimerWindowId(0)
{
    const int32_t thickness = StandardScrollBarWidth();
    if (vertical)
        SetSizeQuietly(thickness, length);
    else
        SetSizeQuietly(length, thickness);
}

QV_ScrollBar::~QV_ScrollBar()
{
    StopRepeat();
}

int32_t QV_ScrollBar::Clamped(int32_t value) const
{
    if (value < fMinimum)
        return fMinimum;
    return value > fMaximum ? fMaximum : value;
}

void QV_ScrollBar::SetValue(int32_t value)
{
    fValue = Clamped(value);
    Redraw(true);
}

void QV_ScrollBar::SetMaximum(int32_t maximum)
{
    fMinimum = 0;
    fMaximum = maximum;
    // A value above the new maximum is pulled down to it without a message, so an owner that
    // mirrors fValue has to read it again.
    fValue = Clamped(fValue);
    Redraw(true);
}

void QV_ScrollBar::Reset()
{
    fValue = Clamped(0);
    Redraw(true);
    SendWhat(fMessage);
}

int32_t QV_ScrollBar::Thickness() const
{
    return fVertical ? Width() : Height();
}

int32_t QV_ScrollBar::Length() const
{
    return fVertical ? Height() : Width();
}

int32_t QV_ScrollBar::TrackStart() const
{
    // One thickness for the arrow and one for the half of the thumb before its centre. With
    // thickness 18 and length 200 the track runs from 36 to 163.
    return 2 * Thickness();
}

int32_t QV_ScrollBar::TrackEnd() const
{
    return Length() - 1 - 2 * Thickness();
}

int32_t QV_ScrollBar::ThumbCenter() const
{
    // An empty range (a list that exactly fills its height gets 0..0) puts the thumb at the start.
    double fraction = 0.0;
    if (fMaximum > fMinimum) {
        fraction = static_cast<double>(fValue - fMinimum) / (static_cast<double>(fMaximum) - fMinimum);
        fraction = fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
    }
    const int32_t start = TrackStart();
    // For that bar, value 50 of 0..100 gives 36 + 0.5 * 128 = 100, a thumb from 82 to 117. At the
    // maximum the centre is 164 and the thumb ends at 181, just before the arrow at 182.
    return RoundHalfAway(start + fraction * (TrackEnd() + 1 - start));
}

int32_t QV_ScrollBar::PartAt(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    const int32_t along = fVertical ? y : x;
    const int32_t thickness = Thickness();
    // The arrows are tested before the thumb, so they win where a short bar makes them overlap.
    if (along < thickness)
        return PART_ARROW_BEFORE;
    if (along >= Length() - thickness)
        return PART_ARROW_AFTER;
    if (along >= ThumbStart() && along <= ThumbEnd())
        return PART_THUMB;
    return along < ThumbStart() ? PART_TRACK_BEFORE : PART_TRACK_AFTER;
}

int32_t QV_ScrollBar::ValueAt(int32_t x, int32_t y) const
{
    // A bar too short to have a track maps every point to the minimum.
    const int32_t span = TrackEnd() - TrackStart();
    const double fraction = span > 0 ? static_cast<double>((fVertical ? y : x) - TrackStart()) / span : 0.0;
    const double value = fMinimum + (static_cast<double>(fMaximum) - fMinimum) * fraction;
    // Both ends are settled before rounding, so a drag far outside the bar never converts a double
    // beyond the int range.
    if (value <= fMinimum)
        return fMinimum;
    if (value >= fMaximum)
        return fMaximum;
    return Clamped(RoundHalfAway(value));
}

void QV_ScrollBar::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kTimerTick)
        Tick();
    else
        QV_BaseWidget::HandleMessage(message);
}

void QV_ScrollBar::Tick()
{
    const int32_t part = PartAt(fLastX, fLastY);
    // While the thumb is held, only the mouse handlers set fHoverPart; for other parts the last
    // pointer position is tested again, since the thumb may have moved under a still pointer.
    if (fPressedPart != PART_THUMB)
        fHoverPart = part;
    if (fHoverPart != fPressedPart) {
        // The pointer left the pressed part: show it released until it comes back.
        Redraw(true);
        return;
    }
    int32_t step = 0;
    switch (fPressedPart) {
    case PART_ARROW_BEFORE: step = -fArrowStep; break;
    case PART_ARROW_AFTER: step = fArrowStep; break;
    case PART_TRACK_BEFORE: step = -fPageStep; break;
    case PART_TRACK_AFTER: step = fPageStep; break;
    default: return;
    }
    // Widened so that a step beyond the int range still clamps instead of wrapping.
    const int64_t wanted = static_cast<int64_t>(fValue) + step;
    SetValue(static_cast<int32_t>(wanted < fMinimum ? fMinimum : (wanted > fMaximum ? fMaximum : wanted)));
    // Sent at the limit too: holders of a bar count on a message per step.
    SendWhat(fMessage);
}

void QV_ScrollBar::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    fPressedPart = fHoverPart = PartAt(x, y);
    fLastX = x;
    fLastY = y;
    const int32_t pressed = fPressedPart;
    SendWhat(kTimerTick);
    // The step may have run the holder's code, which can delete the bar or end the press. IsLive
    // therefore comes before any further member is read, and the first two tests use the local
    // copy.
    if (pressed == 0 || pressed == PART_THUMB || !IsLive(this) || fPressedPart != pressed)
        return;
    // A second press without a release would otherwise overwrite the id of a timer that is still
    // running.
    StopRepeat();
    QV_Wnd* window = Window();
    if (!window)
        return;
    fRepeatTimer = window->StartTimer(kRepeatSeconds, this, kTimerTick);
    fTimerWindowId = fRepeatTimer ? window->NativeId() : 0;
}

void QV_ScrollBar::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    fLastX = x;
    fLastY = y;
    const int32_t part = PartAt(x, y);
    if (fPressedPart == PART_THUMB) {
        fHoverPart = part;
        // The thumb's centre goes to the pointer, without keeping the offset at which it was
        // grabbed; fMessage follows each move, even if the value stays the same.
        SetValue(ValueAt(x, y));
        SendWhat(fMessage);
    } else if (part != fHoverPart) {
        fHoverPart = part;
        Redraw(true);
    }
}

void QV_ScrollBar::MouseUp(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    fPressedPart = 0;
    fLastX = x;
    fLastY = y;
    Redraw(true);
    StopRepeat();
}

void QV_ScrollBar::StopRepeat()
{
    QV_Wnd* window = QV_Wnd::FromNativeId(fTimerWindowId);
    if (window)
        window->StopTimer(fRepeatTimer);
    fTimerWindowId = 0;
    fRepeatTimer = 0;
}

void QV_ScrollBar::EnabledChanged(bool enabled)
{
    if (!enabled) {
        // MouseUp returns early on a disabled bar, so the press has to end here or the timer would
        // go on.
        fPressedPart = fHoverPart = 0;
        StopRepeat();
    }
    QV_BaseWidget::EnabledChanged(enabled);
}

void QV_ScrollBar::Draw(QV_Graphics& graphics)
{
    StylePainter::PaintScrollBar(graphics, *this);
}
