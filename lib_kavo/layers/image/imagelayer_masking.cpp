// ImageLayer: masking points, flood fills stored with the layer that erase or restore regions.
#include "lib_kavo/layers/image/imagelayer.h"

#include <cmath>

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/filters/imagecopy.h"

// Freeing the picture as well makes the next use load it again without the erased regions. The
// index -1 means that no point is being adjusted.
void ImageLayer::ClearMaskingPoints()
{
    fMaskingPoints.clear();
    fLastMaskingPoint = -1;
    fPicture.Free();
}

// The new point stays adjustable until FinalizeMaskingPoint. The picture as it was before this
// point is kept in fUnmaskedCopy, from which AdjustMaskingPointTolerance starts afresh.
void ImageLayer::AddMaskingPoint(QV_Vector2 position, int32_t tolerance, bool restore)
{
    MaskingPoint point;
    point.position = position;
    point.tolerance = tolerance;
    point.restore = restore;
    fMaskingPoints.push_back(point);
    fLastMaskingPoint = CountMaskingPoints() - 1;
    QV_PixelBuffer pixels;
    if (fPicture.GetPixelBuffer(pixels) == 0) {
        if (fUnmaskedCopy.Allocate(pixels.width, pixels.height, pixels.depth) == 0) {
            QV_PixelBuffer copy;
            fUnmaskedCopy.GetPixelBuffer(copy);
            CopyImageRect(pixels, copy, 0, 0);
        } else {
            fUnmaskedCopy.Free();
        }
    }
    // A shared picture must not be flooded: the next use reloads a private one with every
    // point applied.
    if (fMaskingPoints.size() == 1)
        fPicture.Free();
    AdjustMaskingPointTolerance(tolerance);
}

void ImageLayer::AdjustMaskingPointTolerance(int32_t tolerance)
{
    if (fLastMaskingPoint < 0 || fLastMaskingPoint >= CountMaskingPoints())
        return;
    MaskingPoint& point = fMaskingPoints[fLastMaskingPoint];
    // Stored before the pixels are checked, so a later reload uses it even if nothing can be
    // flooded now.
    point.tolerance = tolerance;
    QV_PixelBuffer pixels;
    QV_PixelBuffer unmasked;
    if (fPicture.GetPixelBuffer(pixels) != 0 || fUnmaskedCopy.GetPixelBuffer(unmasked) != 0)
        return;
    // Going back to the copy first lets a lower tolerance return pixels: after 60, a flood with 20
    // must not keep what 60 took.
    CopyImageRect(unmasked, pixels, 0, 0);
    FloodFromPoint(point, fPicture);
}

void ImageLayer::FinalizeMaskingPoint()
{
    fLastMaskingPoint = -1;
    // Without a copy the adjustments never reached the pixels, so the picture is dropped and
    // loaded again with them.
    if (fUnmaskedCopy.Width() <= 0)
        fPicture.Free();
    fUnmaskedCopy.Free();
}

void ImageLayer::FloodFromPoint(const MaskingPoint& point, QV_BaseImage& picture)
{
    QV_PixelBuffer pixels;
    if (picture.GetPixelBuffer(pixels) != 0)
        return;
    // LayerToImage over this picture's size, which may be a still not yet in the layer.
    float halfWidth = static_cast<float>(pixels.width) / 2;
    float halfHeight = static_cast<float>(pixels.height) / 2;
    // For a shape of 200 by 100 and a picture of 400 by 300, position (50, 25) becomes pixel (300,
    // 75).
    float x = std::round(halfWidth + point.position.x / (fShapeWidth / 2) * halfWidth);
    float y = std::round(halfHeight - point.position.y / (fShapeHeight / 2) * halfHeight);
    // A shape without width or height divides by zero, and such a result must not be converted to
    // an integer.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (x < 0.0f || y < 0.0f || x >= static_cast<float>(pixels.width) || y >= static_cast<float>(pixels.height))
        return;
    QV_Graphics graphics;
    if (graphics.SetTarget(&pixels) != 0)
        return;
    graphics.FloodFillMask(static_cast<int32_t>(x), static_cast<int32_t>(y), point.tolerance, point.restore);
}
