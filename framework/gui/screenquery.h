// The screen queries that windows use to place themselves.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_rect.h"

// From the desktop's bits per pixel: 8 gives 1, 15 or 16 give 2, 24 gives 3, anything else 4.
int32_t GetScreenDepthClass();

// The usable screen as inclusive corners: the box of every display, or the primary display,
// from (0, 0), with the edge that the desktop panel lies along moved to the panel's inner side.
// (0, 0, -1, -1) when no display can be asked.
QV_Rect GetVirtualScreenRect();
QV_Rect GetScreenRect();

// The rule both use. The bar's right and bottom are exclusive: a bar at the left (right edge
// below 640) moves the left edge, one at the top (bottom below 480) the top edge, one at the
// right (left edge beyond 32) the right edge, one at the bottom (top beyond 32) the bottom edge.
QV_Rect TrimScreenToTaskBar(QV_Rect screen, int32_t barLeft, int32_t barTop, int32_t barRight,
                            int32_t barBottom);
