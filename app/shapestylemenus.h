// The style palette's two menus of shape effects, one for fills and one for lines.
#pragma once

#include "framework/gui/forward.h"

// "<plain>" (checked), a separator, then the effects the palette offers. The caller owns the
// menu.
QV_Menu* CreateFillStyleMenu();
QV_Menu* CreateLineStyleMenu();
