// The scalar row kernels (the reference every vector form must match) and the choice of table.
#include "framework/graphics/images/pixelkernels.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "framework/core/values/hsl_conversion.h"
#include "framework/graphics/images/pixelblend.h"

namespace {

// The first argument selects the weight row, so it must be the alpha and the second the value it
// scales. Results truncate: Mul(128, 200) is 200 * 128 / 255 = 100.39, stored as 100. Weight 255
// returns the value unchanged and weight 0 returns 0, which the callers' shortcuts rely on.
inline uint8_t Mul(uint32_t a, uint32_t b)
{
    return AlphaMulTable[a][b];
}

// The source covers its share of what the destination leaves open. With source 128 over
// destination 100, Mul(128, 155) is 77 and the result 177. An opaque source gives 255 by the
// formula too, so the early return only saves the lookup.
inline uint8_t CoverageOver(uint8_t sourceAlpha, uint8_t destAlpha)
{
    if (sourceAlpha == 255)
        return 255;
    const unsigned alpha = destAlpha + Mul(sourceAlpha, 255 - destAlpha);
    return static_cast<uint8_t>(alpha > 255 ? 255 : alpha);
}

// The source colour m mixed over d by the source alpha, and the alpha rule.
inline void MixOver(const uint8_t* m, uint8_t sourceAlpha, uint8_t* d, bool keepCoverage)
{
    // A transparent source must leave all four bytes as they were, the destination's alpha
    // included.
    if (sourceAlpha == 0)
        return;
    // The two weights add up to 255 and both products truncate, so the sum fits a byte but can
    // fall one short: 200 mixed over 200 at alpha 128 gives 100 + 99 = 199. At alpha 255 the
    // source colour arrives exactly, because row 0 contributes nothing.
    for (int channel = 0; channel < 3; ++channel)
        d[channel] = static_cast<uint8_t>(Mul(sourceAlpha, m[channel]) + Mul(255 - sourceAlpha, d[channel]));
    // Without keepCoverage the destination's alpha byte is left untouched while its colour still
    // changes.
    if (keepCoverage)
        d[3] = CoverageOver(sourceAlpha, d[3]);
}

void CompositeRowScalar(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage)
{
    for (int32_t i = 0; i < count; ++i, source += 4, dest += 4)
        MixOver(source, source[3], dest, keepCoverage);
}

struct MultiplyChannel {
    static uint8_t Apply(uint8_t s, uint8_t d) { return Mul(s, d); }
};

// Multiplies the inverted channels and inverts the product, so the result is never darker than
// either input: 200 over 100 gives 255 - Mul(55, 155) = 255 - 33 = 222.
struct ScreenChannel {
    static uint8_t Apply(uint8_t s, uint8_t d) { return static_cast<uint8_t>(255 - Mul(255 - s, 255 - d)); }
};

struct OverlayChannel {
    static uint8_t Apply(uint8_t s, uint8_t d)
    {
        // The destination picks the branch, and the shift by 7 stands for doubling and dividing by
        // 256. Dark: s = 200, d = 100 gives 20000 >> 7 = 156. Light: s = 200, d = 200 gives 255 -
        // (3025 >> 7) = 232. The split at 128 keeps both products below 256 after the shift, so
        // neither cast wraps.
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
    // The bytes are promoted to int before the subtraction, so a negative difference reaches abs
    // intact.
    static uint8_t Apply(uint8_t s, uint8_t d) { return static_cast<uint8_t>(std::abs(s - d)); }
};

// The mode's colour weighed by the destination's coverage: a transparent destination has no
// colour of its own to combine with, so the source colour stands in for the mode's.
template <typename Channel>
void BlendModeRowScalar(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage)
{
    for (int32_t i = 0; i < count; ++i, source += 4, dest += 4) {
        // The mix must be finished in a separate array before MixOver runs, since MixOver
        // overwrites the destination channels that Apply reads.
        const uint8_t destAlpha = dest[3];
        uint8_t mixed[3];
        for (int channel = 0; channel < 3; ++channel) {
            const uint8_t mode = Channel::Apply(source[channel], dest[channel]);
            // At destination alpha 255 this is the mode's colour alone; at 0 it is the source
            // colour, and the pixel composites as in CompositeRowScalar.
            mixed[channel] = static_cast<uint8_t>(Mul(destAlpha, mode) + Mul(255 - destAlpha, source[channel]));
        }
        MixOver(mixed, source[3], dest, keepCoverage);
    }
}

// Hue, saturation and lightness from the source where the flags say, the rest from the
// destination, converted in single precision (hsl_conversion.h).
template <bool SourceHue, bool SourceSaturation, bool SourceLightness>
struct HslPixel {
    // Pixels are stored blue, green, red, so index 2 is passed as red and index 0 as blue, for the
    // inputs as well as for m.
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

// As BlendModeRowScalar with a mode that needs the whole pixel. Over a transparent
// destination the mode's colour has no weight, so it is not worked out.
template <typename Mode>
void PixelModeRowScalar(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage)
{
    for (int32_t i = 0; i < count; ++i, source += 4, dest += 4) {
        const uint8_t destAlpha = dest[3];
        // MixOver would leave such a pixel unchanged anyway; leaving early saves two conversions
        // to HSL and one back.
        if (source[3] == 0)
            continue;
        // Starting from the source colour keeps the array defined when Mix is skipped. With
        // destAlpha 0 the mix below then yields exactly the source colour.
        uint8_t mode[3] = { source[0], source[1], source[2] };
        if (destAlpha != 0)
            Mode::Mix(source, dest, mode);
        uint8_t mixed[3];
        for (int channel = 0; channel < 3; ++channel)
            mixed[channel] = static_cast<uint8_t>(Mul(destAlpha, mode[channel]) + Mul(255 - destAlpha, source[channel]));
        MixOver(mixed, source[3], dest, keepCoverage);
    }
}

// The weight of a fully covered, fully opaque pixel. Weights in the 32-bit cover kernels are alpha
// times cover, so they run from 0 to 65025, not to 65536.
constexpr int32_t kFullWeight = 255 * 255;

// One word in and one out, so a vector load of the same bytes right after does not stall.
inline void BlendWeight32(uint8_t* pixel, uint32_t colorValue, int32_t weight)
{
    // Full weight needs its own path because the formula below divides by 65536: moving from 0 to
    // 255 at weight 65025 would stop at 253. The colour is stored as given, top byte included.
    if (weight == kFullWeight) {
        std::memcpy(pixel, &colorValue, 4);
        return;
    }
    uint32_t value;
    std::memcpy(&value, pixel, 4);
    // Partial weights move the destination's alpha toward 255 whatever the top byte of colorValue
    // holds; the colour's own alpha counts only through the weight.
    const uint32_t target = colorValue | 0xFF000000u;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t old = static_cast<int32_t>((value >> shift) & 0xFF);
        const int32_t toward = static_cast<int32_t>((target >> shift) & 0xFF);
        // Equals old * (65536 - weight) + toward * weight, so it is never negative and fits 32
        // bits. From 100 toward 200 at weight 128 * 255 = 32640: 3264000 + 6553600 = 9817600, and
        // >> 16 gives 149.
        result |= static_cast<uint32_t>(((toward - old) * weight + old * 65536) >> 16) << shift;
    }
    std::memcpy(pixel, &result, 4);
}

void CoverRun32Scalar(uint8_t* first, int32_t count, uint32_t colorValue, int32_t weight)
{
    for (int32_t i = 0; i < count; ++i, first += 4)
        BlendWeight32(first, colorValue, weight);
}

void CoverCells32Scalar(uint8_t* first, int32_t count, const uint8_t* covers, uint32_t colorValue, int32_t alpha)
{
    for (int32_t i = 0; i < count; ++i, first += 4) {
        // A weight of 0 would reproduce the old pixel, so the test only saves work on uncovered
        // cells.
        if (covers[i] != 0)
            BlendWeight32(first, colorValue, alpha * covers[i]);
    }
}

// Turns one row of cell accumulators into coverage bytes. covers holds changes that carry on to
// the right, areas a correction for the one cell. The running cover starts at 0 on each call, so a
// row has to be swept whole, from its first cell.
void SweepCoverageRowScalar(int32_t* covers, int32_t* areas, int32_t count, const uint8_t* table, bool nonZero,
                            uint8_t* out)
{
    int32_t cover = 0;
    for (int32_t i = 0; i < count; ++i) {
        cover += covers[i];
        // With a running cover of 256 and an area of 65536, (131072 - 65536) >> 9 gives index 128,
        // half coverage; with area 0 it gives 256.
        int32_t index = (cover * 512 - areas[i]) >> 9;
        // The non-zero rule ignores the winding's sign and saturates, so it reads table entries 0
        // to 255. The other rule wraps modulo 512, negative values included (-1 becomes 511), so
        // its table needs 512 entries.
        if (nonZero) {
            index = index < 0 ? -index : index;
            index = index > 255 ? 255 : index;
        } else {
            index &= 511;
        }
        out[i] = table[index];
        // The accumulators are cleared as they are read, so the next row can be gathered in the
        // same arrays without a separate pass.
        covers[i] = 0;
        areas[i] = 0;
    }
}

// shares holds red, green and blue already multiplied by the colour's alpha, and inverse has to be
// 255 minus that same alpha; otherwise a sum can pass 255 and lose its top bit when packed.
void OverRun16Scalar(uint16_t* pixels, int32_t count, const uint32_t shares[3], uint32_t inverse, bool fiveFive)
{
    const uint8_t* weights = AlphaMulTable[inverse];
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t word = pixels[i];
        if (fiveFive) {
            const uint32_t red = shares[0] + weights[((word >> 10) & 0x1F) << 3];
            const uint32_t green = shares[1] + weights[((word >> 5) & 0x1F) << 3];
            const uint32_t blue = shares[2] + weights[(word & 0x1F) << 3];
            pixels[i] = static_cast<uint16_t>(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3));
        } else {
            // A stored red of 31 widens to 248. With inverse 127 its share is 123; adding a source
            // share of 100 gives 223, which is cut back to 27.
            const uint32_t red = shares[0] + weights[(word >> 11) << 3];
            const uint32_t green = shares[1] + weights[((word >> 5) & 0x3F) << 2];
            const uint32_t blue = shares[2] + weights[(word & 0x1F) << 3];
            pixels[i] = static_cast<uint16_t>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
        }
    }
}

// Blue, green and red become T[weight][s] + T[255 - weight][d].
inline void MixColor(const uint8_t* s, uint8_t* d, uint32_t weight)
{
    // Alpha is not touched here; callers that change it do so themselves.
    for (int channel = 0; channel < 3; ++channel)
        d[channel] = static_cast<uint8_t>(Mul(weight, s[channel]) + Mul(255 - weight, d[channel]));
}

inline void CopyColor(const uint8_t* s, uint8_t* d)
{
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

void FadedRowScalar(const uint8_t* source, uint8_t* dest, int32_t count, int32_t amount)
{
    for (int32_t i = 0; i < count; ++i, source += 4, dest += 4) {
        // The sum is taken in 64 bits so that an extreme amount cannot overflow. Alpha 200 with
        // amount -50 mixes at 150, with -200 the pixel is skipped, and a positive amount makes
        // even transparent source pixels show. The destination's alpha stays as it was.
        const int64_t weight = int64_t{ source[3] } + amount;
        if (weight <= 0)
            continue;
        if (weight >= 255)
            CopyColor(source, dest);
        else
            MixColor(source, dest, static_cast<uint32_t>(weight));
    }
}

void InsideRowScalar(const uint8_t* source, uint8_t* dest, int32_t count)
{
    for (int32_t i = 0; i < count; ++i, source += 4, dest += 4) {
        const uint8_t sourceAlpha = source[3];
        // The destination's alpha is only a gate: at alpha 1 a pixel takes as much source colour
        // as at 255, and it keeps its alpha.
        if (dest[3] == 0 || sourceAlpha == 0)
            continue;
        if (sourceAlpha == 255)
            CopyColor(source, dest);
        else
            MixColor(source, dest, sourceAlpha);
    }
}

void BehindRowScalar(const uint8_t* source, uint8_t* dest, int32_t count)
{
    for (int32_t i = 0; i < count; ++i, source += 4, dest += 4) {
        const uint8_t sourceAlpha = source[3];
        const uint8_t destAlpha = dest[3];
        // Nothing can show from behind an opaque destination, and a transparent source adds
        // nothing.
        if (sourceAlpha == 0 || destAlpha == 255)
            continue;
        if (destAlpha == 0) {
            CopyColor(source, dest);
            dest[3] = sourceAlpha;
            continue;
        }
        // The destination's own colour weighs by its coverage, the source fills what is left.
        for (int channel = 0; channel < 3; ++channel) {
            const unsigned mixed = Mul(destAlpha, dest[channel]) + Mul(255 - destAlpha, source[channel]);
            dest[channel] = static_cast<uint8_t>(mixed > 255 ? 255 : mixed);
        }
        // The source's alpha fills only the uncovered part: destination 100 and source 128 give
        // 100 + Mul(155, 128) = 177.
        const unsigned alpha = destAlpha + Mul(255 - destAlpha, sourceAlpha);
        dest[3] = static_cast<uint8_t>(alpha > 255 ? 255 : alpha);
    }
}

// The colour is replaced on every pixel, even where the alpha stays; the alpha can only go down.
void MinAlphaRowScalar(const uint8_t* source, uint8_t* dest, int32_t count)
{
    for (int32_t i = 0; i < count; ++i, source += 4, dest += 4) {
        CopyColor(source, dest);
        if (source[3] < dest[3])
            dest[3] = source[3];
    }
}

void SubtractAlphaRowScalar(const uint8_t* source, uint8_t* dest, int32_t count)
{
    for (int32_t i = 0; i < count; ++i, source += 4, dest += 4) {
        // The difference stops at 0 instead of wrapping, and the colour bytes stay even when the
        // pixel becomes transparent.
        if (dest[3] > 0)
            dest[3] = static_cast<uint8_t>(dest[3] > source[3] ? dest[3] - source[3] : 0);
    }
}

// Weight 0 returns first exactly and weight 255 returns second exactly. The length is in bytes, so
// four per pixel.
void MixRowsScalar(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t bytes, uint32_t weight)
{
    const uint8_t* firstRow = AlphaMulTable[255 - weight];
    const uint8_t* secondRow = AlphaMulTable[weight];
    for (int32_t j = 0; j < bytes; ++j)
        out[j] = static_cast<uint8_t>(firstRow[first[j]] + secondRow[second[j]]);
}

// position and step are 16.16 fixed point in source pixels. Position 0x28000 is 2.5: pixels 2 and
// 3 mix at weight 128, the top eight bits of the fraction. Positions must not be negative, as only
// the right end is clamped.
void InterpolateRowScalar(const uint8_t* source, int32_t sourceWidth, uint8_t* out, int32_t count, int64_t position,
                          int64_t step)
{
    for (int32_t i = 0; i < count; ++i, position += step, out += 4) {
        // The comparison is made in 64 bits before narrowing, so a position far past the end still
        // lands on the last pixel. There left and right are the same pixel.
        const int32_t left = static_cast<int32_t>(position >> 16 < sourceWidth - 1 ? position >> 16 : sourceWidth - 1);
        const int32_t right = left + 1 < sourceWidth - 1 ? left + 1 : sourceWidth - 1;
        MixRowsScalar(source + left * 4, source + right * 4, out, 4, static_cast<uint32_t>((position >> 8) & 255));
    }
}

void OverRun32Scalar(uint8_t* pixels, int32_t count, const uint32_t shares[3], uint32_t inverse, uint32_t alpha)
{
    // The constructor needs some colour; every field it derives is replaced below, so the 0 has no
    // influence.
    BlendSource source(0);
    source.alpha = alpha;
    source.red = shares[0];
    source.green = shares[1];
    source.blue = shares[2];
    source.destWeights = AlphaMulTable[inverse];
    for (int32_t i = 0; i < count; ++i, pixels += 4)
        BlendOver32(pixels, source);
}

void OverCells16Scalar(uint16_t* pixels, int32_t count, const uint8_t* covers, uint32_t colorNoAlpha, uint32_t alpha,
                       bool fiveFive)
{
    for (int32_t i = 0; i < count; ++i) {
        // Cover and alpha combine into one weight: cover 128 with alpha 200 gives 100. A small
        // pair can truncate to 0 and is then skipped.
        const uint32_t weight = Mul(covers[i], alpha);
        if (weight == 0)
            continue;
        // The weight is ORed into the top byte, so colorNoAlpha must arrive with that byte clear.
        const BlendSource source(colorNoAlpha | (weight << 24));
        if (fiveFive)
            BlendOver15(pixels + i, source);
        else
            BlendOver16(pixels + i, source);
    }
}

void OverPixels8Scalar(uint8_t* pixels, int32_t count, const uint8_t* covers, uint8_t cover, uint32_t colorNoAlpha,
                       uint32_t alpha, const uint32_t* paletteColors, const uint8_t* nearest)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t weight = Mul(covers != nullptr ? covers[i] : cover, alpha);
        // Weight 0 must skip the pixel rather than blend it: the trip through the nearest-index
        // table could swap an index for another whose colour falls in the same 32-step cell.
        if (weight != 0)
            BlendOver8(pixels + i, BlendSource(colorNoAlpha | (weight << 24)), paletteColors, nearest);
    }
}

// Division by multiplication: for a window of 3 the divider is multiplier 21846 with shift 0, and
// 764 * 21846 >> 16 gives 254, the same as 764 / 3. Both factors stay within 16 bits, so the
// product fits 32.
inline uint8_t Divide(uint32_t sum, BoxDivider divide)
{
    return static_cast<uint8_t>(((sum & 0xFFFF) * divide.multiplier) >> 16 >> divide.shift);
}

void AddRow16Scalar(uint16_t* sums, const uint8_t* row, int32_t bytes)
{
    // A 16-bit sum has room for 257 rows of 255 before it wraps.
    for (int32_t j = 0; j < bytes; ++j)
        sums[j] = static_cast<uint16_t>(sums[j] + row[j]);
}

void BoxStepDownScalar(uint16_t* sums, uint8_t* target, const uint8_t* entering, const uint8_t* leaving,
                       int32_t bytes, BoxDivider divide, bool alphaOnly)
{
    // The current window is written first and only then moved down a row. A target sharing memory
    // with entering or leaving would therefore feed blurred bytes into the sums. The sums advance
    // for all channels even when only alpha is written.
    for (int32_t j = 0; j < bytes; ++j) {
        if (!alphaOnly || j % 4 == 3)
            target[j] = Divide(sums[j], divide);
        sums[j] = static_cast<uint16_t>(sums[j] + entering[j] - leaving[j]);
    }
}

void BoxRowPassScalar(uint16_t* prefix, const uint8_t* source, uint8_t* row, int32_t width, int32_t before,
                      int32_t after, BoxDivider divide, bool alphaOnly)
{
    // Sums of four bytes at a time from the padded row's start; a window is the difference of
    // two. They are all taken before the row is written.
    const int32_t n = before + 1 + after;
    for (int c = 0; c < 4; ++c)
        prefix[c] = 0;
    // The row is padded by repeating its edge pixels. With width 4 and one pixel before and after,
    // the padded order is 0, 0, 1, 2, 3, 3. prefix needs room for (width + n) * 4 values.
    for (int32_t i = 0; i < width + n - 1; ++i) {
        const int32_t x = i < before ? 0 : i - before < width ? i - before : width - 1;
        for (int c = 0; c < 4; ++c)
            prefix[(i + 1) * 4 + c] = static_cast<uint16_t>(prefix[i * 4 + c] + source[x * 4 + c]);
    }
    for (int32_t x = 0; x < width; ++x) {
        // The running sums may wrap past 65535, but the difference cast back to 16 bits is still
        // right as long as one window's sum fits, that is for n up to 257.
        for (int c = alphaOnly ? 3 : 0; c < 4; ++c)
            row[x * 4 + c] = Divide(static_cast<uint16_t>(prefix[(x + n) * 4 + c] - prefix[x * 4 + c]), divide);
    }
}

void WeightedAddScalar(int32_t* sums, const uint8_t* samples, int32_t count, int32_t weight)
{
    for (int32_t x = 0; x < count; ++x)
        sums[x] += weight * samples[x];
}

inline uint8_t DivideSum(int32_t sum, float reciprocal)
{
    // The 0.5 is half a unit of the sum, not of the quotient: it keeps exact multiples from
    // truncating one too low when the reciprocal rounds down, and the result still truncates. With
    // a divisor of 16, sum 47 gives 47.5 / 16 = 2.97, stored as 2. The quotient has to lie within
    // 0 to 255 for the cast to be defined.
    return static_cast<uint8_t>((static_cast<float>(sum) + 0.5f) * reciprocal);
}

void DivideToBytesScalar(const int32_t* sums, uint8_t* out, int32_t count, float reciprocal)
{
    for (int32_t x = 0; x < count; ++x)
        out[x] = DivideSum(sums[x], reciprocal);
}

void DivideToAlphaScalar(const int32_t* sums, uint8_t* pixels, int32_t count, float reciprocal)
{
    // There is one sum per pixel, not per byte; only every fourth byte of pixels is written.
    for (int32_t x = 0; x < count; ++x)
        pixels[x * 4 + 3] = DivideSum(sums[x], reciprocal);
}

void RampAlphaRowScalar(const uint8_t* source, uint8_t* dest, int32_t count, const AlphaRamp& ramp)
{
    for (int32_t x = 0; x < count; ++x)
        dest[x * 4 + 3] = ramp.table[source[x * 4 + 3]];
}

void MinBytesScalar(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = first[i] < second[i] ? first[i] : second[i];
}

void MaxBytesScalar(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = first[i] > second[i] ? first[i] : second[i];
}

void TintInvertAlphaRowScalar(uint8_t* pixels, int32_t count, uint32_t colorValue)
{
    for (int32_t i = 0; i < count; ++i, pixels += 4) {
        // The top byte of colorValue is ignored: the pixel's new alpha comes from its own old one,
        // 0 becoming 255 and the reverse.
        pixels[0] = static_cast<uint8_t>(colorValue);
        pixels[1] = static_cast<uint8_t>(colorValue >> 8);
        pixels[2] = static_cast<uint8_t>(colorValue >> 16);
        pixels[3] = static_cast<uint8_t>(255 - pixels[3]);
    }
}

// The blend of BlendPixel32 with the alphas added; transparent texels are skipped outright.
void OverTexelsRowScalar(const uint8_t* texels, uint8_t* dest, int32_t count)
{
    for (int32_t i = 0; i < count; ++i, texels += 4, dest += 4) {
        const uint32_t alpha = texels[3];
        if (alpha == 0)
            continue;
        for (int channel = 0; channel < 3; ++channel)
            dest[channel] = static_cast<uint8_t>(Mul(alpha, texels[channel]) + Mul(255 - alpha, dest[channel]));
        // Alphas are added and capped here, unlike in CoverageOver: 128 over 100 gives 228, not
        // 177.
        const uint32_t coverage = dest[3] + alpha;
        dest[3] = static_cast<uint8_t>(coverage > 255 ? 255 : coverage);
    }
}

PixelKernels MakeScalarKernels()
{
    // Value-initialised, so a blend mode without a row assigned below holds a null pointer.
    PixelKernels kernels{};
    kernels.compositeRow = CompositeRowScalar;
    kernels.overTexelsRow = OverTexelsRowScalar;
    kernels.blendModeRow[KBM_MULTIPLY] = BlendModeRowScalar<MultiplyChannel>;
    kernels.blendModeRow[KBM_SCREEN] = BlendModeRowScalar<ScreenChannel>;
    kernels.blendModeRow[KBM_OVERLAY] = BlendModeRowScalar<OverlayChannel>;
    kernels.blendModeRow[KBM_ADD] = BlendModeRowScalar<AddChannel>;
    kernels.blendModeRow[KBM_DIFFERENCE] = BlendModeRowScalar<DifferenceChannel>;
    kernels.blendModeRow[KBM_HUE] = PixelModeRowScalar<HslPixel<true, false, false>>;
    kernels.blendModeRow[KBM_SATURATION] = PixelModeRowScalar<HslPixel<false, true, false>>;
    kernels.blendModeRow[KBM_COLOR] = PixelModeRowScalar<HslPixel<true, true, false>>;
    kernels.blendModeRow[KBM_LUMINOSITY] = PixelModeRowScalar<HslPixel<false, false, true>>;
    kernels.coverRun32 = CoverRun32Scalar;
    kernels.coverCells32 = CoverCells32Scalar;
    kernels.sweepCoverageRow = SweepCoverageRowScalar;
    kernels.overRun16 = OverRun16Scalar;
    kernels.overCells16 = OverCells16Scalar;
    kernels.overRun32 = OverRun32Scalar;
    kernels.overPixels8 = OverPixels8Scalar;
    kernels.fadedRow = FadedRowScalar;
    kernels.insideRow = InsideRowScalar;
    kernels.behindRow = BehindRowScalar;
    kernels.minAlphaRow = MinAlphaRowScalar;
    kernels.subtractAlphaRow = SubtractAlphaRowScalar;
    kernels.mixRows = MixRowsScalar;
    kernels.interpolateRow = InterpolateRowScalar;
    kernels.addRow16 = AddRow16Scalar;
    kernels.boxStepDown = BoxStepDownScalar;
    kernels.boxRowPass = BoxRowPassScalar;
    kernels.weightedAdd = WeightedAddScalar;
    kernels.divideToBytes = DivideToBytesScalar;
    kernels.divideToAlpha = DivideToAlphaScalar;
    kernels.rampAlphaRow = RampAlphaRowScalar;
    kernels.minBytes = MinBytesScalar;
    kernels.maxBytes = MaxBytesScalar;
    kernels.tintInvertAlphaRow = TintInvertAlphaRowScalar;
    return kernels;
}

// One complete table per level, each started as a copy of the level below and then overlaid with
// its own vector forms. A kernel without a vector form thus falls back to the next lower one, and
// no table has gaps that the scalar one does not have.
struct KernelTables {
    PixelKernels levels[3];
    KernelLevel best = KERNEL_SSE2;

    KernelTables()
    {
        levels[KERNEL_SCALAR] = MakeScalarKernels();
        levels[KERNEL_SSE2] = levels[KERNEL_SCALAR];
        FillSse2Kernels(levels[KERNEL_SSE2]);
        levels[KERNEL_AVX2] = levels[KERNEL_SSE2];
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) {
            // The AVX2 forms are installed only on a processor that runs them; elsewhere that
            // table stays a copy of the SSE2 one and best stays KERNEL_SSE2.
            FillAvx2Kernels(levels[KERNEL_AVX2]);
            best = KERNEL_AVX2;
        }
    }
};

const KernelTables& Tables()
{
    // Built on first use, with the language guarding against concurrent first calls, so it also
    // works during static initialisation. The tables never change afterwards and can be read
    // without locks.
    static const KernelTables tables;
    return tables;
}

// -1 means no level was chosen and the best one applies. Relaxed access is enough, since the
// number publishes no other data.
std::atomic<int> gLevel{ -1 };

} // namespace

namespace {

// The smallest shift whose rounded-up multiplier fits 16 bits and divides every sum exactly.
BoxDivider FindBoxDivider(int32_t n)
{
    for (uint32_t shift = 0; shift < 16; ++shift) {
        // This is 2^(16 + shift) / n rounded up; for n = 3 and shift 0 it is 65538 / 3 = 21846.
        // Each further shift doubles precision and size, so the search ends once 16 bits no longer
        // hold it.
        const uint64_t multiplier = ((uint64_t{ 1 } << (16 + shift)) + n - 1) / static_cast<uint64_t>(n);
        if (multiplier > 0xFFFF)
            break;
        const BoxDivider divide = { static_cast<uint32_t>(multiplier), shift };
        bool exact = true;
        // Tries every sum that n bytes can reach, through the same Divide the scalar kernels use.
        for (uint32_t sum = 0; sum <= 255u * static_cast<uint32_t>(n) && exact; ++sum)
            exact = Divide(sum, divide) == sum / static_cast<uint32_t>(n);
        if (exact)
            return divide;
    }
    // Not reached for n from 3 to 128 (the box blur's windows; checked by the tests).
    return { 0, 0 };
}

struct BoxDividers {
    // Indexed by the window size itself. Entries 0 to 2 are not filled, so MakeBoxDivider must
    // keep its lower bound of 3.
    BoxDivider forWindow[129];
    BoxDividers()
    {
        for (int32_t n = 3; n <= 128; ++n)
            forWindow[n] = FindBoxDivider(n);
    }
};

} // namespace

// With one cover for the whole run, a pixel's result depends only on its index, so all 256 results
// are blended once and the run becomes plain lookups. When it returns false no pixel was touched
// and the caller still has to blend them.
bool OverPixels8ByTable(uint8_t* pixels, int32_t count, const uint8_t* covers, uint8_t cover, uint32_t colorNoAlpha,
                        uint32_t alpha, const uint32_t* paletteColors, const uint8_t* nearest, OverPixels8Row blend)
{
    if (covers != nullptr || count < kPaletteMapRun)
        return false;
    uint8_t results[256];
    for (int index = 0; index < 256; ++index)
        results[index] = static_cast<uint8_t>(index);
    // Blends the identity list in place, leaving at each index its result. If blend itself tries
    // this function first, kPaletteMapRun has to exceed 256 or the two would call each other
    // endlessly.
    blend(results, 256, nullptr, cover, colorNoAlpha, alpha, paletteColors, nearest);
    // Eight pixels per load and store, so no store waits on the next lookups.
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, pixels + i, 8);
        uint64_t mapped = 0;
        // Each byte goes back to the position it came from, so the order of the pixels is kept.
        for (int p = 0; p < 8; ++p)
            mapped |= static_cast<uint64_t>(results[(word >> (8 * p)) & 0xFF]) << (8 * p);
        std::memcpy(pixels + i, &mapped, 8);
    }
    // The last pixels, at most seven, are mapped one at a time.
    for (; i < count; ++i)
        pixels[i] = results[pixels[i]];
    return true;
}

BoxDivider MakeBoxDivider(int32_t n)
{
    // Found once: checking every sum costs more than a small blur.
    static const BoxDividers dividers;
    // Other window sizes are searched again on each call, and a { 0, 0 } result makes Divide
    // return 0 for every sum.
    return n >= 3 && n <= 128 ? dividers.forWindow[n] : FindBoxDivider(n);
}

KernelLevel BestKernelLevel()
{
    return Tables().best;
}

KernelLevel ActiveKernelLevel()
{
    const int level = gLevel.load(std::memory_order_relaxed);
    return level < 0 ? BestKernelLevel() : static_cast<KernelLevel>(level);
}

KernelLevel SetKernelLevel(KernelLevel level)
{
    const KernelLevel previous = ActiveKernelLevel();
    // A level above the machine's best is lowered to it, so the active table never holds kernels
    // the processor cannot run. The returned level lets a caller restore the former choice; if
    // none had been made, restoring pins the best level instead of going back to -1.
    gLevel.store(level > BestKernelLevel() ? BestKernelLevel() : level, std::memory_order_relaxed);
    return previous;
}

const PixelKernels& ActivePixelKernels()
{
    // The reference stays valid for the rest of the program, but it does not follow a later
    // SetKernelLevel; code holding it keeps the old level.
    return Tables().levels[ActiveKernelLevel()];
}

const PixelKernels* PixelKernelsAt(KernelLevel level)
{
    // Unlike SetKernelLevel, an unsupported level is reported as null rather than replaced by the
    // best one, so callers must check before use.
    return level > BestKernelLevel() ? nullptr : &Tables().levels[level];
}
