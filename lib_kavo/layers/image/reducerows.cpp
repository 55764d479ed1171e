// Reducing supersampled rows: the scalar reference and the SSE2 row, four channels of a block
// summed in 16-bit lanes (at most 16 x 255).
#include "lib_kavo/layers/image/reducerows.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void ReduceScalar(const uint8_t* const* rows, int32_t factor, uint8_t* out, int32_t count)
{
    const int32_t shift = factor == 4 ? 4 : 2;
    for (int32_t x = 0; x < count; ++x, out += 4) {
        uint32_t sums[4] = {0, 0, 0, 0};
        for (int32_t dy = 0; dy < factor; ++dy) {
            const uint8_t* in = rows[dy] + static_cast<std::ptrdiff_t>(x) * factor * 4;
            for (int32_t dx = 0; dx < factor; ++dx, in += 4) {
                for (int32_t c = 0; c < 4; ++c)
                    sums[c] += in[c];
            }
        }
        for (int32_t c = 0; c < 4; ++c)
            out[c] = static_cast<uint8_t>(sums[c] >> shift);
    }
}

#if defined(__SSE2__)
__m128i Load(const uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Four pixels' channels as 16-bit lanes: the first two pixels summed with the last two.
__m128i PairSums(__m128i pixels)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_add_epi16(_mm_unpacklo_epi8(pixels, zero), _mm_unpackhi_epi8(pixels, zero));
}

void ReduceSse2(const uint8_t* const* rows, int32_t factor, uint8_t* out, int32_t count)
{
    int32_t x = 0;
    if (factor == 2) {
        // Two blocks from four pixels of each row; every load comes before the store, which
        // lands at or before what the next step reads.
        for (; x + 2 <= count; x += 2) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(x) * 8;
            const __m128i zero = _mm_setzero_si128();
            const __m128i top = Load(rows[0] + at), bottom = Load(rows[1] + at);
            const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
            const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
            // Lanes 0-3 and 4-7 of low are the first block's two columns, of high the second's.
            const __m128i first = _mm_add_epi16(low, _mm_srli_si128(low, 8));
            const __m128i second = _mm_add_epi16(high, _mm_srli_si128(high, 8));
            const __m128i sums = _mm_srli_epi16(_mm_unpacklo_epi64(first, second), 2);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<std::ptrdiff_t>(x) * 4),
                             _mm_packus_epi16(sums, sums));
        }
    } else if (factor == 4) {
        for (; x < count; ++x) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(x) * 16;
            __m128i sums = _mm_add_epi16(PairSums(Load(rows[0] + at)), PairSums(Load(rows[1] + at)));
            sums = _mm_add_epi16(sums, _mm_add_epi16(PairSums(Load(rows[2] + at)), PairSums(Load(rows[3] + at))));
            sums = _mm_srli_epi16(_mm_add_epi16(sums, _mm_srli_si128(sums, 8)), 4);
            const int32_t value = _mm_cvtsi128_si32(_mm_packus_epi16(sums, sums));
            uint8_t* pixel = out + static_cast<std::ptrdiff_t>(x) * 4;
            pixel[0] = static_cast<uint8_t>(value);
            pixel[1] = static_cast<uint8_t>(value >> 8);
            pixel[2] = static_cast<uint8_t>(value >> 16);
            pixel[3] = static_cast<uint8_t>(value >> 24);
        }
    }
    if (x < count) {
        const uint8_t* rest[4];
        for (int32_t dy = 0; dy < factor && dy < 4; ++dy)
            rest[dy] = rows[dy] + static_cast<std::ptrdiff_t>(x) * factor * 4;
        ReduceScalar(rest, factor, out + static_cast<std::ptrdiff_t>(x) * 4, count - x);
    }
}
#endif

const ReduceRows kScalar = {ReduceScalar};
#if defined(__SSE2__)
const ReduceRows kSse2 = {ReduceSse2};
#else
const ReduceRows kSse2 = {ReduceScalar};
#endif

} // namespace

const ReduceRows* ReduceRowsAt(KernelLevel level)
{
    if (level > BestKernelLevel())
        return nullptr;
    return level == KERNEL_SCALAR ? &kScalar : &kSse2;
}

const ReduceRows& ActiveReduceRows()
{
    return *ReduceRowsAt(ActiveKernelLevel());
}
