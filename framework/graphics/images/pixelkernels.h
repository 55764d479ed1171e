// Row kernels of the pixel loops, chosen once for the processor: AVX2 where present, SSE2
// always, and the scalar forms that the vector ones must match byte for byte.
//
// Every kernel works on one row of pixels, so the choice costs one indirect call per row and
// nothing per pixel. The scalar table is the reference: tests run each table over random rows
// and require the same bytes.
#pragma once

#include <cstdint>

enum KernelLevel { KERNEL_SCALAR = 0, KERNEL_SSE2 = 1, KERNEL_AVX2 = 2 };

// The layer modes: five per channel, then four that exchange hue, saturation or lightness.
enum KernelBlendMode {
    KBM_MULTIPLY,
    KBM_SCREEN,
    KBM_OVERLAY,
    KBM_ADD,
    KBM_DIFFERENCE,
    KBM_HUE,
    KBM_SATURATION,
    KBM_COLOR,
    KBM_LUMINOSITY,
    KBM_COUNT
};

// floor(sum / n) for box-window sums of n bytes (n 3..128) as (sum * multiplier) >> 16 >> shift,
// exact over every sum up to 255 n.
struct BoxDivider {
    uint32_t multiplier;
    uint32_t shift;
};
BoxDivider MakeBoxDivider(int32_t n);

// A steep alpha ramp that re-sharpens blurred coverage: byte i maps to table[i], which must
// equal clamp(round(float(i - low) * step), 0, 255), rounded half away from zero in single
// precision. The scalar row reads the table; the vector rows compute the same from low and step.
struct AlphaRamp {
    const uint8_t* table;
    int32_t low;
    float step;
};

struct PixelKernels {
    // 32-bit B, G, R, A pixels, straight alpha. Colour T[sA][s] + T[255 - sA][d]; alpha kept,
    // or the "over" coverage when keepCoverage is set.
    void (*compositeRow)(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage);
    // The same mix with the mode's colour (weighed by the destination's alpha) in place of s.
    void (*blendModeRow[KBM_COUNT])(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage);
    // Constant-weight and per-pixel-coverage blends of one colour toward which B, G, R move
    // (A toward 255); weight = alpha x coverage, 0..65025. See BlendCoverageSpans.
    void (*coverRun32)(uint8_t* first, int32_t count, uint32_t colorValue, int32_t weight);
    void (*coverCells32)(uint8_t* first, int32_t count, const uint8_t* covers, uint32_t colorValue,
                         int32_t alpha);
    // One narrow row of an anti-aliased sweep's sums, read and cleared: column i's value is
    // (covers[0] + .. + covers[i]) * 512 - areas[i], and out[i] = table[(value >> 9) & 511]
    // by the even-odd rule (a table of 512) or table[min(|value >> 9|, 255)] by the non-zero
    // rule (a table of 256). The vector forms work whole blocks of eight columns: covers and
    // areas hold zeros from count up to the next multiple of eight, out has room for it, and
    // the table can be read four bytes past its last entry.
    void (*sweepCoverageRow)(int32_t* covers, int32_t* areas, int32_t count, const uint8_t* table, bool nonZero,
                             uint8_t* out);
    // The other placements of one 32-bit row over another (imagecomposite.h): faded (colour
    // mixed by clamp(sA + amount, 0, 255)), inside (mixed by sA where the destination has
    // coverage), behind, the copy keeping the lower alpha, and the alpha subtraction.
    void (*fadedRow)(const uint8_t* source, uint8_t* dest, int32_t count, int32_t amount);
    void (*insideRow)(const uint8_t* source, uint8_t* dest, int32_t count);
    void (*behindRow)(const uint8_t* source, uint8_t* dest, int32_t count);
    void (*minAlphaRow)(const uint8_t* source, uint8_t* dest, int32_t count);
    void (*subtractAlphaRow)(const uint8_t* source, uint8_t* dest, int32_t count);
    // The scaled copy's interpolation. mixRows: each byte T[255 - weight][first] + T[weight][second].
    // interpolateRow: count 32-bit pixels, the i-th mixing source pixels left = min(p >> 16,
    // sourceWidth - 1) and min(left + 1, sourceWidth - 1) by weight (p >> 8) & 255 as mixRows
    // does, where p = position + i * step (never negative).
    void (*mixRows)(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t bytes, uint32_t weight);
    void (*interpolateRow)(const uint8_t* source, int32_t sourceWidth, uint8_t* out, int32_t count,
                           int64_t position, int64_t step);
    // One colour over a run of 5-6-5 (or, with fiveFive, 5-5-5) pixels: each widened channel
    // c becomes share + T[inverse][c], as BlendOver16/BlendOver15 do; shares are the colour's
    // red, green and blue shares T[a][r], T[a][g], T[a][b], and inverse is 255 - a.
    void (*overRun16)(uint16_t* pixels, int32_t count, const uint32_t shares[3], uint32_t inverse, bool fiveFive);
    // One colour over a run of 32-bit pixels as BlendOver32 does: B, G and R become share +
    // T[inverse][channel] with the same shares, alpha becomes min(255, A + alpha).
    void (*overRun32)(uint8_t* pixels, int32_t count, const uint32_t shares[3], uint32_t inverse, uint32_t alpha);
    // The same blend cell by cell: pixel i at alpha T[covers[i]][alpha] (skipped at 0), as
    // BlendPixel16/BlendPixel15 give it; colorNoAlpha is a PackedColor (red in the low byte).
    void (*overCells16)(uint16_t* pixels, int32_t count, const uint8_t* covers, uint32_t colorNoAlpha,
                        uint32_t alpha, bool fiveFive);
    // 8-bit palette indices: pixel i blended as BlendPixel8 does at alpha T[covers[i]][alpha],
    // or T[cover][alpha] for all when covers is null; palette colours 0xAARRGGBB and the
    // 32 x 32 x 32 nearest-index table.
    void (*overPixels8)(uint8_t* pixels, int32_t count, const uint8_t* covers, uint8_t cover, uint32_t colorNoAlpha,
                        uint32_t alpha, const uint32_t* paletteColors, const uint8_t* nearest);
    // Box blur steps. Sums are 16-bit and wrap: only differences of window sums are divided.
    // sums[j] += row[j] over bytes bytes.
    void (*addRow16)(uint16_t* sums, const uint8_t* row, int32_t bytes);
    // target[j] = sums[j] / n, then sums[j] += entering[j] - leaving[j]; with alphaOnly the
    // target's other bytes stay.
    void (*boxStepDown)(uint16_t* sums, uint8_t* target, const uint8_t* entering, const uint8_t* leaving,
                        int32_t bytes, BoxDivider divide, bool alphaOnly);
    // One box pass along a row, window before + 1 + after pixels: source is read as if padded
    // with before copies of its first pixel and after copies of its last, and each byte of row
    // becomes its window's sum / n. source may be row itself (it is read whole first). prefix
    // has room for width + n pixels of four 16-bit sums.
    void (*boxRowPass)(uint16_t* prefix, const uint8_t* source, uint8_t* row, int32_t width, int32_t before,
                       int32_t after, BoxDivider divide, bool alphaOnly);
    // Disc blur steps. sums[x] += weight * samples[x] (weight 0..128).
    void (*weightedAdd)(int32_t* sums, const uint8_t* samples, int32_t count, int32_t weight);
    // Each sum as a byte, truncate((sum + 0.5) * reciprocal) in single precision: into bytes in
    // a row, or into the alpha bytes of a row of 32-bit pixels.
    void (*divideToBytes)(const int32_t* sums, uint8_t* out, int32_t count, float reciprocal);
    void (*divideToAlpha)(const int32_t* sums, uint8_t* pixels, int32_t count, float reciprocal);
    // Each destination alpha becomes the ramp of the source pixel's alpha; the destination's
    // colour stays.
    void (*rampAlphaRow)(const uint8_t* source, uint8_t* dest, int32_t count, const AlphaRamp& ramp);
    // Square minimum and maximum filters: out[j] = min (max) of first[j] and second[j] over count
    // bytes. out may be first, and second may lie ahead of it in the same run: each block is
    // read before it is written, in rising order.
    void (*minBytes)(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t count);
    void (*maxBytes)(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t count);
    // Coverage turned into a coloured shade in place: B, G, R become those of colorValue
    // (0x00RRGGBB) and A becomes 255 - A.
    void (*tintInvertAlphaRow)(uint8_t* pixels, int32_t count, uint32_t colorValue);
    // Sampled texels over a row, as the textured polygons blend them: colour T[sA][s] +
    // T[255 - sA][d], alpha min(255, dA + sA). That leaves the pixel at sA 0 and makes it the
    // texel at sA 255.
    void (*overTexelsRow)(const uint8_t* texels, uint8_t* dest, int32_t count);
};

// The table in use; SetKernelLevel (tests, benchmarks) picks another, capped at what the
// processor has, and returns the previous level.
const PixelKernels& ActivePixelKernels();
KernelLevel ActiveKernelLevel();
KernelLevel BestKernelLevel();
KernelLevel SetKernelLevel(KernelLevel level);
// The table of one level, or null when the processor lacks it.
const PixelKernels* PixelKernelsAt(KernelLevel level);

// From this length on, a run of one weight over 8-bit pixels blends the 256 possible indices
// once (through blend, a vector form of overPixels8) and looks each pixel's result up: the
// result depends on nothing but the index. False, touching nothing, for cells or a short run.
constexpr int32_t kPaletteMapRun = 512;
using OverPixels8Row = void (*)(uint8_t* pixels, int32_t count, const uint8_t* covers, uint8_t cover,
                                uint32_t colorNoAlpha, uint32_t alpha, const uint32_t* paletteColors,
                                const uint8_t* nearest);
bool OverPixels8ByTable(uint8_t* pixels, int32_t count, const uint8_t* covers, uint8_t cover, uint32_t colorNoAlpha,
                        uint32_t alpha, const uint32_t* paletteColors, const uint8_t* nearest, OverPixels8Row blend);

// Filled by the vector files.
void FillSse2Kernels(PixelKernels& kernels);
void FillAvx2Kernels(PixelKernels& kernels);
