// TabbingLayer: a plain layer in which Tab and Shift+Tab move the keyboard focus.
#include "framework/gui/tabbinglayer.h"

TabbingLayer::TabbingLayer(int32_t followFlags)
    : QV_Layer(followFlags)
{
}

bool TabbingLayer::UsesTabNavigation()
{
    return true;
}
