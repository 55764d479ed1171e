// StyleWnd: the style palette: the style controls come with its own work.
#pragma once

#include "app/palettes/palettepanel.h"

class StyleWnd : public PalettePanel {
public:
    StyleWnd(KavoWnd* mainWindow, KavoDoc* document);

    // The current style and shape are cleared when the document goes.
    void ClearCurrentStyle() {}
    void Refresh() {}
};
