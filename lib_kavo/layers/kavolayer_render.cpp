// The base layer's side of editing-view drawing and of the render-item protocol.
#include "lib_kavo/layers/kavolayer.h"

void KavoLayer::Draw(KavoDoc*, XGraphics*, const QV_PixelBuffer&, int32_t*, KavoLayer*, int32_t*, RenderSettings*) {}

// Layer effects are not applied yet, so no layer asks for an image of its own here.
bool KavoLayer::BeginRender(KavoDoc* doc, XGraphics*, const QV_PixelBuffer&, const QV_PixelBuffer&, QV_BaseImage*,
                            RenderSettings*)
{
    SyncCurFrame(doc);
    return false;
}

void KavoLayer::RenderItem(KavoDoc*, XGraphics*, const QV_PixelBuffer&, const QV_PixelBuffer&, int32_t,
                           RenderSettings*)
{
}

void KavoLayer::EndRender(KavoDoc*, XGraphics*, const QV_PixelBuffer&, QV_BaseImage*, const QV_PixelBuffer&,
                          RenderSettings*)
{
}
