// The drawing context's images and flood fills: images placed at a projected world point (never
// turned or scaled by the matrix, except a scaled image's corners under an axis-aligned one) and
// the exact and tolerance flood fills in pixels.
#include "framework/graphics/context/qv_graphics.h"

#include <cstring>

#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagecopy.h"

namespace {

// Where an image whose top-left pixel lands on the projected point goes in the clip buffer;
// false when the point is at or behind the eye or the offset leaves the int32 range.
bool ClipOffset(const QV_Graphics& graphics, float x, float y, int32_t& offsetX, int32_t& offsetY)
{
    QV_Point pixel;
    if (!graphics.HasTarget() || !graphics.WorldToScreen(QV_Vector2(x, y), pixel))
        return false;
    const int64_t clipX = int64_t(pixel.x) - graphics.fClipRect.left;
    const int64_t clipY = int64_t(pixel.y) - graphics.fClipRect.top;
    if (clipX < INT32_MIN || clipX > INT32_MAX || clipY < INT32_MIN || clipY > INT32_MAX)
        return false;
    offsetX = static_cast<int32_t>(clipX);
    offsetY = static_cast<int32_t>(clipY);
    return true;
}

// The clip-buffer rectangle of a scaled image: under an axis-aligned matrix its two corners go
// through the matrix; otherwise it keeps its own size at the projected point.
bool ScaledPlacement(const QV_Graphics& graphics, float x, float y, float width, float height, int32_t& left,
                     int32_t& top, int32_t& pixelWidth, int32_t& pixelHeight)
{
    if (!graphics.HasTarget())
        return false;
    int64_t sizeX = 0, sizeY = 0;
    if (graphics.fAxisAligned) {
        const QV_Matrix& matrix = graphics.fMatrices[graphics.fMatrixLevel];
        QV_Vector2 first(x, y);
        QV_Vector2 last(x + width - 1.0f, y + height - 1.0f);
        matrix.Transform(first);
        matrix.Transform(last);
        const int64_t x0 = QV_Graphics::RoundToPixel(first.x), y0 = QV_Graphics::RoundToPixel(first.y);
        const int64_t x1 = QV_Graphics::RoundToPixel(last.x), y1 = QV_Graphics::RoundToPixel(last.y);
        sizeX = x1 - x0 + 1;
        sizeY = y1 - y0 + 1;
        const int64_t clipX = x0 - graphics.fClipRect.left, clipY = y0 - graphics.fClipRect.top;
        if (clipX < INT32_MIN || clipX > INT32_MAX || clipY < INT32_MIN || clipY > INT32_MAX)
            return false;
        left = static_cast<int32_t>(clipX);
        top = static_cast<int32_t>(clipY);
    } else {
        if (!ClipOffset(graphics, x, y, left, top))
            return false;
        sizeX = QV_Graphics::RoundToPixel(width);
        sizeY = QV_Graphics::RoundToPixel(height);
    }
    // A mirrored or empty placement has nothing to stretch into.
    if (sizeX < 1 || sizeY < 1 || sizeX > INT32_MAX || sizeY > INT32_MAX)
        return false;
    pixelWidth = static_cast<int32_t>(sizeX);
    pixelHeight = static_cast<int32_t>(sizeY);
    return true;
}

} // namespace

void QV_Graphics::DrawImage(const QV_PixelBuffer& image, float x, float y)
{
    int32_t offsetX = 0, offsetY = 0;
    if (ClipOffset(*this, x, y, offsetX, offsetY))
        CopyImageRect(image, fClipBuffer, offsetX, offsetY);
}

void QV_Graphics::DrawImageAlpha(const QV_PixelBuffer& image, float x, float y, bool keepCoverage)
{
    int32_t offsetX = 0, offsetY = 0;
    if (ClipOffset(*this, x, y, offsetX, offsetY))
        CompositeImage(image, fClipBuffer, offsetX, offsetY, keepCoverage);
}

void QV_Graphics::DrawImageFaded(const QV_PixelBuffer& image, float x, float y, int32_t amount)
{
    int32_t offsetX = 0, offsetY = 0;
    if (ClipOffset(*this, x, y, offsetX, offsetY))
        CompositeImageFaded(image, fClipBuffer, offsetX, offsetY, amount);
}

void QV_Graphics::DrawImageMinAlpha(const QV_PixelBuffer& image, float x, float y)
{
    int32_t offsetX = 0, offsetY = 0;
    if (ClipOffset(*this, x, y, offsetX, offsetY))
        CopyImageMinAlpha(image, fClipBuffer, offsetX, offsetY);
}

void QV_Graphics::DrawImageScaled(const QV_PixelBuffer& image, float x, float y, float width, float height)
{
    int32_t left = 0, top = 0, pixelWidth = 0, pixelHeight = 0;
    if (ScaledPlacement(*this, x, y, width, height, left, top, pixelWidth, pixelHeight))
        StretchCopyImage(image, fClipBuffer, left, top, pixelWidth, pixelHeight);
}

void QV_Graphics::DrawImageScaledAlpha(const QV_PixelBuffer& image, float x, float y, float width, float height)
{
    int32_t left = 0, top = 0, pixelWidth = 0, pixelHeight = 0;
    if (ScaledPlacement(*this, x, y, width, height, left, top, pixelWidth, pixelHeight))
        StretchCompositeImage(image, fClipBuffer, left, top, pixelWidth, pixelHeight);
}

bool QV_Graphics::FloodFill(int32_t x, int32_t y)
{
    if (!fTarget.Contains(x, y))
        return false;
    return FloodFillStep(x, y, GetImagePixel(fTarget, x, y));
}

// The first flood takes the seed's colour out to the tolerance and marks, in fSelectionMask,
// where its runs stopped on colours within twice the tolerance. Without solid, each marked
// pixel then seeds a flood of its own colour at half the tolerance, which softens the region's
// border into neighbouring shades.
bool QV_Graphics::FloodFillMask(int32_t x, int32_t y, int32_t tolerance, bool solid)
{
    if (fTarget.depth != 32 || !fTarget.Contains(x, y))
        return false;
    QV_PixelBuffer marks;
    if (fSelectionMask.Allocate(fTarget.width, fTarget.height, 8) != 0 || fSelectionMask.GetPixelBuffer(marks) != 0)
        return false;
    for (int32_t row = 0; row < marks.height; ++row)
        std::memset(marks.Row(row), 0, static_cast<size_t>(marks.width));

    const int32_t mode = solid ? 1 : 0;
    fFloodToMask = true;
    const bool answer = FloodFillMaskStep(x, y, tolerance, GetImagePixel(fTarget, x, y), mode);
    fFloodToMask = false;
    if (!solid) {
        for (int32_t row = 0; row < marks.height; ++row) {
            for (int32_t column = 0; column < marks.width; ++column) {
                if (marks.Row(row)[column] != 0)
                    FloodFillMaskStep(column, row, tolerance / 2, GetImagePixel(fTarget, column, row), 0);
            }
        }
    }
    return answer;
}
