// The SSE2 finishing rows: four pixels per step, the same single-precision steps as the AVX2
// rows (finishrows_avx2.cpp) and the row kernels' composite (pixellanes_sse2.h).
#include "framework/graphics/images/finishrows.h"

#include <emmintrin.h>

#include "framework/graphics/images/pixellanes_sse2.h"

namespace {

using pixel_sse2::Lanes;
using pixel_sse2::Over2;

// The scalar rows, for the pixels past the last whole register.
FinishRows gScalar;

inline __m128i Load(const uint8_t* pixels)
{
    // The unaligned load lets a row start at any address.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
}

inline void Store(uint8_t* pixels, __m128i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), value);
}

// Whether every bit of mask is clear (None) or set (All) in value.
inline bool None(__m128i value, __m128i mask)
{
    // SSE2 has no single test instruction for this, so each byte is masked and compared with zero.
    // The 16 result bits are all set only when no masked bit was found.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(value, mask), _mm_setzero_si128())) == 0xFFFF;
}

inline bool All(__m128i value, __m128i mask)
{
    // Comparing with mask itself, not with zero, makes bytes outside the mask (0 on both sides)
    // count as matches.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(value, mask), mask)) == 0xFFFF;
}

// Four straight-alpha pixels s over d, coverage kept.
inline __m128i Over4(__m128i s, __m128i d, const Lanes& k)
{
    // Bytes are widened to 16-bit lanes, two pixels per half, since Over2 takes two pixels at a
    // time. The pack at the end restores the pixel order and saturates each channel to 0..255.
    const __m128i sLow = _mm_unpacklo_epi8(s, k.zero), sHigh = _mm_unpackhi_epi8(s, k.zero);
    const __m128i low = Over2<true>(sLow, _mm_unpacklo_epi8(d, k.zero), sLow, k);
    const __m128i high = Over2<true>(sHigh, _mm_unpackhi_epi8(d, k.zero), sHigh, k);
    return _mm_packus_epi16(low, high);
}

inline __m128i DivideChannel(__m128i pixels, int shift, __m128 inverse)
{
    const __m128i value = _mm_and_si128(_mm_srli_epi32(pixels, shift), _mm_set1_epi32(0xFF));
    // The cap keeps a colour larger than its alpha from spilling into the next channel when
    // shifted back. At alpha 128 the inverse is about 1.992, so 100 becomes 199 (truncated from
    // 199.2), while 200 would reach 398 and is held at 255.
    const __m128 scaled = _mm_min_ps(_mm_mul_ps(_mm_cvtepi32_ps(value), inverse), _mm_set1_ps(255.0f));
    return _mm_slli_epi32(_mm_cvttps_epi32(scaled), shift);
}

// AlphaDivideTable over the colour and the RemapImageAlpha ramp over the alpha of four pixels.
template <bool Divide, bool Fade>
inline __m128i Finish4(__m128i pixels, __m128 top)
{
    const __m128i alpha = _mm_srli_epi32(pixels, 24);
    const __m128 alphas = _mm_cvtepi32_ps(alpha);
    __m128i colour = _mm_and_si128(pixels, _mm_set1_epi32(0x00FFFFFF));
    if (Divide) {
        // Row 0 of the table is the identity: its inverse is 1.
        const __m128 none = _mm_castsi128_ps(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()));
        // Callers skip a group only when all four alphas are 0, so a mixed group can still bring a
        // zero here. Those lanes get 255 as divisor, which avoids dividing by zero and leaves
        // their colour unchanged.
        const __m128 divisor = _mm_or_ps(_mm_and_ps(none, _mm_set1_ps(255.0f)), _mm_andnot_ps(none, alphas));
        const __m128 inverse = _mm_div_ps(_mm_set1_ps(255.0f), divisor);
        colour = _mm_or_si128(_mm_or_si128(DivideChannel(pixels, 0, inverse), DivideChannel(pixels, 8, inverse)),
                              DivideChannel(pixels, 16, inverse));
    }
    __m128i faded = alpha;
    if (Fade) {
        // Dividing before multiplying repeats the order in BuildRemapRamp; swapping the two could
        // round differently and break the match with the scalar table.
        __m128 x = _mm_mul_ps(_mm_div_ps(alphas, _mm_set1_ps(255.0f)), top);
        x = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), top);
        const __m128i whole = _mm_cvttps_epi32(x);
        const __m128 up = _mm_cmpge_ps(_mm_sub_ps(x, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.5f));
        // A set mask lane is -1 as an integer, so subtracting it adds one. Alpha 128 at opacity 3
        // gives about 1.506: whole part 1, fraction over one half, result 2.
        faded = _mm_sub_epi32(whole, _mm_castps_si128(up));
    }
    return _mm_or_si128(colour, _mm_slli_epi32(faded, 24));
}

template <bool Empty>
int32_t CoverageOverRow(uint8_t* coverage, uint8_t* dest, int32_t count, uint32_t colorValue, uint32_t alpha)
{
    const Lanes k;
    const __m128i redBytes = _mm_set1_epi32(0x00FF0000);
    const __m128i everything = _mm_set1_epi32(-1);
    const __m128i colour = _mm_set1_epi32(static_cast<int>(colorValue & 0x00FFFFFFu));
    const __m128i weight = _mm_set1_epi32(static_cast<int>(alpha));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint8_t* in = coverage + 4 * i;
        const __m128i p = Load(in);
        // Without red in the group there is nothing to draw and dest is left alone. Other bytes
        // may still be set, so emptying has to look at the whole pixel, and it writes only if
        // something is there.
        if (None(p, redBytes)) {
            if (Empty && !None(p, everything))
                Store(in, k.zero);
            continue;
        }
        if (Empty)
            Store(in, k.zero);
        __m128i a = _mm_srli_epi32(_mm_and_si128(p, redBytes), 16);
        if (alpha < 255) {
            // (a * alpha + 127) / 255 in the low 16 bits of each lane; the high ones stay 0.
            const __m128i product = _mm_add_epi32(_mm_mullo_epi16(a, weight), _mm_set1_epi32(127));
            // Multiplying by 0x8081 and shifting right by 16 + 7 bits divides a 16-bit value by
            // 255 exactly. The largest product here, 255 * 254 + 127 = 64897, still fits. For red
            // 128 and alpha 100, 12927 gives 6488 after the high multiply and 50 after the shift.
            a = _mm_srli_epi16(_mm_mulhi_epu16(product, _mm_set1_epi32(0x8081)), 7);
        }
        const __m128i s = _mm_or_si128(colour, _mm_slli_epi32(a, 24));
        uint8_t* out = dest + 4 * i;
        // When all four pixels are opaque they replace dest without it being read.
        Store(out, All(s, k.alphaBytes) ? s : Over4(s, Load(out), k));
    }
    return i;
}

void CoverageOverSse2(uint8_t* coverage, uint8_t* dest, int32_t count, uint32_t colorValue, uint32_t alpha, bool empty)
{
    const int32_t done = empty ? CoverageOverRow<true>(coverage, dest, count, colorValue, alpha)
                               : CoverageOverRow<false>(coverage, dest, count, colorValue, alpha);
    // The zero to three pixels left over go to the scalar row, with both pointers moved on by the
    // same number of pixels.
    gScalar.coverageOver(coverage + 4 * done, dest + 4 * done, count - done, colorValue, alpha, empty);
}

// The two switches are template parameters, so the choice is made once per row and not for each
// group. Returns the number of pixels handled, a multiple of four.
template <bool Divide, bool Fade>
int32_t FinishRow(uint8_t* pixels, int32_t count, const PixelFinish& finish)
{
    const Lanes k;
    const __m128 top = _mm_set1_ps(static_cast<float>(finish.opacity));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint8_t* at = pixels + 4 * i;
        const __m128i p = Load(at);
        // Alpha 0 and, without a fade, alpha 255 leave the pixel as it is.
        if (None(p, k.alphaBytes) || (!Fade && All(p, k.alphaBytes)))
            continue;
        Store(at, Finish4<Divide, Fade>(p, top));
    }
    return i;
}

void FinishSse2(uint8_t* pixels, int32_t count, const PixelFinish& finish)
{
    // With neither step wanted the function returns before the leftover call too, as no pixel
    // would change.
    int32_t done = 0;
    if (finish.divide)
        done = finish.fade ? FinishRow<true, true>(pixels, count, finish) : FinishRow<true, false>(pixels, count, finish);
    else if (finish.fade)
        done = FinishRow<false, true>(pixels, count, finish);
    else
        return;
    gScalar.finish(pixels + 4 * done, count - done, finish);
}

template <bool Divide, bool Fade>
int32_t FinishOverRow(uint8_t* source, uint8_t* dest, int32_t count, const PixelFinish& finish)
{
    const Lanes k;
    const __m128i everything = _mm_set1_epi32(-1);
    const __m128 top = _mm_set1_ps(static_cast<float>(finish.opacity));
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
    // Alpha 255 fades to exactly the opacity, 255 / 255 * opacity, so solid groups can use this
    // constant and skip Finish4.
    const __m128i faded = _mm_set1_epi32(static_cast<int>(finish.opacity << 24));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint8_t* in = source + 4 * i;
        const __m128i p = Load(in);
        // Zero alpha adds nothing to dest, but colour bytes may remain under it, and the source
        // must end up fully zero.
        if (None(p, k.alphaBytes)) {
            if (!None(p, everything))
                Store(in, k.zero);
            continue;
        }
        // The pixels are already held in p, so the source can be cleared before they are used.
        Store(in, k.zero);
        uint8_t* out = dest + 4 * i;
        // Solid pixels: dividing by 255 leaves the colour, and the fade takes their alpha to the
        // opacity; without a fade they are the finished pixels and cover the frame.
        if (All(p, k.alphaBytes)) {
            Store(out, Fade ? Over4(_mm_or_si128(_mm_and_si128(p, colourBytes), faded), Load(out), k) : p);
            continue;
        }
        // Groups of mixed or partial alpha take the full path: finish first, then composite, as
        // the scalar row does.
        Store(out, Over4(Finish4<Divide, Fade>(p, top), Load(out), k));
    }
    return i;
}

void FinishOverSse2(uint8_t* source, uint8_t* dest, int32_t count, const PixelFinish& finish)
{
    int32_t done;
    // Unlike FinishSse2, this has no early return: with both steps off the pixels must still be
    // composited and the source emptied.
    if (finish.divide)
        done = finish.fade ? FinishOverRow<true, true>(source, dest, count, finish)
                           : FinishOverRow<true, false>(source, dest, count, finish);
    else
        done = finish.fade ? FinishOverRow<false, true>(source, dest, count, finish)
                           : FinishOverRow<false, false>(source, dest, count, finish);
    gScalar.finishOver(source + 4 * done, dest + 4 * done, count - done, finish);
}

} // namespace

void FillSse2FinishRows(FinishRows& rows)
{
    // The incoming rows must be saved before they are replaced; otherwise the leftover calls would
    // come back to these same functions. They must already be complete when passed in.
    gScalar = rows;
    rows.coverageOver = CoverageOverSse2;
    rows.finish = FinishSse2;
    rows.finishOver = FinishOverSse2;
}
