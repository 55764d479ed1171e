// ToolWnd: the tools palette: the tool buttons of the tool scripts come with its own work.
#pragma once

#include "app/palettes/palettepanel.h"

class ToolWnd : public PalettePanel {
public:
    ToolWnd(KavoWnd* mainWindow, KavoDoc* document);

    // Lays the buttons out again and marks the active tool; nothing to lay out yet.
    void LayoutTools() {}
    void UpdateToolStates() {}
};
