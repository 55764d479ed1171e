// The style palette as the document model sees it: the calls it needs, installed from above.
#pragma once

#include "lib_kavo/forward.h"

// The palette lives in the application; it installs this record once it exists. Without it
// there is no current style and new models take the application's default colours.
struct KavoStylePalette {
    // The style of the shape the palette edits, or the palette's own default style; null when
    // it has neither.
    K_Style* (*CurrentStyle)();
    // The style the palette shows while no shape is selected (that of the last shape it showed);
    // null when it holds none. Not owned.
    K_Style* (*HeldStyle)();
    // Lets go of the held style, once a selected shape takes the palette's attention.
    void (*ClearHeldStyle)();

    // Not owned; null until the palette installs it.
    static const KavoStylePalette* Installed;
};

// The installed palette's current style; null without a palette or a style.
K_Style* StylePaletteCurrentStyle();
// The installed palette's held style; null without a palette or a held style.
K_Style* StylePaletteHeldStyle();
// Nothing without a palette.
void StylePaletteClearHeldStyle();
