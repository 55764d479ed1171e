// The nine layer blend modes: one 32-bit image combined with another by a per-channel rule.
//
// Each mode is a small rule type with Mix(source, destination, result) over blue, green and
// red; BlendImageWith is instantiated once per mode so the rule inlines into the pixel loop.
// The per-channel modes use only table lookups, shifts and adds; the HSL modes convert in
// floating point and are the slow ones.
#include "framework/graphics/filters/imageblendmodes.h"

#include <cstdlib>

#include "framework/core/values/hsl_conversion.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelblend.h"

namespace {

// A mode whose rule works channel by channel.
template <typename Channel>
struct PerChannel {
    static void Mix(const uint8_t* s, const uint8_t* d, uint8_t* m)
    {
        m[0] = Channel::Apply(s[0], d[0]);
        m[1] = Channel::Apply(s[1], d[1]);
        m[2] = Channel::Apply(s[2], d[2]);
    }
};

struct MultiplyChannel {
    static uint8_t Apply(uint8_t s, uint8_t d) { return AlphaMulTable[s][d]; }
};

struct ScreenChannel {
    static uint8_t Apply(uint8_t s, uint8_t d) { return static_cast<uint8_t>(255 - AlphaMulTable[255 - s][255 - d]); }
};

struct OverlayChannel {
    static uint8_t Apply(uint8_t s, uint8_t d)
    {
        if (d < 128)
            return static_cast<uint8_t>((s * d) >> 7);
        return static_cast<uint8_t>(255 - (((255 - s) * (255 - d)) >> 7));
    }
};

struct AddChannel {
    static uint8_t Apply(uint8_t s, uint8_t d)
    {
        const unsigned sum = s + d;
        return static_cast<uint8_t>(sum > 255 ? 255 : sum);
    }
};

struct DifferenceChannel {
    static uint8_t Apply(uint8_t s, uint8_t d) { return static_cast<uint8_t>(std::abs(s - d)); }
};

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

template <typename Mode>
void BlendImageWith(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                    bool keepCoverage)
{
    const QV_PixelBuffer in = CompletedBuffer(source);
    const QV_PixelBuffer out = CompletedBuffer(destination);
    if (in.depth == out.depth && in.depth != 32) {
        CopyImageRect(in, out, x, y);
        return;
    }
    if (in.depth != 32 || out.depth != 32)
        return;
    ForEachOverlapPixel(in, out, x, y, [keepCoverage](const uint8_t* s, uint8_t* d) {
        BlendOnePixel<Mode>(s, d, keepCoverage);
    });
}

} // namespace

void BlendImageMultiply(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                        bool keepCoverage)
{
    BlendImageWith<PerChannel<MultiplyChannel>>(source, destination, x, y, keepCoverage);
}

void BlendImageScreen(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                      bool keepCoverage)
{
    BlendImageWith<PerChannel<ScreenChannel>>(source, destination, x, y, keepCoverage);
}

void BlendImageOverlay(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                       bool keepCoverage)
{
    BlendImageWith<PerChannel<OverlayChannel>>(source, destination, x, y, keepCoverage);
}

void BlendImageAdd(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                   bool keepCoverage)
{
    BlendImageWith<PerChannel<AddChannel>>(source, destination, x, y, keepCoverage);
}

void BlendImageDifference(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                          bool keepCoverage)
{
    BlendImageWith<PerChannel<DifferenceChannel>>(source, destination, x, y, keepCoverage);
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
