// The installed style palette, null until the application installs one.
#include "lib_kavo/styles/kavostylepalette.h"

const KavoStylePalette* KavoStylePalette::Installed = nullptr;

K_Style* StylePaletteCurrentStyle()
{
    const KavoStylePalette* palette = KavoStylePalette::Installed;
    // The record and its entry are tested separately, so a palette may leave a call null and the
    // answer is then the same as with no palette installed. The other two functions follow this
    // pattern.
    return palette && palette->CurrentStyle ? palette->CurrentStyle() : nullptr;
}

K_Style* StylePaletteHeldStyle()
{
    const KavoStylePalette* palette = KavoStylePalette::Installed;
    return palette && palette->HeldStyle ? palette->HeldStyle() : nullptr;
}

void StylePaletteClearHeldStyle()
{
    const KavoStylePalette* palette = KavoStylePalette::Installed;
    if (palette && palette->ClearHeldStyle)
        palette->ClearHeldStyle();
}
