// Display item settings; the display list writes them out at the next frame.
#include "platform/swf/swf_displayitem.h"

#include "platform/swf/swf_bitwriter.h"

namespace {

// Stores new scale, rotation, position and colour values in a display item and marks it changed,
// writing no tags itself. Each setter first asks Changeable, so a null or removed item is left
// alone, and replaces numbers that are not finite with the neutral value of that setting.
bool Changeable(SWFDisplayItem item)
{
    return item && !item->fRemoved;
}

} // namespace

void SWFDisplayItem_scaleTo(SWFDisplayItem item, float x, float y)
{
    if (!Changeable(item))
        return;
    item->fScaleX = static_cast<float>(SwfFinite(x, 1.0));
    item->fScaleY = static_cast<float>(SwfFinite(y, 1.0));
    item->fChanged = true;
}

void SWFDisplayItem_rotateTo(SWFDisplayItem item, float degrees)
{
    if (!Changeable(item))
        return;
    item->fDegrees = static_cast<float>(SwfFinite(degrees, 0.0));
    item->fChanged = true;
}

void SWFDisplayItem_moveTo(SWFDisplayItem item, float x, float y)
{
    if (!Changeable(item))
        return;
    item->fX = static_cast<float>(SwfFinite(x, 0.0));
    item->fY = static_cast<float>(SwfFinite(y, 0.0));
    item->fChanged = true;
}

void SWFDisplayItem_setColorMult(SWFDisplayItem item, float r, float g, float b, float a)
{
    if (!Changeable(item))
        return;
    // No setter clears this again, so going back to multipliers of 1 is still written out and
    // replaces the earlier colours.
    item->fHasColor = true;
    item->fColor[0] = static_cast<float>(SwfFinite(r, 1.0));
    item->fColor[1] = static_cast<float>(SwfFinite(g, 1.0));
    item->fColor[2] = static_cast<float>(SwfFinite(b, 1.0));
    item->fColor[3] = static_cast<float>(SwfFinite(a, 1.0));
    item->fChanged = true;
}
