// LayerWnd: the layers panel: the layer tree comes with its own work.
#pragma once

#include "app/palettes/palettepanel.h"

class LayerWnd : public PalettePanel {
public:
    LayerWnd(KavoWnd* mainWindow, KavoDoc* document);

    // Makes new image layers (5011) and audio layers (5018) from a path; not yet.
    void PostNewImageLayer(const char*) {}
    void SendNewAudioLayer(const char*) {}
};
