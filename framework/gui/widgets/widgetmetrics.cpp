// Widget metrics: multiples of the interface font's ascent over its nominal 11 pixels.
#include "framework/gui/widgets/widgetmetrics.h"

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"

namespace {

// Turns the interface font's ascent into pixel sizes: each parameterless size function reads the
// plain font's ascent afresh and hands it to ScaleByFontAscent with its own multiple, so nothing
// is cached.
const int32_t kNominalAscent = 11;

int32_t InterfaceAscent()
{
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    return font ? font->Ascent() : kNominalAscent;
}

} // namespace

int32_t ScaleByFontAscent(int32_t ascent, int32_t multiple)
{
    const float unit = static_cast<float>(static_cast<double>(ascent) / kNominalAscent);
    const float value = unit * static_cast<float>(multiple);
    // The cast truncates toward zero, so a half is added or taken away first: ascent 14 times 2
    // gives 2.545 and so 3.
    return static_cast<int32_t>(value >= 0.0f ? value + 0.5f : value - 0.5f);
}

int32_t FontScaleUnit()
{
    return ScaleByFontAscent(InterfaceAscent(), 1);
}

int32_t StandardSpacing()
{
    return ScaleByFontAscent(InterfaceAscent(), 2);
}

int32_t StandardWidgetHeight()
{
    return ScaleByFontAscent(InterfaceAscent(), 20);
}
