// LayerWnd: the layers panel: the layer tree comes with its own work.
#pragma once

#include "app/palettes/palettepanel.h"

class KavoLayer;

class LayerWnd : public PalettePanel {
public:
    LayerWnd(KavoWnd* mainWindow, KavoDoc* document);

    // 5011 with "path" adds an image or movie layer of that file, 5018 with "path" an audio
    // layer, after the selected layer; the new layer becomes the selected one.
    void HandleMessage(QV_Message* message) override;
    // Send those commands to the panel.
    void PostNewImageLayer(const char* path);
    void SendNewAudioLayer(const char* path);

    static constexpr int32_t kNewImageLayer = 5011;
    static constexpr int32_t kNewAudioLayer = 5018;

private:
    void AddLayerAfterSelected(KavoLayer* layer);
};
