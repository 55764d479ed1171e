// The AVX2 finishing rows: eight pixels per step, compiled for AVX2 function by function.
//
// Dividing by alpha and the opacity ramp are worked out in single precision with the same
// operations, in the same order, as the tables are built, so each lane rounds as they do; the
// composite is the row kernels' own (pixellanes_avx2.h).
#include "framework/graphics/images/finishrows.h"

#include <immintrin.h>

#include "framework/graphics/images/pixellanes_avx2.h"

namespace {

using pixel_avx2::Over4;

// The SSE2 rows, for the pixels past the last whole register.
FinishRows gNarrow;

VELMO_AVX2 __m256i Load(const uint8_t* pixels)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

VELMO_AVX2 void Store(uint8_t* pixels, __m256i value)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), value);
}

// Eight straight-alpha pixels s over d, coverage kept.
VELMO_AVX2 __m256i Over8(__m256i s, __m256i d)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
    const __m256i low = Over4<true>(sLow, _mm256_unpacklo_epi8(d, zero), sLow);
    const __m256i high = Over4<true>(sHigh, _mm256_unpackhi_epi8(d, zero), sHigh);
    return _mm256_packus_epi16(low, high);
}

// One colour channel (at shift) times inverse, truncated, at most 255.
VELMO_AVX2 __m256i DivideChannel(__m256i pixels, int shift, __m256 inverse)
{
    const __m256i value = _mm256_and_si256(_mm256_srli_epi32(pixels, shift), _mm256_set1_epi32(0xFF));
    const __m256 scaled = _mm256_min_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(value), inverse), _mm256_set1_ps(255.0f));
    return _mm256_slli_epi32(_mm256_cvttps_epi32(scaled), shift);
}

// AlphaDivideTable over the colour and the RemapImageAlpha ramp over the alpha of eight pixels.
template <bool Divide, bool Fade>
VELMO_AVX2 __m256i Finish8(__m256i pixels, __m256 top)
{
    const __m256i alpha = _mm256_srli_epi32(pixels, 24);
    const __m256 alphas = _mm256_cvtepi32_ps(alpha);
    __m256i colour = _mm256_and_si256(pixels, _mm256_set1_epi32(0x00FFFFFF));
    if (Divide) {
        // Row 0 of the table is the identity: its inverse is 1.
        const __m256 none = _mm256_castsi256_ps(_mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()));
        const __m256 inverse =
            _mm256_div_ps(_mm256_set1_ps(255.0f), _mm256_blendv_ps(alphas, _mm256_set1_ps(255.0f), none));
        colour = _mm256_or_si256(_mm256_or_si256(DivideChannel(pixels, 0, inverse), DivideChannel(pixels, 8, inverse)),
                                 DivideChannel(pixels, 16, inverse));
    }
    __m256i faded = alpha;
    if (Fade) {
        __m256 x = _mm256_mul_ps(_mm256_div_ps(alphas, _mm256_set1_ps(255.0f)), top);
        x = _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), top);
        const __m256i whole = _mm256_cvttps_epi32(x);
        const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(x, _mm256_cvtepi32_ps(whole)), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
        faded = _mm256_sub_epi32(whole, _mm256_castps_si256(up));
    }
    return _mm256_or_si256(colour, _mm256_slli_epi32(faded, 24));
}

template <bool Empty>
VELMO_AVX2 int32_t CoverageOverRow(uint8_t* coverage, uint8_t* dest, int32_t count, uint32_t colorValue,
                                   uint32_t alpha)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i redBytes = _mm256_set1_epi32(0x00FF0000);
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i colour = _mm256_set1_epi32(static_cast<int>(colorValue & 0x00FFFFFFu));
    const __m256i weight = _mm256_set1_epi32(static_cast<int>(alpha));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint8_t* in = coverage + 4 * i;
        const __m256i p = Load(in);
        if (_mm256_testz_si256(p, redBytes)) {
            if (Empty && !_mm256_testz_si256(p, p))
                Store(in, zero);
            continue;
        }
        if (Empty)
            Store(in, zero);
        __m256i a = _mm256_srli_epi32(_mm256_and_si256(p, redBytes), 16);
        if (alpha < 255) {
            // (a * alpha + 127) / 255 in the low 16 bits of each lane; the high ones stay 0.
            const __m256i product = _mm256_add_epi32(_mm256_mullo_epi16(a, weight), _mm256_set1_epi32(127));
            a = _mm256_srli_epi16(_mm256_mulhi_epu16(product, _mm256_set1_epi32(0x8081)), 7);
        }
        const __m256i s = _mm256_or_si256(colour, _mm256_slli_epi32(a, 24));
        uint8_t* out = dest + 4 * i;
        Store(out, _mm256_testc_si256(s, alphaBytes) ? s : Over8(s, Load(out)));
    }
    return i;
}

VELMO_AVX2_ENTRY void CoverageOverAvx2(uint8_t* coverage, uint8_t* dest, int32_t count, uint32_t colorValue,
                                       uint32_t alpha, bool empty)
{
    const int32_t done = empty ? CoverageOverRow<true>(coverage, dest, count, colorValue, alpha)
                               : CoverageOverRow<false>(coverage, dest, count, colorValue, alpha);
    gNarrow.coverageOver(coverage + 4 * done, dest + 4 * done, count - done, colorValue, alpha, empty);
}

template <bool Divide, bool Fade>
VELMO_AVX2 int32_t FinishRow(uint8_t* pixels, int32_t count, const PixelFinish& finish)
{
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256 top = _mm256_set1_ps(static_cast<float>(finish.opacity));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint8_t* at = pixels + 4 * i;
        const __m256i p = Load(at);
        // Alpha 0 and, without a fade, alpha 255 leave the pixel as it is.
        if (_mm256_testz_si256(p, alphaBytes) || (!Fade && _mm256_testc_si256(p, alphaBytes)))
            continue;
        Store(at, Finish8<Divide, Fade>(p, top));
    }
    return i;
}

VELMO_AVX2_ENTRY void FinishAvx2(uint8_t* pixels, int32_t count, const PixelFinish& finish)
{
    int32_t done = 0;
    if (finish.divide)
        done = finish.fade ? FinishRow<true, true>(pixels, count, finish) : FinishRow<true, false>(pixels, count, finish);
    else if (finish.fade)
        done = FinishRow<false, true>(pixels, count, finish);
    else
        return;
    gNarrow.finish(pixels + 4 * done, count - done, finish);
}

template <bool Divide, bool Fade>
VELMO_AVX2 int32_t FinishOverRow(uint8_t* source, uint8_t* dest, int32_t count, const PixelFinish& finish)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256 top = _mm256_set1_ps(static_cast<float>(finish.opacity));
    const __m256i colourBytes = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i faded = _mm256_set1_epi32(static_cast<int>(finish.opacity << 24));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint8_t* in = source + 4 * i;
        const __m256i p = Load(in);
        if (_mm256_testz_si256(p, alphaBytes)) {
            if (!_mm256_testz_si256(p, p))
                Store(in, zero);
            continue;
        }
        Store(in, zero);
        uint8_t* out = dest + 4 * i;
        // Solid pixels: dividing by 255 leaves the colour, and the fade takes their alpha to the
        // opacity; without a fade they are the finished pixels and cover the frame.
        if (_mm256_testc_si256(p, alphaBytes)) {
            Store(out, Fade ? Over8(_mm256_or_si256(_mm256_and_si256(p, colourBytes), faded), Load(out)) : p);
            continue;
        }
        Store(out, Over8(Finish8<Divide, Fade>(p, top), Load(out)));
    }
    return i;
}

VELMO_AVX2_ENTRY void FinishOverAvx2(uint8_t* source, uint8_t* dest, int32_t count, const PixelFinish& finish)
{
    int32_t done;
    if (finish.divide)
        done = finish.fade ? FinishOverRow<true, true>(source, dest, count, finish)
                           : FinishOverRow<true, false>(source, dest, count, finish);
    else
        done = finish.fade ? FinishOverRow<false, true>(source, dest, count, finish)
                           : FinishOverRow<false, false>(source, dest, count, finish);
    gNarrow.finishOver(source + 4 * done, dest + 4 * done, count - done, finish);
}

} // namespace

void FillAvx2FinishRows(FinishRows& rows)
{
    gNarrow = rows;
    rows.coverageOver = CoverageOverAvx2;
    rows.finish = FinishAvx2;
    rows.finishOver = FinishOverAvx2;
}
