// Placing one 32-bit image over another with alpha: normally, faded, inside, behind, scaled and tiled.
//
// CompositeImage runs whole rows through the processor's row kernel; the other placements are
// one pixel rule run by ForEachOverlapPixel, a template so that the rule is inlined into the
// loop. Every product of two bytes is an AlphaMulTable lookup or its exact vector form.
#include "framework/graphics/filters/imagecomposite.h"

#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

// Runs rule(source pixel, destination pixel) over the overlap of two 32-bit buffers.
template <typename Rule>
void ForEachOverlapPixel32(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x,
                           int32_t y, Rule rule)
{
    if (source.depth == 32 && destination.depth == 32)
        ForEachOverlapPixel(CompletedBuffer(source), CompletedBuffer(destination), x, y, rule);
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
    ForEachOverlapPixel32(source, destination, x, y, [amount](const uint8_t* s, uint8_t* d) {
        const int32_t weight = s[3] + amount;
        if (weight <= 0)
            return;
        if (weight >= 255)
            CopyColor(s, d);
        else
            MixColor(s, d, static_cast<uint32_t>(weight));
    });
}

void CompositeImageInside(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x,
                          int32_t y)
{
    if (CopiedInstead(source, destination, x, y))
        return;
    ForEachOverlapPixel32(source, destination, x, y, [](const uint8_t* s, uint8_t* d) {
        const uint8_t sourceAlpha = s[3];
        if (d[3] == 0 || sourceAlpha == 0)
            return;
        if (sourceAlpha == 255)
            CopyColor(s, d);
        else
            MixColor(s, d, sourceAlpha);
    });
}

void CompositeImageBehind(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x,
                          int32_t y)
{
    if (CopiedInstead(source, destination, x, y))
        return;
    ForEachOverlapPixel32(source, destination, x, y, [](const uint8_t* s, uint8_t* d) {
        const uint8_t sourceAlpha = s[3];
        const uint8_t destAlpha = d[3];
        if (sourceAlpha == 0 || destAlpha == 255)
            return;
        if (destAlpha == 0) {
            CopyColor(s, d);
            d[3] = sourceAlpha;
            return;
        }
        // The destination's own colour weighs by its coverage, the source fills what is left.
        const uint8_t* destRow = AlphaMulTable[destAlpha];
        const uint8_t* sourceRow = AlphaMulTable[255 - destAlpha];
        for (int channel = 0; channel < 3; ++channel) {
            const unsigned mixed = destRow[d[channel]] + sourceRow[s[channel]];
            d[channel] = static_cast<uint8_t>(mixed > 255 ? 255 : mixed);
        }
        const unsigned alpha = destAlpha + sourceRow[sourceAlpha];
        d[3] = static_cast<uint8_t>(alpha > 255 ? 255 : alpha);
    });
}

void CopyImageMinAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y)
{
    ForEachOverlapPixel32(source, destination, x, y, [](const uint8_t* s, uint8_t* d) {
        CopyColor(s, d);
        if (s[3] < d[3])
            d[3] = s[3];
    });
}

void SubtractImageAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y)
{
    ForEachOverlapPixel32(source, destination, x, y, [](const uint8_t* s, uint8_t* d) {
        if (d[3] > 0)
            d[3] = static_cast<uint8_t>(d[3] > s[3] ? d[3] - s[3] : 0);
    });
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
