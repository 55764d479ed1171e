// SwitchLayer: rendering, one item that draws the child the keys show (the current layer plays
// no part here), composited as a group composites a child but never masked.
#include "lib_kavo/layers/switch/switchlayer.h"

#include "framework/core/values/qv_matrix.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"

// Renders the switch as a single item: the child named by the keys' current value, else the last
// child. SetCurFrame must have run first, since no frame is passed in. The child may set up an
// image before the switch's transform is pushed; it is then drawn through that image, or item by
// item with an image composited afterwards. At the end the switch vouches for the drawing, unless
// DrawChildItems gave false or an image was composited after it.
int32_t SwitchLayer::CountRenderItems()
{
    return 1;
}

void SwitchLayer::RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                             const QV_PixelBuffer& scratch, int32_t item, RenderSettings* settings)
{
    if (!doc || !graphics || !settings || item != 0)
        return;
    KavoLayer* child = ChildShowing(fSwitchKeys.Value());
    if (!child || !child->IsVisibleAtFrame(doc, true, false, -1))
        return;

    QV_BaseImage image;
    const bool ownImage = child->BeginRender(doc, graphics, pixels, scratch, &image, settings);
    QV_PixelBuffer childPixels;
    const bool hasImage = image.GetPixelBuffer(childPixels) == 0 && childPixels.pixels && childPixels.depth == 32;
    graphics->Push();
    QV_Matrix placement;
    GetLayerTransform(LocalFrame(), placement, doc);
    graphics->ApplyMatrix(placement);
    bool vouched = true;
    if (hasImage && ownImage) {
        DrawChildThroughImage(doc, graphics, child, pixels, image, placement, scratch, settings);
    } else {
        vouched = DrawChildItems(doc, graphics, child, pixels, hasImage ? childPixels : pixels, &image, ownImage,
                                 hasImage, placement, scratch, settings);
        if (hasImage) {
            const bool sameSize = childPixels.width == pixels.width && childPixels.height == pixels.height;
            // An image of another size is placed at minus the margin: with fMargin 20 it goes to
            // -20, with equal sizes to 0.
            CompositeChildImage(child, childPixels, pixels, sameSize ? 0 : -settings->fMargin);
            // The composite is not reported.
            vouched = false;
        }
    }
    graphics->Pop();
    if (vouched)
        graphics->fDrawing.Vouch(this);
}
