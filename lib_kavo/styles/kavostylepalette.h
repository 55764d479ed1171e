// The style palette as the document model sees it: the calls it needs, installed from above.
#pragma once

#include "lib_kavo/forward.h"

// The palette lives in the application; it installs this record once it exists. Without it
// there is no current style and new models take the application's default colours.
struct KavoStylePalette {
    // The style of the shape the palette edits, or the palette's own default style; null when
    // it has neither.
    K_Style* (*CurrentStyle)();

    // Not owned; null until the palette installs it.
    static const KavoStylePalette* Installed;
};

// The installed palette's current style; null without a palette or a style.
K_Style* StylePaletteCurrentStyle();
