// StyleWnd: the style palette: the style controls come with its own work.
#pragma once

#include <cstdint>

#include "app/palettes/palettepanel.h"

class StyleWnd : public PalettePanel {
public:
    StyleWnd(KavoWnd* mainWindow, KavoDoc* document);

    // The current style and shape are cleared when the document goes.
    void ClearCurrentStyle() {}
    void Refresh() {}
    // The "[" and "]" keys; until the style controls exist it counts them.
    void DecreaseLineWidth() { ++fLineWidthDecreases; }
    void IncreaseLineWidth() { ++fLineWidthIncreases; }
    int32_t fLineWidthDecreases = 0;
    int32_t fLineWidthIncreases = 0;

    // The width of the main layer's right column (this palette and the layers palette when
    // docked), which the palette sets for the whole program; 220 at start.
    static int32_t RightColumnWidth() { return sRightColumnWidth; }
    static void SetRightColumnWidth(int32_t width) { sRightColumnWidth = width; }

private:
    static int32_t sRightColumnWidth;
};
