// The SSE2 alpha rows: four pixels per step as 32-bit words (0xAARRGGBB), the rest through the
// scalar rows.
#include <emmintrin.h>

#include "framework/graphics/filters/imagealpha.h"

namespace {

// The scalar rows, for the pixels past the last whole register.
AlphaRows gScalar;

inline __m128i Load(const uint8_t* pixels)
{
    // The unaligned load and store are needed because a row may start at any address, not just a
    // multiple of 16.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
}

inline void Store(uint8_t* pixels, __m128i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), value);
}

// All ones in the words whose alpha is below below (0..256): white once or-ed in.
inline __m128i ClearMask(__m128i words, __m128i below)
{
    // The comparison is signed, which is right here because the shifted alphas lie in 0..255.
    return _mm_cmplt_epi32(_mm_srli_epi32(words, 24), below);
}

void WhitenClearSse2(uint8_t* pixels, int32_t count, int32_t below)
{
    const __m128i limit = _mm_set1_epi32(below);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i words = Load(pixels + 4 * i);
        Store(pixels + 4 * i, _mm_or_si128(words, ClearMask(words, limit)));
    }
    // Takes the last 0 to 3 pixels: of 10, two steps handle 8 and this call gets 2.
    gScalar.whitenClear(pixels + 4 * i, count - i, below);
}

void BlueToAlphaSse2(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // The shift leaves blue alone in the top byte: 0x80402010 becomes 0x10000000.
        const __m128i blue = _mm_slli_epi32(Load(source + 4 * i), 24);
        Store(dest + 4 * i, _mm_or_si128(_mm_and_si128(Load(dest + 4 * i), colour), blue));
    }
    gScalar.blueToAlpha(source + 4 * i, dest + 4 * i, count - i);
}

void AlphaToGreySse2(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // SSE2 has no byte shuffle, so the alpha is spread by shifts: 0x80 becomes 0x00808080.
        const __m128i alpha = _mm_srli_epi32(Load(source + 4 * i), 24);
        const __m128i grey = _mm_or_si128(_mm_or_si128(alpha, _mm_slli_epi32(alpha, 8)), _mm_slli_epi32(alpha, 16));
        Store(dest + 4 * i, _mm_or_si128(_mm_and_si128(Load(dest + 4 * i), alphaBits), grey));
    }
    gScalar.alphaToGrey(source + 4 * i, dest + 4 * i, count - i);
}

void OpaqueRgbaSse2(const uint8_t* source, uint8_t* rgba, int32_t count, int32_t below)
{
    const __m128i limit = _mm_set1_epi32(below);
    const __m128i low = _mm_set1_epi32(0xFF), green = _mm_set1_epi32(0xFF00);
    const __m128i opaque = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i words = Load(source + 4 * i);
        // Blue and red change places; green stays, alpha becomes 255.
        const __m128i red = _mm_and_si128(_mm_srli_epi32(words, 16), low);
        const __m128i blue = _mm_slli_epi32(_mm_and_si128(words, low), 16);
        const __m128i swapped = _mm_or_si128(_mm_or_si128(red, blue), _mm_or_si128(_mm_and_si128(words, green), opaque));
        // The mask comes from the original words, since the swapped ones already have alpha 255.
        // With a limit of 128, 0xC8102030 is stored as 0xFF302010.
        Store(rgba + 4 * i, _mm_or_si128(swapped, ClearMask(words, limit)));
    }
    gScalar.opaqueRgba(source + 4 * i, rgba + 4 * i, count - i, below);
}

} // namespace

void FillSse2AlphaRows(AlphaRows& rows)
{
    // On entry rows must hold the scalar rows, and they must be saved before being replaced. Saved
    // afterwards, or on a second call with the same table, each function would find itself here
    // and call itself without end on the leftover pixels.
    gScalar = rows;
    rows.whitenClear = WhitenClearSse2;
    rows.blueToAlpha = BlueToAlphaSse2;
    rows.alphaToGrey = AlphaToGreySse2;
    rows.opaqueRgba = OpaqueRgbaSse2;
}
