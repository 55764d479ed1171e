// The standard widget sizes, all derived from the interface font so the interface scales with it.
#pragma once

#include <cstdint>

// The interface font's ascent / 11 times the multiple: the quotient is formed in double,
// kept as a float, multiplied and rounded half away from zero.
int32_t ScaleByFontAscent(int32_t ascent, int32_t multiple);

// From the plain interface font's ascent; before the fonts are made they read as for the
// nominal ascent 11 (1, 2 and 20).
// The corner radius of buttons.
int32_t FontScaleUnit();
// The corner radius of boxes and colour swatches.
int32_t StandardSpacing();
// The height of check boxes, text fields and other one-line widgets.
int32_t StandardWidgetHeight();
