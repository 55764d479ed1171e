// The installed style palette, null until the application installs one.
#include "lib_kavo/styles/kavostylepalette.h"

const KavoStylePalette* KavoStylePalette::Installed = nullptr;

K_Style* StylePaletteCurrentStyle()
{
    const KavoStylePalette* palette = KavoStylePalette::Installed;
    return palette && palette->CurrentStyle ? palette->CurrentStyle() : nullptr;
}
