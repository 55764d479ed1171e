// SVG paint values as 0xRRGGBB and the colours made of them.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/core/values/rgb_color.h"

// "#rgb" and "#rrggbb", "rgb(r, g, b)" with whole numbers or percentages, a paint reference
// ("url(...)", white) and the 147 colour keywords in any case; anything else is black.
uint32_t SvgParseColor(std::string_view text);

// The colour with alpha = opacity x 255, rounded half away from zero, held within 0 to 255.
rgb_color SvgMakeColor(uint32_t rgb, float opacity);

// The keyword's colour, false for a name that is not one (the name in lower case).
bool SvgColorKeyword(std::string_view name, uint32_t& rgb);
