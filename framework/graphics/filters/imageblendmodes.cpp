// The nine layer blend modes: one 32-bit image combined with another by a per-channel or per-pixel rule.
//
// Every mode is a row kernel chosen for the processor (pixelkernels.h); the four that exchange
// hue, saturation or lightness convert in single precision and are the slow ones.
#include "framework/graphics/filters/imageblendmodes.h"

#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelkernels.h"

namespace {

// Same depth but not 32 bits copies; false when there is nothing to blend.
bool BlendableBuffers(const QV_PixelBuffer& in, const QV_PixelBuffer& out, int32_t x, int32_t y)
{
    // Two buffers of the same other depth, such as 16 and 16, get a plain copy at the same place,
    // and the caller has nothing left to do. keepCoverage plays no part in that copy.
    if (in.depth == out.depth && in.depth != 32) {
        CopyImageRect(in, out, x, y);
        return false;
    }
    // Mixed depths, such as 32 over 16, end here with false, so the destination is left unchanged.
    return in.depth == 32 && out.depth == 32;
}

// Whole rows through the processor's row kernel of the mode.
void BlendImageRows(KernelBlendMode mode, const QV_PixelBuffer& source, const QV_PixelBuffer& destination,
                    int32_t x, int32_t y, bool keepCoverage)
{
    const QV_PixelBuffer in = CompletedBuffer(source);
    const QV_PixelBuffer out = CompletedBuffer(destination);
    if (!BlendableBuffers(in, out, x, y))
        return;
    // Looked up once for the whole image. The mode indexes the table without a range check, so
    // callers must pass a KBM_ constant that has a kernel.
    const auto rowKernel = ActivePixelKernels().blendModeRow[mode];
    // The kernel sees only the overlapping part of each row and never x or y. A source 10 wide
    // placed at x = -3 on a wide enough destination gives runs of 7 pixels, from source column 3
    // to destination column 0.
    ForEachOverlapRow(in, out, x, y, [rowKernel, keepCoverage](const uint8_t* s, uint8_t* d, int32_t count) {
        rowKernel(s, d, count, keepCoverage);
    });
}

} // namespace

// The nine functions from here on differ only in the constant they pass; depth rules, clipping and
// the choice of kernel stay in BlendImageRows, so a change there reaches them all.
void BlendImageMultiply(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                        bool keepCoverage)
{
    BlendImageRows(KBM_MULTIPLY, source, destination, x, y, keepCoverage);
}

void BlendImageScreen(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                      bool keepCoverage)
{
    BlendImageRows(KBM_SCREEN, source, destination, x, y, keepCoverage);
}

void BlendImageOverlay(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                       bool keepCoverage)
{
    BlendImageRows(KBM_OVERLAY, source, destination, x, y, keepCoverage);
}

void BlendImageAdd(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                   bool keepCoverage)
{
    BlendImageRows(KBM_ADD, source, destination, x, y, keepCoverage);
}

void BlendImageDifference(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                          bool keepCoverage)
{
    BlendImageRows(KBM_DIFFERENCE, source, destination, x, y, keepCoverage);
}

// From here the rules need a pixel's three channels together, but the path is the same as for the
// per-channel modes: the conversion is the kernel's affair.
void BlendImageHue(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                   bool keepCoverage)
{
    BlendImageRows(KBM_HUE, source, destination, x, y, keepCoverage);
}

void BlendImageSaturation(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                          bool keepCoverage)
{
    BlendImageRows(KBM_SATURATION, source, destination, x, y, keepCoverage);
}

void BlendImageColor(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                     bool keepCoverage)
{
    BlendImageRows(KBM_COLOR, source, destination, x, y, keepCoverage);
}

void BlendImageLuminosity(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                          bool keepCoverage)
{
    BlendImageRows(KBM_LUMINOSITY, source, destination, x, y, keepCoverage);
}

// Turns a mode number, for instance one kept as a layer's setting, into the matching call. BM_ and
// KBM_ are separate sets of constants, so the number is translated case by case and never used as
// an index into the kernel table. A new mode needs a kernel at its KBM_ index, a function like
// those above and a case here.
void BlendImageByMode(int32_t mode, const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x,
                      int32_t y, bool keepCoverage)
{
    switch (mode) {
    case BM_MULTIPLY: BlendImageMultiply(source, destination, x, y, keepCoverage); break;
    case BM_SCREEN: BlendImageScreen(source, destination, x, y, keepCoverage); break;
    case BM_OVERLAY: BlendImageOverlay(source, destination, x, y, keepCoverage); break;
    case BM_ADD: BlendImageAdd(source, destination, x, y, keepCoverage); break;
    case BM_DIFFERENCE: BlendImageDifference(source, destination, x, y, keepCoverage); break;
    case BM_HUE: BlendImageHue(source, destination, x, y, keepCoverage); break;
    case BM_SATURATION: BlendImageSaturation(source, destination, x, y, keepCoverage); break;
    case BM_COLOR: BlendImageColor(source, destination, x, y, keepCoverage); break;
    case BM_LUMINOSITY: BlendImageLuminosity(source, destination, x, y, keepCoverage); break;
    // Any number without a case is composited in the ordinary way and not rejected, so a mode left
    // out of the switch still draws, just without its own rule. This path does not pass through
    // BlendableBuffers, so the treatment of depths is CompositeImage's own.
    default: CompositeImage(source, destination, x, y, keepCoverage); break;
    }
}
