// ImageLayer: the toon effect, posterised colours darkened by lines drawn from the edges.
//
// Order: median filter (E), edge strength of E into the picture (P), optional palette cut of
// E, then per pixel a line value from P's edge strength and E's thresholds, E's colours pushed
// in saturation and lightness, and E multiplied onto the lines. The preview cache keeps E and
// P after the two slow filters, so a dialog adjusting the values redoes only the cheap steps.
#include "lib_kavo/layers/image/imagelayer.h"

#include <algorithm>
#include <cmath>

#include "framework/core/values/hsl_conversion.h"
#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/filters/imageconvert.h"
#include "framework/graphics/filters/imageconvolve.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/filters/imagemedian.h"
#include "framework/graphics/filters/qv_kernel.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_palette.h"

namespace {

// Redraws a 32-bit picture in place as flat colours under dark lines. ApplyToonEffect works with
// two buffers of equal size, the picture itself for the lines and fToonEdges for the colours, and
// joins them in a last multiply. SetToonEffect stores the settings, then either reruns the effect
// at once from the preview cache or frees fPicture so that the next load starts afresh. The two
// cached pictures belong together and are filled and freed as a pair.
constexpr int32_t kMedianRadius = 5;

// The total is fixed at 1 rather than summed from the weights, since each table passed in here
// sums to zero.
QV_Kernel MakeKernel(const int32_t (&weights)[3][3])
{
    QV_Kernel kernel;
    kernel.fRadius = 1;
    kernel.fTotal = 1;
    for (int32_t row = 0; row < 3; row++) {
        for (int32_t column = 0; column < 3; column++)
            kernel.fWeights[row][column] = weights[row][column];
    }
    return kernel;
}

// Edge strength of the source into the destination: four Sobel directions added up.
void EdgeStrength(const QV_PixelBuffer& source, const QV_PixelBuffer& destination)
{
    static const int32_t kDown[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
    // The negation of kDown, as kLeft is of kRight, so that a pair responds to steps of either
    // sense: rows of 10 above rows of 20 give 40 with kDown and -40 with kUp.
    static const int32_t kUp[3][3] = {{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}};
    static const int32_t kRight[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
    static const int32_t kLeft[3][3] = {{1, 0, -1}, {2, 0, -2}, {1, 0, -1}};
    // This call must come first, because it replaces what the destination held while the others
    // add to it.
    ConvolveImage(source, destination, MakeKernel(kDown), true, false);
    ConvolveImageAdd(source, destination, MakeKernel(kUp));
    ConvolveImageAdd(source, destination, MakeKernel(kRight));
    ConvolveImageAdd(source, destination, MakeKernel(kLeft));
}

// Every pixel of edges replaced by the nearest of levels + 1 median-cut colours.
void Posterise(const QV_PixelBuffer& edges, int32_t levels)
{
    QV_Palette palette;
    // If any step here fails, edges keeps its unreduced colours and the effect carries on with
    // them.
    if (palette.BuildFromImage(edges, levels + 1) != 0)
        return;
    QV_BaseImage indexes;
    if (indexes.Allocate(edges.width, edges.height, 8) != 0)
        return;
    QV_PixelBuffer indexPixels;
    indexes.GetPixelBuffer(indexPixels);
    if (ConvertImage32To8Dithered(edges, indexPixels, false, &palette) == 0)
        ConvertImage8To32(indexPixels, edges, &palette);
}

// Checks before it writes: a cached picture of another size is refused and the target stays as it
// was.
bool CopyInto(const QV_BaseImage& from, const QV_PixelBuffer& to)
{
    QV_PixelBuffer source;
    if (from.GetPixelBuffer(source) != 0 || source.width != to.width || source.height != to.height)
        return false;
    CopyImageRect(source, to, 0, 0);
    return true;
}

bool StoreCopy(const QV_PixelBuffer& from, QV_BaseImage& to)
{
    if (to.Allocate(from.width, from.height, from.depth) != 0)
        return false;
    QV_PixelBuffer destination;
    to.GetPixelBuffer(destination);
    CopyImageRect(from, destination, 0, 0);
    return true;
}

} // namespace

void ImageLayer::SetToonEffect(bool on, int32_t minEdge, int32_t maxEdge, int32_t gray, int32_t black,
                               int32_t saturation, int32_t lightness, int32_t quantize)
{
    if (on == fToonEffect && minEdge == fToonMinEdge && maxEdge == fToonMaxEdge && gray == fToonGray &&
        black == fToonBlack && saturation == fToonSaturation && lightness == fToonLightness &&
        quantize == fToonQuantize)
        return;
    fToonEffect = on;
    fToonMinEdge = minEdge;
    fToonMaxEdge = maxEdge;
    fToonGray = gray;
    fToonBlack = black;
    fToonSaturation = saturation;
    fToonLightness = lightness;
    fToonQuantize = quantize;
    // The cache holds the state before any of these settings were applied, so the effect can be
    // rerun over a picture that already shows an earlier result.
    if (fToonPreviewCache && fToonColorCache.Width() > 0)
        ApplyToonEffect(fPicture);
    else
        fPicture.Free();
}

void ImageLayer::FreeToonPreviewCache()
{
    fToonColorCache.Free();
    fToonLineCache.Free();
}

void ImageLayer::HasToonEffect(bool& on, int32_t& minEdge, int32_t& maxEdge, int32_t& gray, int32_t& black,
                               int32_t& saturation, int32_t& lightness, int32_t& quantize) const
{
    on = fToonEffect;
    minEdge = fToonMinEdge;
    maxEdge = fToonMaxEdge;
    gray = fToonGray;
    black = fToonBlack;
    saturation = fToonSaturation;
    lightness = fToonLightness;
    quantize = fToonQuantize;
}

// Why long: one pass over the steps in their fixed order, each a call into the filters.
void ImageLayer::ApplyToonEffect(QV_BaseImage& picture)
{
    // This is the picture's own memory, so whatever ends up in lines is the result.
    QV_PixelBuffer lines;
    if (picture.GetPixelBuffer(lines) != 0 || lines.depth != 32)
        return;
    // Despite its name, fToonEdges holds the smoothed colours; the edge strengths go into lines.
    if (fToonEdges.Allocate(lines.width, lines.height, 32) != 0)
        return;
    QV_PixelBuffer edges;
    fToonEdges.GetPixelBuffer(edges);

    // Maps a brightness to a line value once for all pixels. With edges 50 and 150, 40 gives 0,
    // 100 gives 128 and 160 gives 255. Both at zero gives 255 throughout, meaning no lines. The
    // tests run in this order so that the division is reached only when the maximum is above the
    // minimum.
    uint8_t ramp[256];
    for (int32_t i = 0; i < 256; i++) {
        if (fToonMinEdge == 0 && fToonMaxEdge == 0)
            ramp[i] = 255;
        else if (i < fToonMinEdge)
            ramp[i] = 0;
        else if (i > fToonMaxEdge)
            ramp[i] = 255;
        else if (fToonMaxEdge == fToonMinEdge)
            ramp[i] = 0;
        else
            ramp[i] = static_cast<uint8_t>(std::clamp(
                std::lround(static_cast<double>(i - fToonMinEdge) / (fToonMaxEdge - fToonMinEdge) * 255.0), 0L, 255L));
    }

    // If either copy is refused, lines still holds the unfiltered picture, which the median filter
    // below needs as its input.
    bool cached = fToonPreviewCache && CopyInto(fToonColorCache, edges) && CopyInto(fToonLineCache, lines);
    if (!cached) {
        // The median has to read the picture before EdgeStrength overwrites it.
        MedianFilterImage(lines, edges, kMedianRadius);
        EdgeStrength(edges, lines);
        // Stored before the palette cut, so a new quantize value can also be served from the
        // cache. If one copy fails both are dropped, since one alone is of no use.
        if (fToonPreviewCache && (!StoreCopy(edges, fToonColorCache) || !StoreCopy(lines, fToonLineCache))) {
            fToonColorCache.Free();
            fToonLineCache.Free();
        }
    }
    if (fToonQuantize > 0)
        Posterise(edges, fToonQuantize);

    // The loop reads AlphaMulTable, so the tables have to be ready first.
    BuildAlphaTables();
    for (int32_t y = 0; y < lines.height; y++) {
        uint8_t* line = lines.Row(y);
        uint8_t* colour = edges.Row(y);
        for (int32_t x = 0; x < lines.width; x++, line += 4, colour += 4) {
            // A weighted brightness turned upside down: the weights 2, 2 and 1 add up to 5 and
            // 1275 is 5 * 255, so black gives 255, white gives 0 and a gray of 100 gives 155.
            int32_t strength = (1275 - 2 * line[2] - 2 * line[1] - line[0]) * 20 / 100;
            int32_t value = ramp[std::clamp(strength, 0, 255)];
            // Both thresholds look only at the red byte, and do so before the saturation and
            // lightness change below, so those two settings do not shift where lines fall.
            if (colour[2] < fToonBlack)
                value = 0;
            if (colour[2] < fToonGray)
                value = AlphaMulTable[192][value];
            line[0] = line[1] = line[2] = static_cast<uint8_t>(value);
            uint8_t hue, saturation, lightness;
            RgbToHsl(colour[2], colour[1], colour[0], hue, saturation, lightness);
            // Clamped because a byte would wrap: 250 + 20 would become 14 instead of 255.
            saturation = static_cast<uint8_t>(std::clamp(saturation + fToonSaturation, 0, 255));
            lightness = static_cast<uint8_t>(std::clamp(lightness + fToonLightness, 0, 255));
            HslToRgb(hue, saturation, lightness, colour[2], colour[1], colour[0]);
        }
    }
    // Multiplying leaves the colour as it is where the line value is 255 and gives black where it
    // is 0.
    BlendImageMultiply(edges, lines, 0, 0, false);
}
