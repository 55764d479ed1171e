// The nine layer blend modes: one 32-bit image combined with another by a per-channel rule.
//
// The five per-channel modes are row kernels chosen for the processor (pixelkernels.h). The
// four HSL modes are small rule types with Mix(source, destination, result) over blue, green
// and red; BlendImageWith is instantiated once per mode so the rule inlines into the pixel
// loop. They convert in floating point and are the slow ones.
#include "framework/graphics/filters/imageblendmodes.h"

#include "framework/core/values/hsl_conversion.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelkernels.h"

namespace {

// Which of hue, saturation and lightness come from the source; the rest from the destination.
template <bool SourceHue, bool SourceSaturation, bool SourceLightness>
struct HslMode {
    static void Mix(const uint8_t* s, const uint8_t* d, uint8_t* m)
    {
        uint8_t sourceHue, sourceSaturation, sourceLightness;
        uint8_t destHue, destSaturation, destLightness;
        RgbToHsl(s[2], s[1], s[0], sourceHue, sourceSaturation, sourceLightness);
        RgbToHsl(d[2], d[1], d[0], destHue, destSaturation, destLightness);
        HslToRgb(SourceHue ? sourceHue : destHue, SourceSaturation ? sourceSaturation : destSaturation,
                 SourceLightness ? sourceLightness : destLightness, m[2], m[1], m[0]);
    }
};

// The mode's colour, weighed by the destination's coverage: a transparent destination has no
// colour of its own to combine with, so the source colour stands in for the mode's.
template <typename Mode>
inline void ModeColor(const uint8_t* s, const uint8_t* d, uint8_t* mixed)
{
    const uint8_t destAlpha = d[3];
    if (destAlpha == 0) {
        CopyColor(s, mixed);
        return;
    }
    Mode::Mix(s, d, mixed);
    if (destAlpha == 255)
        return;
    const uint8_t* modeRow = AlphaMulTable[destAlpha];
    const uint8_t* plainRow = AlphaMulTable[255 - destAlpha];
    for (int channel = 0; channel < 3; ++channel)
        mixed[channel] = static_cast<uint8_t>(modeRow[mixed[channel]] + plainRow[s[channel]]);
}

template <typename Mode>
inline void BlendOnePixel(const uint8_t* s, uint8_t* d, bool keepCoverage)
{
    const uint8_t sourceAlpha = s[3];
    if (sourceAlpha == 0)
        return;
    uint8_t mixed[3];
    ModeColor<Mode>(s, d, mixed);
    if (sourceAlpha == 255)
        CopyColor(mixed, d);
    else
        MixColor(mixed, d, sourceAlpha);
    if (keepCoverage)
        d[3] = CoverageOver(sourceAlpha, d[3]);
}

// Same depth but not 32 bits copies; false when there is nothing to blend.
bool BlendableBuffers(const QV_PixelBuffer& in, const QV_PixelBuffer& out, int32_t x, int32_t y)
{
    if (in.depth == out.depth && in.depth != 32) {
        CopyImageRect(in, out, x, y);
        return false;
    }
    return in.depth == 32 && out.depth == 32;
}

template <typename Mode>
void BlendImageWith(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                    bool keepCoverage)
{
    const QV_PixelBuffer in = CompletedBuffer(source);
    const QV_PixelBuffer out = CompletedBuffer(destination);
    if (!BlendableBuffers(in, out, x, y))
        return;
    ForEachOverlapPixel(in, out, x, y, [keepCoverage](const uint8_t* s, uint8_t* d) {
        BlendOnePixel<Mode>(s, d, keepCoverage);
    });
}

// The per-channel modes run whole rows through the processor's row kernel.
void BlendImageRows(KernelBlendMode mode, const QV_PixelBuffer& source, const QV_PixelBuffer& destination,
                    int32_t x, int32_t y, bool keepCoverage)
{
    const QV_PixelBuffer in = CompletedBuffer(source);
    const QV_PixelBuffer out = CompletedBuffer(destination);
    if (!BlendableBuffers(in, out, x, y))
        return;
    const auto rowKernel = ActivePixelKernels().blendModeRow[mode];
    ForEachOverlapRow(in, out, x, y, [rowKernel, keepCoverage](const uint8_t* s, uint8_t* d, int32_t count) {
        rowKernel(s, d, count, keepCoverage);
    });
}

} // namespace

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

void BlendImageHue(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                   bool keepCoverage)
{
    BlendImageWith<HslMode<true, false, false>>(source, destination, x, y, keepCoverage);
}

void BlendImageSaturation(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                          bool keepCoverage)
{
    BlendImageWith<HslMode<false, true, false>>(source, destination, x, y, keepCoverage);
}

void BlendImageColor(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                     bool keepCoverage)
{
    BlendImageWith<HslMode<true, true, false>>(source, destination, x, y, keepCoverage);
}

void BlendImageLuminosity(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                          bool keepCoverage)
{
    BlendImageWith<HslMode<false, false, true>>(source, destination, x, y, keepCoverage);
}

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
    default: CompositeImage(source, destination, x, y, keepCoverage); break;
    }
}
