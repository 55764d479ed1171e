// ToolWnd: the tools palette: the tool buttons of the tool scripts come with its own work.
#pragma once

#include <cstdint>
#include <vector>

#include "app/palettes/palettepanel.h"

class ToolWnd : public PalettePanel {
public:
    ToolWnd(KavoWnd* mainWindow, KavoDoc* document);

    // 3600 + i activates shown tool i, as its button would: it becomes the main window's
    // current tool and the main layer's active one.
    void HandleMessage(QV_Message* message) override;
    // Lays the buttons out again and marks the active tool; nothing to lay out yet.
    void LayoutTools() { ++fLayouts; }
    void UpdateToolStates() {}

    // What reached it until its buttons exist: the tool commands, and how often it was laid out.
    std::vector<int32_t> fToolCommands;
    int32_t fLayouts = 0;
};
