// The AVX2 alpha rows: eight pixels per step as 32-bit words (0xAARRGGBB), compiled for AVX2
// function by function; the rest through the SSE2 rows.
#include <immintrin.h>

#include "framework/graphics/filters/imagealpha.h"

#define VELMO_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define VELMO_AVX2_ENTRY __attribute__((target("avx2")))

namespace {

// The SSE2 rows, for the pixels past the last whole register.
AlphaRows gNarrow;

VELMO_AVX2 __m256i Load(const uint8_t* pixels)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

VELMO_AVX2 void Store(uint8_t* pixels, __m256i value)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), value);
}

// All ones in the words whose alpha is below below (0..256): white once or-ed in.
VELMO_AVX2 __m256i ClearMask(__m256i words, __m256i below)
{
    return _mm256_cmpgt_epi32(below, _mm256_srli_epi32(words, 24));
}

VELMO_AVX2_ENTRY void WhitenClearAvx2(uint8_t* pixels, int32_t count, int32_t below)
{
    const __m256i limit = _mm256_set1_epi32(below);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i words = Load(pixels + 4 * i);
        Store(pixels + 4 * i, _mm256_or_si256(words, ClearMask(words, limit)));
    }
    gNarrow.whitenClear(pixels + 4 * i, count - i, below);
}

VELMO_AVX2_ENTRY void BlueToAlphaAvx2(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i blue = _mm256_slli_epi32(Load(source + 4 * i), 24);
        Store(dest + 4 * i, _mm256_or_si256(_mm256_and_si256(Load(dest + 4 * i), colour), blue));
    }
    gNarrow.blueToAlpha(source + 4 * i, dest + 4 * i, count - i);
}

VELMO_AVX2_ENTRY void AlphaToGreyAvx2(const uint8_t* source, uint8_t* dest, int32_t count)
{
    // Each word's alpha byte copied into its three colour bytes.
    const __m256i spread = _mm256_setr_epi8(3, 3, 3, -1, 7, 7, 7, -1, 11, 11, 11, -1, 15, 15, 15, -1, 3, 3, 3, -1, 7,
                                            7, 7, -1, 11, 11, 11, -1, 15, 15, 15, -1);
    const __m256i alphaBits = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i grey = _mm256_shuffle_epi8(Load(source + 4 * i), spread);
        Store(dest + 4 * i, _mm256_or_si256(_mm256_and_si256(Load(dest + 4 * i), alphaBits), grey));
    }
    gNarrow.alphaToGrey(source + 4 * i, dest + 4 * i, count - i);
}

VELMO_AVX2_ENTRY void OpaqueRgbaAvx2(const uint8_t* source, uint8_t* rgba, int32_t count, int32_t below)
{
    // Blue and red change places and the alpha byte is cleared, to be set to 255.
    const __m256i swap = _mm256_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1, 2, 1, 0, -1, 6, 5,
                                          4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    const __m256i limit = _mm256_set1_epi32(below);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i words = Load(source + 4 * i);
        const __m256i swapped = _mm256_or_si256(_mm256_shuffle_epi8(words, swap), opaque);
        Store(rgba + 4 * i, _mm256_or_si256(swapped, ClearMask(words, limit)));
    }
    gNarrow.opaqueRgba(source + 4 * i, rgba + 4 * i, count - i, below);
}

} // namespace

void FillAvx2AlphaRows(AlphaRows& rows)
{
    gNarrow = rows;
    rows.whitenClear = WhitenClearAvx2;
    rows.blueToAlpha = BlueToAlphaAvx2;
    rows.alphaToGrey = AlphaToGreyAvx2;
    rows.opaqueRgba = OpaqueRgbaAvx2;
}
