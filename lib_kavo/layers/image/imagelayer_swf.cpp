// ImageLayer: the picture in SWF output, a clip built once from the image file and placed in
// every frame with the layer's scale, turn, place and opacity.
#include "lib_kavo/layers/image/imagelayer.h"

#include <cmath>
#include <cstdint>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/xgraphics.h"
#include "platform/swf/swf.h"

namespace {

// A clipped, smoothed bitmap fill.
constexpr uint8_t kBitmapFillFlags = 65;
constexpr double kPi = 3.14159265358979323846;

} // namespace

void ImageLayer::FreeSwfObjects()
{
    if (fSwfFill)
        destroySWFFill(fSwfFill);
    if (fSwfShape)
        destroySWFShape(fSwfShape);
    if (fSwfClip)
        destroySWFMovieClip(fSwfClip);
    if (fSwfBitmap)
        destroySWFBitmap(fSwfBitmap);
    fSwfFill = nullptr;
    fSwfShape = nullptr;
    fSwfClip = nullptr;
    fSwfBitmap = nullptr;
}

bool ImageLayer::BuildSwfClip()
{
    // The writer reads only regular files, so a document naming a pipe or a device gets no
    // bitmap instead of a hang.
    const QV_Path file(FilePath());
    const QV_String type = file.GetMimeType();
    if (type == "image/jpeg" || type == "image/png") {
        fSwfBitmap = type == "image/jpeg" ? static_cast<SWFBitmap>(newSWFJpegBitmap_fromPath(file.Buffer()))
                                         : static_cast<SWFBitmap>(newSWFDBLBitmapData_fromPngFile(file.Buffer()));
        if (!fSwfBitmap)
            return false;
    }
    // The bitmap is placed pixel for pixel, so the outline and the scale must use its size.
    const SwfBitmapData* data = fSwfBitmap ? fSwfBitmap->fData.get() : nullptr;
    fSwfWidth = data && data->fWidth > 0 ? data->fWidth : fPicture.Width();
    fSwfHeight = data && data->fHeight > 0 ? data->fHeight : fPicture.Height();
    const float halfWidth = static_cast<float>(fSwfWidth) / 2;
    const float halfHeight = static_cast<float>(fSwfHeight) / 2;
    fSwfClip = newSWFMovieClip();
    SWFMovieClip_setNumberOfFrames(fSwfClip, 1);
    fSwfShape = newSWFShape();
    if (fSwfBitmap) {
        fSwfFill = SWFShape_addBitmapFill(fSwfShape, fSwfBitmap, kBitmapFillFlags);
        SWFFill_moveTo(fSwfFill, -halfWidth, -halfHeight);
        SWFShape_setRightFill(fSwfShape, fSwfFill);
    }
    SWFShape_movePenTo(fSwfShape, -halfWidth, -halfHeight);
    SWFShape_drawLineTo(fSwfShape, halfWidth, -halfHeight);
    SWFShape_drawLineTo(fSwfShape, halfWidth, halfHeight);
    SWFShape_drawLineTo(fSwfShape, -halfWidth, halfHeight);
    SWFShape_drawLineTo(fSwfShape, -halfWidth, -halfHeight);
    SWFShape_end(fSwfShape);
    SWFMovieClip_add(fSwfClip, fSwfShape);
    SWFMovieClip_labelFrame(fSwfClip, Name());
    SWFMovieClip_nextFrame(fSwfClip);
    return true;
}

void ImageLayer::AddToSwf(KavoDoc* doc, XGraphics* graphics)
{
    if (!graphics || !graphics->fSwfMovie || !IsFlat() || fPicture.Width() <= 0 || fPicture.Height() <= 0)
        return;
    if (!fSwfClip && !BuildSwfClip())
        return;
    const QV_Matrix matrix = graphics->CurrentTransform();
    QV_Vector2 placed = origin;
    QV_Vector2 alongX = origin + QV_Vector2(1.0f, 0.0f);
    QV_Vector2 alongY = origin + QV_Vector2(0.0f, 1.0f);
    matrix.Transform(placed);
    matrix.Transform(alongX);
    matrix.Transform(alongY);
    const QV_Vector2 ex = alongX - placed;
    const QV_Vector2 ey = alongY - placed;
    const double halfFrame = static_cast<double>(graphics->Height()) / 2;
    const double docHeight = doc && doc->Height() > 0 ? doc->Height() : graphics->Height();
    double scaleX = ex.Mag() / halfFrame * fShapeWidth * docHeight / 2 / fSwfWidth;
    const double scaleY = ey.Mag() / halfFrame * fShapeHeight * docHeight / 2 / fSwfHeight;
    double rotation = -std::atan2(ex.y, ex.x);
    // Pixels run downwards, so an unmirrored layer turns its y axis against its x axis.
    if (static_cast<double>(ex.x) * ey.y - static_cast<double>(ex.y) * ey.x > 0.0) {
        scaleX = -scaleX;
        rotation += kPi;
    }
    SWFDisplayItem item = SWFMovie_add(graphics->fSwfMovie, fSwfClip);
    if (!item)
        return;
    SWFDisplayItem_scaleTo(item, static_cast<float>(scaleX), static_cast<float>(scaleY));
    SWFDisplayItem_rotateTo(item, static_cast<float>(rotation * 180.0 / kPi));
    SWFDisplayItem_moveTo(item, placed.x, placed.y);
    SWFDisplayItem_setColorMult(item, 1.0f, 1.0f, 1.0f, fAlpha.GetValue(curFrame));
    graphics->fSwfItems.Add(item);
    graphics->fSwfDepth++;
}
