// Placing one 32-bit image over another with alpha: normally, faded, inside, behind, scaled and tiled.
//
// Every placement runs whole rows through the processor's row kernels (pixelkernels.h); every
// product of two bytes is an AlphaMulTable lookup or its exact vector form.
#include "framework/graphics/filters/imagecomposite.h"

#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

// Runs rowRule(source pixels, destination pixels, count) over the overlap of two 32-bit buffers.
template <typename RowRule>
void ForEachOverlapRow32(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                         RowRule rowRule)
{
    if (source.depth == 32 && destination.depth == 32)
        ForEachOverlapRow(CompletedBuffer(source), CompletedBuffer(destination), x, y, rowRule);
}

// Same depth but not 32 bits: the blending placements fall back to a plain copy.
bool CopiedInstead(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y)
{
    if (source.depth == destination.depth && source.depth != 32) {
        CopyImageRect(source, destination, x, y);
        return true;
    }
    return false;
}

} // namespace

void CompositeImage(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                    bool keepCoverage)
{
    if (CopiedInstead(source, destination, x, y))
        return;
    if (source.depth != 32 || destination.depth != 32)
        return;
    const PixelKernels& kernels = ActivePixelKernels();
    ForEachOverlapRow(CompletedBuffer(source), CompletedBuffer(destination), x, y,
                      [&kernels, keepCoverage](const uint8_t* s, uint8_t* d, int32_t count) {
                          kernels.compositeRow(s, d, count, keepCoverage);
                      });
}

void CompositeImageFaded(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                         int32_t amount)
{
    const auto row = ActivePixelKernels().fadedRow;
    ForEachOverlapRow32(source, destination, x, y,
                        [row, amount](const uint8_t* s, uint8_t* d, int32_t count) { row(s, d, count, amount); });
}

void CompositeImageInside(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x,
                          int32_t y)
{
    if (CopiedInstead(source, destination, x, y))
        return;
    ForEachOverlapRow32(source, destination, x, y, ActivePixelKernels().insideRow);
}

void CompositeImageBehind(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x,
                          int32_t y)
{
    if (CopiedInstead(source, destination, x, y))
        return;
    ForEachOverlapRow32(source, destination, x, y, ActivePixelKernels().behindRow);
}

void CopyImageMinAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y)
{
    ForEachOverlapRow32(source, destination, x, y, ActivePixelKernels().minAlphaRow);
}

void SubtractImageAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y)
{
    ForEachOverlapRow32(source, destination, x, y, ActivePixelKernels().subtractAlphaRow);
}

void StretchCompositeImage(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x,
                           int32_t y, int32_t width, int32_t height)
{
    // The scaled copy only fills the temporary image from pixels of the destination's size;
    // anything else would composite its uninitialised memory.
    if (!HasPixels(source) || source.bytesPerPixel != destination.bytesPerPixel)
        return;
    QV_BaseImage scaled;
    if (scaled.Allocate(width, height, destination.depth) != 0)
        return;
    QV_PixelBuffer scaledBuffer;
    scaled.GetPixelBuffer(scaledBuffer);
    StretchCopyImage(source, scaledBuffer, 0, 0, width, height);
    CompositeImage(scaledBuffer, destination, x, y, false);
}

void TileImage(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x)
{
    ForEachTile(source, destination, x, 0, [&](int32_t column, int32_t row) {
        CompositeImage(source, destination, column, row, false);
    });
}

void TileImageFaded(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y)
{
    ForEachTile(source, destination, x, y, [&](int32_t column, int32_t row) {
        CompositeImageFaded(source, destination, column, row, -128);
    });
}
