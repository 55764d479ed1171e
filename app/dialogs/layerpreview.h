// LayerPreview: one layer of a document drawn as the editing canvas draws it, fitted to the
// document's frame.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/qv_view.h"
#include "lib_kavo/draw/xgraphics.h"

class KavoDoc;
class KavoLayer;

// The owner sets fDoc, fLayer and fSmooth directly, then calls Invalidate. The preview never
// changes the document or the layer it shows, and leaves the editing view's quality flags
// alone: the flags it draws with belong to its own drawing context.
class LayerPreview : public QV_View {
public:
    // The view quality flags of a preview drawing (KavoGlobals::QualityFlags bits); fSmooth
    // adds the smoothing bit.
    static constexpr int32_t kQualityFlags = 0x6EC;
    static constexpr int32_t kSmoothQualityFlags = 0x7EC;
    // The pen width the layer draws with.
    static constexpr float kPenWidth = 5.0f;
    // The draw mode of the canvas's ordinary redraw.
    static constexpr int32_t kDrawMode = 4;

    LayerPreview();

    // Draws the preview into the layer's back image at once, then shows it.
    void Invalidate() override;
    // Aims the drawing context at the view's part of the back image, sizes the scratch image
    // to it and draws the preview.
    void Render() override;
    // The background, the layer in the frame's coordinates (two units high, y up, centred),
    // and the outline. Nothing without a document or a target.
    void DrawPreview();

    // Not owned; null shows nothing.
    KavoDoc* fDoc = nullptr;
    // Not owned; null shows only the background.
    KavoLayer* fLayer = nullptr;
    bool fSmooth = true;

private:
    // Whether the drawing context has a target (the view's part of the back image).
    bool AimAtLayerImage();

    XGraphics fGraphics;
    QV_BaseImage fScratch;
};
