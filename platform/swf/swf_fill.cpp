// Fill placement.
#include "platform/swf/swf_fill.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps the scale inside what the format's 16.16 fields can hold.
double LimitScale(double scale)
{
    return std::min(std::max(scale, -16000.0), 16000.0);
}

} // namespace

bool SwfFillStyle::IsGradient() const
{
    return fKind == SWFFILL_LINEAR_GRADIENT || fKind == SWFFILL_RADIAL_GRADIENT;
}

bool SwfFillStyle::IsBitmap() const
{
    // Relies on the four bitmap kinds being consecutive, 0x40 to 0x43.
    return fKind >= SWFFILL_TILED_BITMAP && fKind <= SWFFILL_NONSMOOTHED_CLIPPED_BITMAP;
}

SwfMatrix SwfFillStyle::Matrix() const
{
    // A bitmap's own unit is one twip, so 20 makes one of its pixels one pixel of output.
    double base = IsBitmap() ? 20.0 : 1.0;
    // The limit has to apply after the factor of 20 as well: a stored bitmap scale of 1000 becomes
    // 20000 here and is cut to 16000.
    return SwfMatrix::Compose(LimitScale(fScaleX * base), LimitScale(fScaleY * base), fDegrees,
                              SwfPixelsToTwips(fX), SwfPixelsToTwips(fY));
}

void destroySWFFill(SWFFill fill)
{
    delete fill;
}

void SWFFill_rotate(SWFFill fill, float degrees)
{
    // fmod keeps the stored angle within one turn in either direction, so 350 turned by 20 becomes
    // 10.
    if (fill && fill->fStyle)
        fill->fStyle->fDegrees = std::fmod(fill->fStyle->fDegrees + SwfFinite(degrees, 0.0), 360.0);
}

void SWFFill_scaleXY(SWFFill fill, float x, float y)
{
    if (!fill || !fill->fStyle)
        return;
    // Limited after each multiplication, so repeated calls cannot run past 16000 either way. A
    // scale that was cut does not come back by applying the inverse factor.
    fill->fStyle->fScaleX = LimitScale(fill->fStyle->fScaleX * SwfFinite(x, 1.0));
    fill->fStyle->fScaleY = LimitScale(fill->fStyle->fScaleY * SwfFinite(y, 1.0));
}

void SWFFill_move(SWFFill fill, float x, float y)
{
    if (!fill || !fill->fStyle)
        return;
    fill->fStyle->fX += SwfFinite(x, 0.0);
    fill->fStyle->fY += SwfFinite(y, 0.0);
}

void SWFFill_moveTo(SWFFill fill, float x, float y)
{
    if (!fill || !fill->fStyle)
        return;
    fill->fStyle->fX = SwfFinite(x, 0.0);
    fill->fStyle->fY = SwfFinite(y, 0.0);
}
