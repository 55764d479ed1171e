// The AVX2 row kernels: the SSE2 ones with four pixels per register, compiled for AVX2 function
// by function so the rest of the program keeps running on any x86-64 processor.
//
// Unpacking and packing work within each 128-bit half, so a register's lanes hold pixels 0, 1
// and 4, 5 (low unpack) or 2, 3 and 6, 7 (high unpack), and packing puts them back in order.
// Nothing here calls an inline function of the standard library, whose AVX2 copy could
// otherwise stand in for the plain one elsewhere.
#include "framework/graphics/images/pixelkernels.h"

#include <immintrin.h>

#include "framework/graphics/images/pixellanes_avx2.h"

namespace {

// The SSE2 table, for the pixels past the last whole register.
PixelKernels gNarrow;

using pixel_avx2::BroadcastAlpha;
using pixel_avx2::Div255;
using pixel_avx2::Over4;

// One of the five per-channel modes over four pixels widened to 16-bit lanes. The lanes hold
// 0..255, so a product is at most 65025 and the low 16 bits that mullo keeps are the whole of it.
// Mode is a compile-time constant, so one branch is left in each instance. The alpha lanes go
// through the same arithmetic as the colours.
template <int Mode>
VELMO_AVX2 __m256i ModeChannels(__m256i s, __m256i d)
{
    const __m256i c255 = _mm256_set1_epi16(255);
    if (Mode == KBM_MULTIPLY)
        return Div255(_mm256_mullo_epi16(s, d));
    // In a lane of 0..255, xor with 255 is 255 minus the value, so this is 255 - T[255 - s][255 -
    // d].
    if (Mode == KBM_SCREEN)
        return _mm256_sub_epi16(c255, Div255(_mm256_mullo_epi16(_mm256_xor_si256(s, c255), _mm256_xor_si256(d, c255))));
    // Overlay doubles and divides by 256 in one shift of 7. With s = 200 and d = 100 the low form
    // gives 20000 >> 7 = 156; with d = 200 the high form gives 255 - (55 * 55 >> 7) = 255 - 23 =
    // 232.
    if (Mode == KBM_OVERLAY) {
        const __m256i low = _mm256_srli_epi16(_mm256_mullo_epi16(s, d), 7);
        const __m256i high = _mm256_sub_epi16(
            c255, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_xor_si256(s, c255), _mm256_xor_si256(d, c255)), 7));
        // Both forms are computed and the destination picks one. From d = 128 on, the low form
        // could pass 255 (255 * 255 >> 7 is 508), but the mask drops it there. The signed compare
        // is valid because lanes stay below 256.
        const __m256i upper = _mm256_cmpgt_epi16(d, _mm256_set1_epi16(127));
        return _mm256_blendv_epi8(low, high, upper);
    }
    // The sum reaches 510 at most, far inside a signed lane, so clamping after the add is enough.
    if (Mode == KBM_ADD)
        return _mm256_min_epi16(_mm256_add_epi16(s, d), c255);
    // Difference: each saturating subtraction stops at 0 and at most one of the two is above it,
    // so the OR is |s - d|. For s = 40 and d = 100 it is 0 | 60 = 60.
    return _mm256_or_si256(_mm256_subs_epu16(s, d), _mm256_subs_epu16(d, s));
}

// Mode -1 is the plain composite: the source colour itself.
template <int Mode>
VELMO_AVX2 __m256i SourceColor(__m256i s, __m256i d)
{
    // A plain if, so ModeChannels<-1> is still instantiated and has to compile, although this
    // return keeps it from being used.
    if (Mode < 0)
        return s;
    // The mode's colour counts only as far as the destination covers the pixel; the rest is the
    // plain source colour. With destination alpha 51, a mode colour of 100 and a source of 200 the
    // lane becomes 51 * 100 / 255 + 204 * 200 / 255 = 20 + 160 = 180. At destination alpha 0 the
    // source comes through unchanged.
    const __m256i destAlpha = BroadcastAlpha(d);
    return _mm256_add_epi16(Div255(_mm256_mullo_epi16(destAlpha, ModeChannels<Mode>(s, d))),
                            Div255(_mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), destAlpha), s)));
}

// Runs of eight transparent source pixels are skipped; eight solid ones of the plain composite
// take the source colour at once.
template <int Mode, bool Keep>
VELMO_AVX2 int32_t OverRow(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    // Serves twice: as the bit mask of the alpha tests, and as a blend mask, where the set top bit
    // of each alpha byte selects the second operand.
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * 4));
        // testz is true when the AND of the two is zero, that is when the eight source alphas are
        // all 0. The destination has not been loaded yet, so a skipped block costs one load and
        // one test.
        if (_mm256_testz_si256(s, alphaBytes))
            continue;
        __m256i* out = reinterpret_cast<__m256i*>(dest + i * 4);
        // testc is true when s has each bit of the mask, so the eight alphas are 255. Only the
        // plain composite may use this: in the other modes the colour still depends on the
        // destination. With Keep the "over" coverage of a solid source is 255, which s already
        // holds; without it the old alphas are blended back.
        if (Mode < 0 && _mm256_testc_si256(s, alphaBytes)) {
            _mm256_storeu_si256(out, Keep ? s : _mm256_blendv_epi8(s, _mm256_loadu_si256(out), alphaBytes));
            continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        // Interleaving with zero widens bytes to 16-bit lanes. The low and high halves must stay
        // paired with each other in s and d, and go to packus in the same order, for the pixels to
        // land where they came from.
        const __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
        const __m256i dLow = _mm256_unpacklo_epi8(d, zero), dHigh = _mm256_unpackhi_epi8(d, zero);
        const __m256i low = Over4<Keep>(sLow, dLow, SourceColor<Mode>(sLow, dLow));
        const __m256i high = Over4<Keep>(sHigh, dHigh, SourceColor<Mode>(sHigh, dHigh));
        const __m256i mixed = _mm256_packus_epi16(low, high);
        // Without Keep, the alpha byte of the mix is dropped and the destination's own is written
        // back.
        _mm256_storeu_si256(out, Keep ? mixed : _mm256_blendv_epi8(mixed, d, alphaBytes));
    }
    // The count of finished pixels, a multiple of eight. Up to seven remain, which the calling
    // entry hands to the narrower kernel.
    return i;
}

// Turns the run-time flag into a template argument once per row, so the loop itself holds no test
// of it.
template <int Mode>
VELMO_AVX2 int32_t OverRow(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage)
{
    return keepCoverage ? OverRow<Mode, true>(source, dest, count) : OverRow<Mode, false>(source, dest, count);
}

// The tail starts where the wide loop stopped: for count 21, OverRow finishes 16 pixels and the
// kernel in gNarrow gets five, from byte 64 on. Both must give the same bytes for a pixel, or the
// result would depend on its place in the row.
VELMO_AVX2_ENTRY void CompositeRowAvx2(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage)
{
    const int32_t done = OverRow<-1>(source, dest, count, keepCoverage);
    gNarrow.compositeRow(source + done * 4, dest + done * 4, count - done, keepCoverage);
}

// Differs from the plain composite in the alpha alone: colours are mixed by Over4 with the texel
// as the colour, and alphas are added with saturation.
VELMO_AVX2_ENTRY void OverTexelsRowAvx2(const uint8_t* texels, uint8_t* dest, int32_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i * 4));
        if (_mm256_testz_si256(s, alphaBytes))
            continue;
        __m256i* out = reinterpret_cast<__m256i*>(dest + i * 4);
        // Solid texels replace the pixel whole, alpha included, since min(255, dA + 255) is 255
        // for any destination.
        if (_mm256_testc_si256(s, alphaBytes)) {
            _mm256_storeu_si256(out, s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        const __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
        const __m256i low = Over4<false>(sLow, _mm256_unpacklo_epi8(d, zero), sLow);
        const __m256i high = Over4<false>(sHigh, _mm256_unpackhi_epi8(d, zero), sHigh);
        // Saturating byte addition is the min(255, dA + sA): 200 + 100 gives 255. The blend below
        // takes only the alpha bytes from here.
        const __m256i alpha =
            _mm256_adds_epu8(_mm256_and_si256(s, alphaBytes), _mm256_and_si256(d, alphaBytes));
        _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_packus_epi16(low, high), alpha, alphaBytes));
    }
    gNarrow.overTexelsRow(texels + i * 4, dest + i * 4, count - i);
}

// Mode selects both the wide loop and the entry of gNarrow that finishes the row, so body and tail
// use the same mode.
template <int Mode>
VELMO_AVX2_ENTRY void BlendModeRowAvx2(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage)
{
    const int32_t done = OverRow<Mode>(source, dest, count, keepCoverage);
    gNarrow.blendModeRow[Mode](source + done * 4, dest + done * 4, count - done, keepCoverage);
}

// The hue, saturation and lightness modes, eight pixels per register of floats: the SSE2
// forms' steps (the scalar conversion's own, in its order) with 256-bit registers.
VELMO_AVX2 __m256 ByteToUnit(__m256i bytes)
{
    // The constant is 1/255 as a float. Multiplying by it and dividing by 255 can differ in the
    // last bit, which may tip a later rounding, so it has to stay the number the other forms use.
    return _mm256_mul_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(0.003921569f));
}

// A unit value to a byte, clamped to 0..255 and rounded half up.
VELMO_AVX2 __m256i UnitToByte(__m256 channel)
{
    __m256 x = _mm256_mul_ps(channel, _mm256_set1_ps(255.0f));
    // The order of operands matters: when one is NaN, max_ps returns its second, here 0. Grey
    // pixels divide 0 by 0 in PixelsToHsl, and this turns such lanes into 0 before the integer
    // conversion.
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    const __m256i whole = _mm256_cvttps_epi32(x);
    // Compares the fraction left after truncation instead of adding 0.5 first, since that sum can
    // itself round up to the next whole number for a value just under a half.
    const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(x, _mm256_cvtepi32_ps(whole)), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
    // A true comparison is -1 as an integer, so subtracting the mask adds 1. For 127.5 the whole
    // part is 127, the fraction 0.5 passes the test and the result is 128.
    return _mm256_sub_epi32(whole, _mm256_castps_si256(up));
}

// mask ? whenSet : otherwise.
VELMO_AVX2 __m256 Pick(__m256 mask, __m256 whenSet, __m256 otherwise)
{
    // blendv looks at the top bit of each lane only, which a comparison mask always sets or clears
    // along with the rest.
    return _mm256_blendv_ps(otherwise, whenSet, mask);
}

// Eight pixels in hue, saturation and lightness, each a 32-bit lane holding 0..255. The hue circle
// is spread over 0..255, and PixelsToHsl folds 255 to 0, so the circle's start has one value.
struct Hsl8 {
    __m256i hue, saturation, lightness;
};

// Converts eight 0xAARRGGBB pixels and ignores their alpha. Both sides of each choice are computed
// and masks select one, so lanes may pass through divisions by zero whose results are thrown away.
// Pure green has b equal to min, so h = 1 + redDistance = 2, and 2 / 6 of 255 gives hue 85.
VELMO_AVX2 Hsl8 PixelsToHsl(__m256i pixels)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i redBytes = _mm256_and_si256(_mm256_srli_epi32(pixels, 16), byte);
    const __m256 r = ByteToUnit(redBytes);
    const __m256 g = ByteToUnit(_mm256_and_si256(_mm256_srli_epi32(pixels, 8), byte));
    const __m256 b = ByteToUnit(_mm256_and_si256(pixels, byte));
    const __m256 max = _mm256_max_ps(r, _mm256_max_ps(g, b));
    const __m256 min = _mm256_min_ps(r, _mm256_min_ps(g, b));
    const __m256 l = _mm256_mul_ps(_mm256_add_ps(max, min), _mm256_set1_ps(0.5f));
    const __m256 delta = _mm256_sub_ps(max, min);
    // The divisor is max + min below half lightness and 2 - max - min from there on. The two
    // subtractions stay in this order, because floats regrouped can round differently.
    const __m256 s = Pick(_mm256_cmp_ps(l, _mm256_set1_ps(0.5f), _CMP_LT_OQ), _mm256_div_ps(delta, _mm256_add_ps(max, min)),
                          _mm256_div_ps(delta, _mm256_sub_ps(_mm256_sub_ps(_mm256_set1_ps(2.0f), max), min)));
    // How far each channel lies below the largest, as a share of the range. In a grey pixel delta
    // is 0 and these are 0 / 0; the grey mask clears what follows from them.
    const __m256 redDistance = _mm256_div_ps(_mm256_sub_ps(max, r), delta);
    const __m256 greenDistance = _mm256_div_ps(_mm256_sub_ps(max, g), delta);
    const __m256 blueDistance = _mm256_div_ps(_mm256_sub_ps(max, b), delta);
    const __m256 one = _mm256_set1_ps(1.0f), three = _mm256_set1_ps(3.0f), five = _mm256_set1_ps(5.0f);
    // Hue in sixths of the circle, 0..6. With red largest it lies in 5..6 when green is the
    // smallest and in 0..1 otherwise; green covers 1..3 and blue 3..5 in the same way.
    const __m256 redLargest = Pick(_mm256_cmp_ps(g, min, _CMP_EQ_OQ), _mm256_add_ps(five, blueDistance),
                                   _mm256_sub_ps(one, greenDistance));
    const __m256 greenLargest = Pick(_mm256_cmp_ps(b, min, _CMP_EQ_OQ), _mm256_add_ps(one, redDistance),
                                     _mm256_sub_ps(three, blueDistance));
    const __m256 blueLargest = Pick(_mm256_cmp_ps(r, min, _CMP_EQ_OQ), _mm256_add_ps(three, greenDistance),
                                    _mm256_sub_ps(five, redDistance));
    // Both comparisons are strict, which settles ties: blue wins only when it exceeds red and
    // green, and green only when it exceeds red. Where red and green share the maximum, the red
    // formula is used.
    const __m256 blueWins = _mm256_cmp_ps(_mm256_max_ps(r, g), b, _CMP_LT_OQ);
    const __m256 h = Pick(blueWins, blueLargest, Pick(_mm256_cmp_ps(g, r, _CMP_GT_OQ), greenLargest, redLargest));
    __m256i hue = UnitToByte(_mm256_div_ps(h, _mm256_set1_ps(6.0f)));
    // Pure red gives 5 + 1 = 6 sixths, a full turn and byte 255. That is the same hue as 0 and is
    // stored as 0.
    hue = _mm256_andnot_si256(_mm256_cmpeq_epi32(hue, byte), hue);
    const __m256i grey = _mm256_castps_si256(_mm256_cmp_ps(delta, _mm256_setzero_ps(), _CMP_LE_OQ));
    Hsl8 hsl;
    hsl.hue = _mm256_andnot_si256(grey, hue);
    hsl.saturation = _mm256_andnot_si256(grey, UnitToByte(s));
    // A grey pixel's channels are equal, so its red byte already is the lightness and is taken as
    // it stands, with no trip through floats.
    hsl.lightness = _mm256_blendv_epi8(UnitToByte(l), redBytes, grey);
    return hsl;
}

// The way back, to 0x00RRGGBB with the top byte zero. Of a pixel's channels one is v (the
// largest), one m (the smallest) and one lies between. Hue 85, saturation 255 and lightness 128
// give v = 1, m = 1/255 and a hue of two sixths: red 1, green 255, blue 1.
VELMO_AVX2 __m256i HslToPixels(const Hsl8& hsl)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256 l = ByteToUnit(hsl.lightness);
    const __m256 s = ByteToUnit(hsl.saturation);
    // Hue byte 255 is read as 0. At 255 the product below would be 6, a sextant that none of the
    // six masks matches.
    const __m256 h = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(hsl.hue, byte)), ByteToUnit(hsl.hue));
    const __m256 v = Pick(_mm256_cmp_ps(l, _mm256_set1_ps(0.5f), _CMP_LT_OQ),
                          _mm256_mul_ps(l, _mm256_add_ps(_mm256_set1_ps(1.0f), s)),
                          _mm256_sub_ps(_mm256_add_ps(l, s), _mm256_mul_ps(l, s)));
    const __m256 m = _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), l), v);
    const __m256 sixths = _mm256_mul_ps(h, _mm256_set1_ps(6.0f));
    const __m256i sextant = _mm256_cvttps_epi32(sixths);
    const __m256 fraction = _mm256_sub_ps(sixths, _mm256_cvtepi32_ps(sextant));
    // Multiplying by v after dividing by it looks idle, but each step rounds, and the sequence is
    // part of the result. Where v is 0 it yields NaN; those lanes are cleared near the end.
    const __m256 vsf = _mm256_mul_ps(_mm256_mul_ps(v, _mm256_div_ps(_mm256_sub_ps(v, m), v)), fraction);
    const __m256 mid1 = _mm256_add_ps(m, vsf);
    const __m256 mid2 = _mm256_sub_ps(v, vsf);
    // One mask per sextant, at most one of them set in a lane. Red, green and blue by sextant: 0
    // is v, mid1, m; 1 is mid2, v, m; 2 is m, v, mid1; 3 is m, mid2, v; 4 is mid1, m, v; 5 is v,
    // m, mid2.
    __m256 in[6];
    for (int i = 0; i < 6; ++i)
        in[i] = _mm256_castsi256_ps(_mm256_cmpeq_epi32(sextant, _mm256_set1_epi32(i)));
    const __m256 red = Pick(_mm256_or_ps(in[0], in[5]), v, Pick(in[1], mid2, Pick(in[4], mid1, m)));
    const __m256 green = Pick(_mm256_or_ps(in[1], in[2]), v, Pick(in[0], mid1, Pick(in[3], mid2, m)));
    const __m256 blue = Pick(_mm256_or_ps(in[3], in[4]), v, Pick(in[2], mid1, Pick(in[5], mid2, m)));
    __m256i pixels = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(UnitToByte(red), 16), _mm256_slli_epi32(UnitToByte(green), 8)),
        UnitToByte(blue));
    // Lightness 0 and 255 mean black and white whatever the hue and saturation, so these lanes
    // take the lightness byte in all three channels and bypass the float result.
    const __m256i extreme = _mm256_or_si256(_mm256_cmpeq_epi32(hsl.lightness, _mm256_setzero_si256()),
                                            _mm256_cmpeq_epi32(hsl.lightness, byte));
    const __m256i grey = _mm256_or_si256(
        hsl.lightness, _mm256_or_si256(_mm256_slli_epi32(hsl.lightness, 8), _mm256_slli_epi32(hsl.lightness, 16)));
    // Clears the lanes where v is 0. This comes before the blend with grey, which has the last
    // word on lightness 0 and 255.
    pixels = _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_LE_OQ)), pixels);
    return _mm256_blendv_epi8(pixels, grey, extreme);
}

// Blends eight pixels at a time by exchanging parts of their colour. The three flags say which of
// hue, saturation and lightness come from the source; the others stay the destination's. Returns
// the pixels done, a multiple of eight, as OverRow does. There is no shortcut for solid source
// pixels, because their result still depends on the destination.
template <bool SourceHue, bool SourceSaturation, bool SourceLightness, bool Keep>
VELMO_AVX2 int32_t HslRow(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * 4));
        if (_mm256_testz_si256(s, alphaBytes))
            continue;
        __m256i* out = reinterpret_cast<__m256i*>(dest + i * 4);
        const __m256i d = _mm256_loadu_si256(out);
        const Hsl8 from = PixelsToHsl(s), to = PixelsToHsl(d);
        // The hue mode, for example, takes the source's hue and keeps the destination's saturation
        // and lightness, so a grey destination pixel (saturation 0) stays grey.
        const Hsl8 mixed = { SourceHue ? from.hue : to.hue, SourceSaturation ? from.saturation : to.saturation,
                             SourceLightness ? from.lightness : to.lightness };
        const __m256i mode = HslToPixels(mixed);
        __m256i halves[2];
        // The conversion works on eight pixels in 32-bit lanes, the mixing on four in 16-bit
        // lanes, hence two rounds per block.
        for (int half = 0; half < 2; ++half) {
            const __m256i sLanes = half == 0 ? _mm256_unpacklo_epi8(s, zero) : _mm256_unpackhi_epi8(s, zero);
            const __m256i dLanes = half == 0 ? _mm256_unpacklo_epi8(d, zero) : _mm256_unpackhi_epi8(d, zero);
            const __m256i modeLanes = half == 0 ? _mm256_unpacklo_epi8(mode, zero) : _mm256_unpackhi_epi8(mode, zero);
            const __m256i destAlpha = BroadcastAlpha(dLanes);
            // The weighing of SourceColor again, written out because the mode's colour is already
            // at hand: T[dA][mode] + T[255 - dA][s].
            const __m256i color = _mm256_add_epi16(Div255(_mm256_mullo_epi16(destAlpha, modeLanes)),
                                                   Div255(_mm256_mullo_epi16(_mm256_sub_epi16(c255, destAlpha), sLanes)));
            halves[half] = Over4<Keep>(sLanes, dLanes, color);
        }
        const __m256i result = _mm256_packus_epi16(halves[0], halves[1]);
        _mm256_storeu_si256(out, Keep ? result : _mm256_blendv_epi8(result, d, alphaBytes));
    }
    return i;
}

// Mode is used only to find the kernel that finishes the row. The flags must describe the same
// mode, or the last few pixels would be blended by another rule than the rest.
template <int Mode, bool SourceHue, bool SourceSaturation, bool SourceLightness>
VELMO_AVX2_ENTRY void HslRowAvx2(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage)
{
    const int32_t done = keepCoverage ? HslRow<SourceHue, SourceSaturation, SourceLightness, true>(source, dest, count)
                                      : HslRow<SourceHue, SourceSaturation, SourceLightness, false>(source, dest, count);
    gNarrow.blendModeRow[Mode](source + done * 4, dest + done * 4, count - done, keepCoverage);
}

// Moves four pixels toward a colour by difference * weight / 65536, rounded down. Lanes marked in
// full take stored instead: at the top weight 65025 the step falls short, and 0 moved toward 255
// would end at 255 * 65025 >> 16 = 253.
VELMO_AVX2 __m256i Toward4(__m256i old, __m256i color, __m256i weight, __m256i full, __m256i stored)
{
    const __m256i difference = _mm256_sub_epi16(color, old);
    // mulhi is signed, so a weight from 32768 up is read as weight - 65536 and the product comes
    // out one whole difference too low; the AND adds it back. For old 100, colour 200 and weight
    // 40000: 100 * -25536 >> 16 = -39, plus 100 is 61, which is 100 * 40000 >> 16.
    const __m256i step = _mm256_add_epi16(_mm256_mulhi_epi16(difference, weight),
                                          _mm256_and_si256(difference, _mm256_srai_epi16(weight, 15)));
    return _mm256_blendv_epi8(_mm256_add_epi16(old, step), stored, full);
}

// The colour's B, G, R, A bytes as 16-bit lanes, repeated for four pixels. With towardOpaque the
// alpha lane is 255, the target of partial coverage; without it the colour's own top byte stays,
// which is what full coverage stores.
VELMO_AVX2 __m256i ColorLanes(uint32_t colorValue, bool towardOpaque)
{
    const __m128i color = _mm_cvtsi32_si128(static_cast<int>(towardOpaque ? colorValue | 0xFF000000u : colorValue));
    return _mm256_broadcastq_epi64(_mm_unpacklo_epi8(color, _mm_setzero_si128()));
}

// Returns the blended bytes and leaves storing to the caller, who has to order its stores. The
// full-weight mask is passed as zero, because CoverRun32Avx2 deals with that weight before it gets
// here.
VELMO_AVX2 __m256i CoverRunEight(const uint8_t* pixels, __m256i color, __m256i weights)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    const __m256i low = Toward4(_mm256_unpacklo_epi8(d, zero), color, weights, zero, zero);
    const __m256i high = Toward4(_mm256_unpackhi_epi8(d, zero), color, weights, zero, zero);
    return _mm256_packus_epi16(low, high);
}

VELMO_AVX2_ENTRY void CoverRun32Avx2(uint8_t* first, int32_t count, uint32_t colorValue, int32_t weight)
{
    if (weight == 0)
        return;
    // Below eight pixels, the block of the last eight would begin ahead of first.
    if (count < 8) {
        gNarrow.coverRun32(first, count, colorValue, weight);
        return;
    }
    // The last eight pixels are worked out first and stored last, overlapping the last whole
    // block with the same bytes.
    __m256i* const lastAt = reinterpret_cast<__m256i*>(first + (count - 8) * 4);
    // Full weight stores the colour value as given, top byte included, and needs nothing from the
    // destination.
    if (weight == 255 * 255) {
        const __m256i value = _mm256_set1_epi32(static_cast<int>(colorValue));
        // The bound is strict so that the final block is left to lastAt: with count 16 the loop
        // stores pixels 0..7 and lastAt 8..15; with count 20 it stores 0..15 and lastAt 12..19.
        for (int32_t i = 0; i + 8 < count; i += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + i * 4), value);
        _mm256_storeu_si256(lastAt, value);
        return;
    }
    const __m256i color = ColorLanes(colorValue, true);
    // A weight above 32767 turns negative in the cast; Toward4 makes up for that.
    const __m256i weights = _mm256_set1_epi16(static_cast<short>(weight));
    // This has to read the pixels before the loop changes them. With count 20, pixels 12..15
    // belong to two blocks, and read after the loop they would be blended twice.
    const __m256i last = CoverRunEight(first + (count - 8) * 4, color, weights);
    for (int32_t i = 0; i + 8 < count; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + i * 4), CoverRunEight(first + i * 4, color, weights));
    _mm256_storeu_si256(lastAt, last);
}

// What stays the same over a row of cells, set up once: color is the target of partial coverage
// with alpha 255, stored is the colour as given for full coverage, and alphas holds the alpha in
// eight 16-bit lanes.
struct CoverLanes {
    __m256i color, stored;
    __m128i alphas;
};

// Eight pixels d blended by their eight coverage bytes (the low half of bytes).
VELMO_AVX2 __m256i CoverEightPixels(__m256i d, __m128i bytes, const CoverLanes& lanes)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i fullWeight = _mm256_set1_epi16(static_cast<short>(255 * 255));
    // cover * alpha, up to 65025, kept as an unsigned 16-bit value.
    const __m128i weights = _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), lanes.alphas);
    const __m128i front = _mm_unpacklo_epi16(weights, weights);  // pixels 0..3, each twice
    const __m128i back = _mm_unpackhi_epi16(weights, weights);   // pixels 4..7
    // Spreads each weight over the four channels of its pixel, in the order byte unpacking leaves
    // them. front is w0 w0 w1 w1 w2 w2 w3 w3, and doubling its low half gives w0 four times and w1
    // four times. Paired with back that makes pixels 0, 1 and 4, 5, matching the low unpack of d.
    const __m256i lowWeights = _mm256_set_m128i(_mm_unpacklo_epi32(back, back), _mm_unpacklo_epi32(front, front));
    const __m256i highWeights = _mm256_set_m128i(_mm_unpackhi_epi32(back, back), _mm_unpackhi_epi32(front, front));
    const __m256i low = Toward4(_mm256_unpacklo_epi8(d, zero), lanes.color, lowWeights,
                                _mm256_cmpeq_epi16(lowWeights, fullWeight), lanes.stored);
    const __m256i high = Toward4(_mm256_unpackhi_epi8(d, zero), lanes.color, highWeights,
                                 _mm256_cmpeq_epi16(highWeights, fullWeight), lanes.stored);
    return _mm256_packus_epi16(low, high);
}

// Eight pixels from at, from their values now; false when their coverage is all zero.
VELMO_AVX2 bool CoverEight(const uint8_t* first, const uint8_t* covers, int32_t at, const CoverLanes& lanes,
                           __m256i& result)
{
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(covers + at));
    // On false, result is left unset, so the caller must not store it.
    if (_mm_cvtsi128_si64(bytes) == 0)
        return false;
    result = CoverEightPixels(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + at * 4)), bytes, lanes);
    return true;
}

// Four to seven pixels as the first four and the last four, overlapping, in one block of eight:
// both halves are worked out from the pixels' values before either is stored, so the pixels
// they share get the same bytes from each.
VELMO_AVX2 void CoverFewCells(uint8_t* first, int32_t count, const uint8_t* covers, const CoverLanes& lanes)
{
    // Reads four coverage bytes at each end, through memcpy because covers has no alignment to
    // rely on. count must be 4 to 7: at 5, the head is pixels 0..3 and the tail pixels 1..4.
    int32_t head, tail;
    __builtin_memcpy(&head, covers, 4);
    __builtin_memcpy(&tail, covers + count - 4, 4);
    if ((head | tail) == 0)
        return;
    uint8_t* const tailAt = first + (count - 4) * 4;
    // The tail goes into the upper half and the head into the lower, the same order as the
    // coverage bytes below. CoverEightPixels then treats them as eight neighbouring pixels.
    const __m256i d = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tailAt)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(first)));
    const __m256i result = CoverEightPixels(d, _mm_unpacklo_epi32(_mm_cvtsi32_si128(head), _mm_cvtsi32_si128(tail)),
                                            lanes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first), _mm256_castsi256_si128(result));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tailAt), _mm256_extracti128_si256(result, 1));
}

VELMO_AVX2_ENTRY void CoverCells32Avx2(uint8_t* first, int32_t count, const uint8_t* covers, uint32_t colorValue,
                                       int32_t alpha)
{
    // Three sizes: under four pixels go to the narrower kernel, four to seven are covered by two
    // overlapping groups of four, and from eight on whole registers are used.
    if (count < 4) {
        gNarrow.coverCells32(first, count, covers, colorValue, alpha);
        return;
    }
    const CoverLanes lanes{ ColorLanes(colorValue, true), ColorLanes(colorValue, false),
                            _mm_set1_epi16(static_cast<short>(alpha)) };
    if (count < 8) {
        CoverFewCells(first, count, covers, lanes);
        return;
    }
    // The last eight pixels are worked out before anything is stored and stored last: where
    // they overlap the last whole block, both give those pixels the same bytes.
    __m256i last;
    // Whether the last block has any coverage is remembered along with its pixels. If it has none,
    // last holds nothing and the final store is skipped; pixels it shares with the block before
    // have weight 0 there and keep their values.
    const bool lastBlends = CoverEight(first, covers, count - 8, lanes, last);
    for (int32_t i = 0; i + 8 < count; i += 8) {
        __m256i result;
        if (CoverEight(first, covers, i, lanes, result))
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + i * 4), result);
    }
    if (lastBlends)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + (count - 8) * 4), last);
}

// Eight columns at a time: the prefix sum within each half, the first half's total carried
// into the second and the row's into the next block; the table read by one gather of 32-bit
// words, whose low bytes are the entries.
VELMO_AVX2_ENTRY void SweepCoverageRowAvx2(int32_t* covers, int32_t* areas, int32_t count, const uint8_t* table,
                                           bool nonZero, uint8_t* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lowBytes = _mm256_set1_epi32(255);
    const __m256i lastLane = _mm256_set1_epi32(7);
    // Takes the lowest byte of each 32-bit lane to the front of its half; an index of -1 writes a
    // zero byte.
    const __m256i pickBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const int* words = reinterpret_cast<const int*>(table);
    __m256i carry = zero;
    // Runs while i is below count, not while eight columns remain, so there is no tail: a count of
    // 10 takes two blocks and reads, clears and writes 16 columns.
    for (int32_t i = 0; i < count; i += 8) {
        __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(covers + i));
        // The byte shifts stay within each half of the register. Covers 1, 2, 3, 4 become 1, 3, 5,
        // 7 after the first add and 1, 3, 6, 10 after the second.
        sum = _mm256_add_epi32(sum, _mm256_slli_si256(sum, 4));
        sum = _mm256_add_epi32(sum, _mm256_slli_si256(sum, 8));
        const __m256i halfTotal = _mm256_shuffle_epi32(sum, 0xFF);
        // Control 0x08 zeroes the lower half and puts the lower half's total into the upper one,
        // so only columns 4..7 are raised by the sum of columns 0..3.
        sum = _mm256_add_epi32(sum, _mm256_permute2x128_si256(halfTotal, halfTotal, 0x08));
        sum = _mm256_add_epi32(sum, carry);
        // Lane 7 now holds the total of the row so far; it is copied to all lanes for the next
        // block.
        carry = _mm256_permutevar8x32_epi32(sum, lastLane);
        const __m256i area = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(areas + i));
        // Clearing follows the loads of this block, so the buffers are zero again for the next
        // row.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(covers + i), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(areas + i), zero);
        // The arithmetic shift rounds down for negative values too. A sum of 3 with area 256 gives
        // 1536 - 256 = 1280, and 1280 >> 9 = 2; a value of -300 gives -1.
        __m256i index = _mm256_srai_epi32(_mm256_sub_epi32(_mm256_slli_epi32(sum, 9), area), 9);
        // The non-zero rule drops the sign and stops at 255, the last entry of its table. The
        // even-odd rule wraps at 512, so -1 becomes 511. Either way the index stays inside its
        // table.
        if (nonZero)
            index = _mm256_min_epi32(_mm256_abs_epi32(index), lowBytes);
        else
            index = _mm256_and_si256(index, _mm256_set1_epi32(511));
        // The scale of 1 makes the index a byte offset. Each read takes four bytes beginning at
        // the entry, and the mask keeps the first of them.
        const __m256i entries = _mm256_and_si256(_mm256_i32gather_epi32(words, index, 1), lowBytes);
        const __m256i packed = _mm256_shuffle_epi8(entries, pickBytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_unpacklo_epi32(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1)));
    }
}

// Blue, green and red of four pixels T[w][s] + T[255 - w][d]; alpha lanes as they come.
VELMO_AVX2 __m256i MixLanes(__m256i s, __m256i d, __m256i weight)
{
    // With weight 102, s = 200 and d = 50 this is 80 + 30 = 110.
    return _mm256_add_epi16(Div255(_mm256_mullo_epi16(weight, s)),
                            Div255(_mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), weight), d)));
}

// Eight pixels at a time, weights per pixel from Weight (0 = faded by amount, 1 = inside, see
// the SSE2 forms); the destination keeps its alpha.
template <int Weight>
VELMO_AVX2 int32_t MixRow(const uint8_t* source, uint8_t* dest, int32_t count, int32_t cutAmount)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i amount = _mm256_set1_epi16(static_cast<short>(cutAmount));
    // A transparent source pixel may be skipped only if its weight comes out 0. With a positive
    // amount it does not: sA 0 and amount 40 still mix the source colour in at 40.
    const bool skipTransparent = Weight == 1 || cutAmount <= 0;
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * 4));
        if (skipTransparent && _mm256_testz_si256(s, alphaBytes))
            continue;
        __m256i* out = reinterpret_cast<__m256i*>(dest + i * 4);
        const __m256i d = _mm256_loadu_si256(out);
        __m256i halves[2];
        for (int half = 0; half < 2; ++half) {
            const __m256i sLanes = half == 0 ? _mm256_unpacklo_epi8(s, zero) : _mm256_unpackhi_epi8(s, zero);
            const __m256i dLanes = half == 0 ? _mm256_unpacklo_epi8(d, zero) : _mm256_unpackhi_epi8(d, zero);
            const __m256i sourceAlpha = BroadcastAlpha(sLanes);
            // For the faded form the sum lies in -255..510, so it fits a signed lane before the
            // clamp: sA 200 with amount -50 gives 150, with amount 100 it gives 255. For the
            // inside form the weight is sA, or 0 where the destination's alpha is 0, which leaves
            // such pixels as they are.
            const __m256i weight =
                Weight == 0
                    ? _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(sourceAlpha, amount), zero), c255)
                    : _mm256_andnot_si256(_mm256_cmpeq_epi16(BroadcastAlpha(dLanes), zero), sourceAlpha);
            halves[half] = MixLanes(sLanes, dLanes, weight);
        }
        _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_packus_epi16(halves[0], halves[1]), d, alphaBytes));
    }
    return i;
}

VELMO_AVX2_ENTRY void FadedRowAvx2(const uint8_t* source, uint8_t* dest, int32_t count, int32_t amount)
{
    // Beyond 255 either way the clamped weight no longer changes, so limiting the amount alters no
    // pixel. It is needed because MixRow narrows the amount to 16 bits, where 40000 would turn
    // negative.
    const int32_t done = MixRow<0>(source, dest, count, amount < -255 ? -255 : amount > 255 ? 255 : amount);
    gNarrow.fadedRow(source + done * 4, dest + done * 4, count - done, amount);
}

VELMO_AVX2_ENTRY void InsideRowAvx2(const uint8_t* source, uint8_t* dest, int32_t count)
{
    // The inside form takes no amount; the 0 is a filler.
    const int32_t done = MixRow<1>(source, dest, count, 0);
    gNarrow.insideRow(source + done * 4, dest + done * 4, count - done);
}

// See Behind2 of the SSE2 kernels.
VELMO_AVX2_ENTRY void BehindRowAvx2(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * 4));
        if (_mm256_testz_si256(s, alphaBytes))
            continue;
        __m256i* out = reinterpret_cast<__m256i*>(dest + i * 4);
        const __m256i d = _mm256_loadu_si256(out);
        // A solid destination hides whatever lies behind it.
        if (_mm256_testc_si256(d, alphaBytes))
            continue;
        __m256i halves[2];
        for (int half = 0; half < 2; ++half) {
            const __m256i sLanes = half == 0 ? _mm256_unpacklo_epi8(s, zero) : _mm256_unpackhi_epi8(s, zero);
            const __m256i dLanes = half == 0 ? _mm256_unpacklo_epi8(d, zero) : _mm256_unpackhi_epi8(d, zero);
            const __m256i destAlpha = BroadcastAlpha(dLanes);
            // The blend mask 0x88 replaces the alpha lane of each pixel by 255, so one formula
            // serves both: colours become T[dA][d] + T[255 - dA][s], while alpha becomes dA +
            // T[255 - dA][sA]. With dA = 51, d = 100 and s = 200 the colour is 20 + 160 = 180; a
            // solid source brings the alpha to 51 + 204 = 255.
            const __m256i destWeight = _mm256_blend_epi16(destAlpha, c255, 0x88);
            halves[half] = _mm256_add_epi16(Div255(_mm256_mullo_epi16(destWeight, dLanes)),
                                            Div255(_mm256_mullo_epi16(_mm256_sub_epi16(c255, destAlpha), sLanes)));
        }
        // Source pixels of alpha 0 inside a mixed block keep the destination bytes exactly. The
        // formula would leave their alpha alone but still weigh in the source's colour.
        const __m256i transparent = _mm256_cmpeq_epi32(_mm256_and_si256(s, alphaBytes), zero);
        _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_packus_epi16(halves[0], halves[1]), d, transparent));
    }
    gNarrow.behindRow(source + i * 4, dest + i * 4, count - i);
}

VELMO_AVX2_ENTRY void MinAlphaRowAvx2(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * 4));
        __m256i* out = reinterpret_cast<__m256i*>(dest + i * 4);
        // The colour is the source's even where its alpha is 0; only the alpha byte is the lower
        // of the two, so 200 over 120 gives 120.
        _mm256_storeu_si256(out, _mm256_blendv_epi8(s, _mm256_min_epu8(s, _mm256_loadu_si256(out)), alphaBytes));
    }
    gNarrow.minAlphaRow(source + i * 4, dest + i * 4, count - i);
}

VELMO_AVX2_ENTRY void MinBytesAvx2(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t count)
{
    int32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        // With out equal to first and second five bytes ahead, block 0 reads bytes 0..36 and
        // writes 0..31, and the next block reads from byte 32 on. Bytes a later block needs are
        // therefore still the old ones.
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_min_epu8(a, b));
    }
    gNarrow.minBytes(first + i, second + i, out + i, count - i);
}

VELMO_AVX2_ENTRY void MaxBytesAvx2(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t count)
{
    int32_t i = 0;
    // The same order of reads and writes as in MinBytesAvx2, and for the same reason.
    for (; i + 32 <= count; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_max_epu8(a, b));
    }
    gNarrow.maxBytes(first + i, second + i, out + i, count - i);
}

VELMO_AVX2_ENTRY void TintInvertAlphaRowAvx2(uint8_t* pixels, int32_t count, uint32_t colorValue)
{
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    // The top byte is masked off, or it would be ORed into the new alpha.
    const __m256i color = _mm256_set1_epi32(static_cast<int>(colorValue & 0xFFFFFFu));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(pixels + i * 4);
        // andnot inverts the pixel and keeps its alpha byte, and inverting a byte is 255 minus it:
        // alpha 200 becomes 55. The colour bytes come out zero, ready for the OR.
        const __m256i inverted = _mm256_andnot_si256(_mm256_loadu_si256(at), alphaBytes);
        _mm256_storeu_si256(at, _mm256_or_si256(inverted, color));
    }
    gNarrow.tintInvertAlphaRow(pixels + i * 4, count - i, colorValue);
}

VELMO_AVX2_ENTRY void SubtractAlphaRowAvx2(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * 4));
        __m256i* out = reinterpret_cast<__m256i*>(dest + i * 4);
        const __m256i d = _mm256_loadu_si256(out);
        // Unsigned saturation stops at 0, so alpha 100 less 150 is 0 and does not wrap. The
        // subtraction covers the colours as well, but the blend takes only the alpha.
        _mm256_storeu_si256(out, _mm256_blendv_epi8(d, _mm256_subs_epu8(d, s), alphaBytes));
    }
    gNarrow.subtractAlphaRow(source + i * 4, dest + i * 4, count - i);
}

VELMO_AVX2_ENTRY void MixRowsAvx2(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t bytes,
                                  uint32_t weight)
{
    // weight has to be 0..255; the two weights then add up to 255 and each product fits its lane.
    const __m256i weights = _mm256_set1_epi16(static_cast<short>(weight));
    const __m256i inverse = _mm256_set1_epi16(static_cast<short>(255 - weight));
    int32_t j = 0;
    for (; j + 16 <= bytes; j += 16) {
        // Widening 16 bytes straight to 16 lanes keeps them in order, unlike unpacking, so the two
        // halves can simply be packed again. Nothing here depends on pixels: bytes need not be a
        // multiple of four.
        const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + j)));
        const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(second + j)));
        const __m256i mixed =
            _mm256_add_epi16(Div255(_mm256_mullo_epi16(inverse, a)), Div255(_mm256_mullo_epi16(weights, b)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm_packus_epi16(_mm256_castsi256_si128(mixed), _mm256_extracti128_si256(mixed, 1)));
    }
    gNarrow.mixRows(first + j, second + j, out + j, bytes - j, weight);
}

VELMO_AVX2_ENTRY void AddRow16Avx2(uint16_t* sums, const uint8_t* row, int32_t bytes)
{
    int32_t j = 0;
    for (; j + 16 <= bytes; j += 16) {
        __m256i* out = reinterpret_cast<__m256i*>(sums + j);
        // A window of up to 128 rows adds up to at most 128 * 255 = 32640 in a lane.
        const __m256i in = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j)));
        _mm256_storeu_si256(out, _mm256_add_epi16(_mm256_loadu_si256(out), in));
    }
    gNarrow.addRow16(sums + j, row + j, bytes - j);
}

// Sixteen 16-bit quotients as sixteen bytes, in order.
VELMO_AVX2 __m128i DivideSums(__m256i sums, __m256i multiplier, __m128i shift)
{
    // mulhi is the >> 16 of the BoxDivider formula and the shift its second step. The multiplier
    // has to fit in 16 bits, as the callers narrow it to a lane. Quotients of whole windows are at
    // most 255, so the packing does not saturate.
    const __m256i quotients = _mm256_srl_epi16(_mm256_mulhi_epu16(sums, multiplier), shift);
    return _mm_packus_epi16(_mm256_castsi256_si128(quotients), _mm256_extracti128_si256(quotients, 1));
}

// Stores four pixels. With alphaOnly the target's current bytes are read first and only their
// alphas replaced, at the price of a load and a blend.
VELMO_AVX2 void StoreBytes(uint8_t* target, __m128i bytes, bool alphaOnly)
{
    __m128i* out = reinterpret_cast<__m128i*>(target);
    if (alphaOnly)
        bytes = _mm_blendv_epi8(_mm_loadu_si128(out), bytes, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    _mm_storeu_si128(out, bytes);
}

VELMO_AVX2_ENTRY void BoxStepDownAvx2(uint16_t* sums, uint8_t* target, const uint8_t* entering,
                                      const uint8_t* leaving, int32_t bytes, BoxDivider divide, bool alphaOnly)
{
    const __m256i multiplier = _mm256_set1_epi16(static_cast<short>(divide.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(divide.shift));
    int32_t j = 0;
    // Two registers of sums per round. Within each, the order is fixed: the current sums are
    // divided for this row, and only then does the window move on by one row.
    for (; j + 32 <= bytes; j += 32) {
        for (int half = 0; half < 32; half += 16) {
            __m256i* sum = reinterpret_cast<__m256i*>(sums + j + half);
            const __m256i current = _mm256_loadu_si256(sum);
            // The target is stored before entering and leaving are read, so a target sharing those
            // bytes would feed blurred values into the sums.
            StoreBytes(target + j + half, DivideSums(current, multiplier, shift), alphaOnly);
            const __m256i in =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + j + half)));
            const __m256i out =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + j + half)));
            // 16-bit addition wraps, so the order of adding and subtracting does not matter: once
            // both are done, the lane is the window's true sum again.
            _mm256_storeu_si256(sum, _mm256_sub_epi16(_mm256_add_epi16(current, in), out));
        }
    }
    for (; j + 16 <= bytes; j += 16) {
        __m256i* sum = reinterpret_cast<__m256i*>(sums + j);
        const __m256i current = _mm256_loadu_si256(sum);
        StoreBytes(target + j, DivideSums(current, multiplier, shift), alphaOnly);
        const __m256i in = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + j)));
        const __m256i out = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + j)));
        _mm256_storeu_si256(sum, _mm256_sub_epi16(_mm256_add_epi16(current, in), out));
    }
    gNarrow.boxStepDown(sums + j, target + j, entering + j, leaving + j, bytes - j, divide, alphaOnly);
}

// Writes count running totals of four 16-bit channels to out, starting from carry, and returns the
// last total in both halves of the register. The incoming carry must have that same doubled form.
// step is 0 to repeat one pixel or 4 to walk along a row; the block loops assume exactly these.
// With count 0 nothing is written and carry comes back.
VELMO_AVX2 __m128i PrefixSums(const uint8_t* pixels, int32_t step, int32_t count, uint16_t* out, __m128i carry)
{
    int32_t i = 0;
    if (step == 0) {
        int32_t one;
        __builtin_memcpy(&one, pixels, 4);
        const __m128i pixel = _mm_cvtepu8_epi16(_mm_cvtsi32_si128(one));
        // One and two times the pixel, so that each pass adds two copies: the totals are carry + p
        // and carry + 2p, and the second is the next carry.
        const __m128i pair = _mm_unpacklo_epi64(pixel, _mm_add_epi16(pixel, pixel));
        for (; i + 2 <= count; i += 2) {
            const __m128i v = _mm_add_epi16(pair, carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), v);
            carry = _mm_unpackhi_epi64(v, v);
        }
    } else {
        // Four pixels' sums are worked out apart from the running total, which then takes one
        // add per four pixels instead of a chain through every pixel.
        for (; i + 4 <= count; i += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4));
            __m128i front = _mm_cvtepu8_epi16(four);
            __m128i back = _mm_cvtepu8_epi16(_mm_unpackhi_epi64(four, four));
            front = _mm_add_epi16(front, _mm_slli_si128(front, 8));
            // Traced for one channel with pixels 1, 2, 3, 4 and a carry of 10: front is 1, 3; back
            // is 3, 7 and, with front's total 3 added, 6, 10. Stored are 11, 13, 16, 20, and the
            // carry becomes 20.
            back = _mm_add_epi16(_mm_add_epi16(back, _mm_slli_si128(back, 8)), _mm_unpackhi_epi64(front, front));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_add_epi16(front, carry));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4 + 8), _mm_add_epi16(back, carry));
            carry = _mm_add_epi16(carry, _mm_unpackhi_epi64(back, back));
        }
        for (; i + 2 <= count; i += 2) {
            __m128i v = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + i * 4)));
            v = _mm_add_epi16(_mm_add_epi16(v, _mm_slli_si128(v, 8)), carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), v);
            carry = _mm_unpackhi_epi64(v, v);
        }
    }
    // One pixel left over. It is read as four bytes, since a wider load would run past the last
    // pixel; i * step stays 0 for a repeated pixel. The doubling afterwards restores the form the
    // next call expects.
    if (i < count) {
        int32_t one;
        __builtin_memcpy(&one, pixels + i * step, 4);
        carry = _mm_add_epi16(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(one)), carry);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * 4), carry);
        carry = _mm_unpacklo_epi64(carry, carry);
    }
    return carry;
}

VELMO_AVX2_ENTRY void BoxRowPassAvx2(uint16_t* prefix, const uint8_t* source, uint8_t* row, int32_t width, int32_t before,
                                     int32_t after, BoxDivider divide, bool alphaOnly)
{
    // Running sums as in the SSE2 pass (they are one long dependency chain).
    const int32_t n = before + 1 + after;
    // Entry k of prefix is the sum of the first k padded pixels, so entry 0 is zero. The three
    // calls append the copies of the first pixel, the row and the copies of the last, each going
    // on from the carry before. That fills before + width + after + 1 entries, which is width + n.
    // width must be at least 1.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(prefix), _mm_setzero_si128());
    __m128i carry = PrefixSums(source, 0, before, prefix + 4, _mm_setzero_si128());
    carry = PrefixSums(source, 4, width, prefix + (before + 1) * 4, carry);
    PrefixSums(source + (width - 1) * 4, 0, after, prefix + (before + width + 1) * 4, carry);
    const __m256i multiplier = _mm256_set1_epi16(static_cast<short>(divide.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(divide.shift));
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        // A window's sum is entry x + n less entry x. For one channel of 10, 20, 30 with before =
        // after = 1 the entries are 0, 10, 20, 40, 70, 100 and the sums 40, 60, 80, so dividing by
        // 3 gives 13, 20, 26. Entries may have wrapped past 65535; the 16-bit difference is still
        // right.
        const __m256i ahead = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + (x + n) * 4));
        const __m256i behind = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + x * 4));
        StoreBytes(row + x * 4, DivideSums(_mm256_sub_epi16(ahead, behind), multiplier, shift), alphaOnly);
    }
    // The last one to three pixels are finished here and not by the narrower kernel, which would
    // have to build the prefix sums again. The cast to 16 bits drops the borrow of a wrapped
    // difference, and alphaOnly starts at channel 3, the alpha.
    for (; x < width; ++x) {
        for (int c = alphaOnly ? 3 : 0; c < 4; ++c) {
            const uint32_t sum = static_cast<uint16_t>(prefix[(x + n) * 4 + c] - prefix[x * 4 + c]);
            row[x * 4 + c] = static_cast<uint8_t>((sum * divide.multiplier) >> 16 >> divide.shift);
        }
    }
}

VELMO_AVX2_ENTRY void WeightedAddAvx2(int32_t* sums, const uint8_t* samples, int32_t count, int32_t weight)
{
    const __m256i weights = _mm256_set1_epi32(weight);
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i in = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + x)));
        __m256i* at = reinterpret_cast<__m256i*>(sums + x);
        // One step adds at most 255 * 128 = 32640, so a 32-bit sum has room for more than 65,000
        // of them.
        _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), _mm256_mullo_epi32(in, weights)));
    }
    gNarrow.weightedAdd(sums + x, samples + x, count - x, weight);
}

VELMO_AVX2 __m256i DivideEight(const int32_t* sums, __m256 reciprocal)
{
    const __m256 values = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums)));
    // The half added to the sum guards exact multiples. With a reciprocal near 1/9, a sum of 99
    // might come out just under 11 and truncate to 10; 99.5 / 9 is about 11.06 and gives 11. Sums
    // are exact as floats up to 2^24.
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(values, _mm256_set1_ps(0.5f)), reciprocal));
}

// T[255 - w][a] + T[w][b] in every lane.
VELMO_AVX2 __m256i Between(__m256i a, __m256i b, __m256i weight)
{
    // MixLanes with the weight on the other side: 0 returns a and 255 returns b.
    return _mm256_add_epi16(Div255(_mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), weight), a)),
                            Div255(_mm256_mullo_epi16(weight, b)));
}

// Per-pixel weights in the low 16 bits of 32-bit lanes, spread over the four channel lanes of
// the pixels that unpacking the low (first) or high (second) bytes gives.
VELMO_AVX2 void SpreadWeights(__m256i weights, __m256i& low, __m256i& high)
{
    // Copies the weight into both 16-bit halves of its lane, then doubles the lane, which gives
    // four equal channel weights per pixel. It needs the upper 16 bits clear on entry.
    const __m256i pairs = _mm256_or_si256(weights, _mm256_slli_epi32(weights, 16));
    low = _mm256_unpacklo_epi32(pairs, pairs);
    high = _mm256_unpackhi_epi32(pairs, pairs);
}

// The source pixels at eight left indexes (rising, at most the last) and their right
// neighbours (the next pixel, or the last one again at the row's end). Where the eight lie
// within sixteen pixels that are not the row's last, both sets are picked out of two registers
// of consecutive pixels; otherwise they are gathered, which is several times slower.
VELMO_AVX2 void PickNeighbours(const uint8_t* source, int32_t sourceWidth, __m256i left, __m256i& a, __m256i& b)
{
    const int32_t first = _mm256_cvtsi256_si32(left);
    const int32_t spread = _mm256_extract_epi32(left, 7) - first;
    // Lane 7 is the largest index because the indexes rise. A spread below 16 puts the left pixels
    // at first..first + 15 and the right ones at first + 1..first + 16; the second test keeps that
    // last pixel inside the row, so no clamping is needed on this path.
    if (spread < 16 && first + 16 < sourceWidth) {
        const uint8_t* run = source + static_cast<size_t>(first) * 4;
        const __m256i offset = _mm256_sub_epi32(left, _mm256_set1_epi32(first));
        // The permutation uses only the low three bits of an index, so it is run on both registers
        // and the mask chooses: offset 11 takes lane 3 of the second one.
        const __m256i upper = _mm256_cmpgt_epi32(offset, _mm256_set1_epi32(7));
        const __m256i* from = reinterpret_cast<const __m256i*>(run);
        const __m256i* next = reinterpret_cast<const __m256i*>(run + 4);
        a = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(from), offset),
                               _mm256_permutevar8x32_epi32(_mm256_loadu_si256(from + 1), offset), upper);
        b = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(next), offset),
                               _mm256_permutevar8x32_epi32(_mm256_loadu_si256(next + 1), offset), upper);
        return;
    }
    // Here left may be the row's last pixel, so the right index is held at sourceWidth - 1 and the
    // pixel is mixed with itself.
    const int* pixels = reinterpret_cast<const int*>(source);
    const __m256i last = _mm256_set1_epi32(sourceWidth - 1);
    a = _mm256_i32gather_epi32(pixels, left, 4);
    b = _mm256_i32gather_epi32(pixels, _mm256_min_epi32(_mm256_add_epi32(left, _mm256_set1_epi32(1)), last), 4);
}

// Eight pixels at a time while every position of the row fits 31 bits: both neighbours are
// picked by index and mixed in the lanes. Farther positions (sources wider than 32767 pixels)
// take the narrower form.
VELMO_AVX2_ENTRY void InterpolateRowAvx2(const uint8_t* source, int32_t sourceWidth, uint8_t* out, int32_t count,
                                         int64_t position, int64_t step)
{
    const int64_t limit = 0x7FFFFFFF;
    int32_t i = 0;
    // Keeps the lane arithmetic within 31 bits. The bound on step comes before the product, so 8 *
    // step fits a lane and count * step cannot overflow 64 bits. When a test fails, i stays 0 and
    // the narrower kernel takes the whole row.
    if (count >= 8 && step >= 0 && position <= limit && step <= limit / 8 &&
        position + static_cast<int64_t>(count) * step <= limit) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i last = _mm256_set1_epi32(sourceWidth - 1);
        const __m256i byteMask = _mm256_set1_epi32(255);
        const __m256i advance = _mm256_set1_epi32(static_cast<int>(8 * step));
        // Lane k starts at position + k * step, and each pass moves the eight lanes on by 8 *
        // step.
        __m256i at = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(position)),
                                      _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                         _mm256_set1_epi32(static_cast<int>(step))));
        for (; i + 8 <= count; i += 8, at = _mm256_add_epi32(at, advance)) {
            // Positions have 16 fraction bits. For 0x28040 the left pixel is 2 and the weight,
            // taken from bits 8..15, is 0x80 = 128; the lowest eight bits play no part.
            const __m256i left = _mm256_min_epi32(_mm256_srli_epi32(at, 16), last);
            __m256i a, b;
            PickNeighbours(source, sourceWidth, left, a, b);
            __m256i lowWeights, highWeights;
            SpreadWeights(_mm256_and_si256(_mm256_srli_epi32(at, 8), byteMask), lowWeights, highWeights);
            const __m256i low = Between(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), lowWeights);
            const __m256i high = Between(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), highWeights);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4), _mm256_packus_epi16(low, high));
        }
        // The narrower kernel counts from its own first pixel, so the position is moved past the i
        // pixels already written.
        position += static_cast<int64_t>(i) * step;
    }
    gNarrow.interpolateRow(source, sourceWidth, out + i * 4, count - i, position, step);
}

// Eight pixels: the shares plus T[inverse][channel] in the colour lanes, and the alpha bytes
// added with saturation, which is min(255, A + alpha).
VELMO_AVX2_ENTRY void OverRun32Avx2(uint8_t* pixels, int32_t count, const uint32_t shares[3], uint32_t inverse,
                                    uint32_t alpha)
{
    const __m256i zero = _mm256_setzero_si256();
    // set_epi16 lists the highest lane first, so from the bottom the lanes are blue, green, red
    // and 0, the order of the bytes in memory.
    const __m256i share = _mm256_broadcastsi128_si256(
        _mm_set_epi16(0, static_cast<short>(shares[0]), static_cast<short>(shares[1]), static_cast<short>(shares[2]), 0,
                      static_cast<short>(shares[0]), static_cast<short>(shares[1]), static_cast<short>(shares[2])));
    const __m256i weight = _mm256_set1_epi16(static_cast<short>(inverse));
    // The alpha sits in the top byte with zeros below it, so the saturating add leaves the colour
    // bytes alone.
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(alpha << 24));
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(pixels + i * 4);
        const __m256i d = _mm256_loadu_si256(at);
        // With alpha 85 and inverse 170, a colour channel of 30 has share 10 and a destination of
        // 150 adds 100, which makes 110. The packed alpha byte of this sum is discarded in favour
        // of the saturated one.
        const __m256i low = _mm256_add_epi16(share, Div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), weight)));
        const __m256i high = _mm256_add_epi16(share, Div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), weight)));
        _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_packus_epi16(low, high), _mm256_adds_epu8(d, alphas), alphaBytes));
    }
    gNarrow.overRun32(pixels + i * 4, count - i, shares, inverse, alpha);
}

// The 5-bit or 6-bit channels of sixteen words, widened to bytes as the scalar blends widen them.
struct Channels16 {
    __m256i red, green, blue;
};

// Widening shifts the field up and leaves the low bits zero, so the brightest red is 31 << 3 =
// 248, not 255. The 5-6-5 word 0xF81F becomes red 248, green 0, blue 248.
VELMO_AVX2 Channels16 Widen16(__m256i words, bool fiveFive)
{
    const __m256i five = _mm256_set1_epi16(0x1F);
    Channels16 c;
    if (fiveFive) {
        // The mask drops the unused top bit of a 5-5-5 word. In 5-6-5 red is the top field, and
        // the logical shift alone isolates it.
        c.red = _mm256_slli_epi16(_mm256_and_si256(_mm256_srli_epi16(words, 10), five), 3);
        c.green = _mm256_slli_epi16(_mm256_and_si256(_mm256_srli_epi16(words, 5), five), 3);
    } else {
        c.red = _mm256_slli_epi16(_mm256_srli_epi16(words, 11), 3);
        c.green = _mm256_slli_epi16(_mm256_and_si256(_mm256_srli_epi16(words, 5), _mm256_set1_epi16(0x3F)), 2);
    }
    c.blue = _mm256_slli_epi16(_mm256_and_si256(words, five), 3);
    return c;
}

// Back to words by cutting each channel to its top bits, with no rounding: red 248 gives 0xF800 in
// 5-6-5. Channels must be at most 255, since blue is shifted without a mask. In 5-5-5 the top bit
// of the result is 0.
VELMO_AVX2 __m256i Narrow16(const Channels16& c, bool fiveFive)
{
    const __m256i topFive = _mm256_set1_epi16(0xF8);
    if (fiveFive)
        return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(c.red, topFive), 7),
                                               _mm256_slli_epi16(_mm256_and_si256(c.green, topFive), 2)),
                               _mm256_srli_epi16(c.blue, 3));
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(c.red, topFive), 8),
                                           _mm256_slli_epi16(_mm256_and_si256(c.green, _mm256_set1_epi16(0xFC)), 3)),
                           _mm256_srli_epi16(c.blue, 3));
}

// Sixteen words: each widened channel c becomes share + T[inverse][c].
VELMO_AVX2_ENTRY void OverRun16Avx2(uint16_t* pixels, int32_t count, const uint32_t shares[3], uint32_t inverse,
                                    bool fiveFive)
{
    const __m256i weight = _mm256_set1_epi16(static_cast<short>(inverse));
    const __m256i red = _mm256_set1_epi16(static_cast<short>(shares[0]));
    const __m256i green = _mm256_set1_epi16(static_cast<short>(shares[1]));
    const __m256i blue = _mm256_set1_epi16(static_cast<short>(shares[2]));
    int32_t i = 0;
    // Each channel has a register of its own, so sixteen pixels fit one pass and there is no
    // unpacking order to restore.
    for (; i + 16 <= count; i += 16) {
        __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
        Channels16 c = Widen16(_mm256_loadu_si256(at), fiveFive);
        c.red = _mm256_add_epi16(red, Div255(_mm256_mullo_epi16(c.red, weight)));
        c.green = _mm256_add_epi16(green, Div255(_mm256_mullo_epi16(c.green, weight)));
        c.blue = _mm256_add_epi16(blue, Div255(_mm256_mullo_epi16(c.blue, weight)));
        _mm256_storeu_si256(at, Narrow16(c, fiveFive));
    }
    gNarrow.overRun16(pixels + i, count - i, shares, inverse, fiveFive);
}

// Sixteen cells: weights T[cover][alpha], shares T[w][colour] and T[255 - w][pixel]. A pixel of
// weight 0 is left as it was (a 5-5-5 word keeps its top bit).
VELMO_AVX2_ENTRY void OverCells16Avx2(uint16_t* pixels, int32_t count, const uint8_t* covers, uint32_t colorNoAlpha,
                                      uint32_t alpha, bool fiveFive)
{
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i alphas = _mm256_set1_epi16(static_cast<short>(alpha));
    // Red comes from the low byte here, while the 32-bit kernels take 0xAARRGGBB; mixing up the
    // two would swap red and blue.
    const __m256i red = _mm256_set1_epi16(static_cast<short>(colorNoAlpha & 0xFF));
    const __m256i green = _mm256_set1_epi16(static_cast<short>((colorNoAlpha >> 8) & 0xFF));
    const __m256i blue = _mm256_set1_epi16(static_cast<short>((colorNoAlpha >> 16) & 0xFF));
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i coverWords = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(covers + i)));
        const __m256i weight = Div255(_mm256_mullo_epi16(coverWords, alphas));
        const __m256i unweighted = _mm256_cmpeq_epi16(weight, _mm256_setzero_si256());
        // movemask gives one bit per byte, so -1 means that all sixteen weights are 0 and the
        // block can be left unread.
        if (_mm256_movemask_epi8(unweighted) == -1)
            continue;
        __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i words = _mm256_loadu_si256(at);
        Channels16 c = Widen16(words, fiveFive);
        const __m256i inverse = _mm256_sub_epi16(c255, weight);
        c.red = _mm256_add_epi16(Div255(_mm256_mullo_epi16(red, weight)), Div255(_mm256_mullo_epi16(c.red, inverse)));
        c.green =
            _mm256_add_epi16(Div255(_mm256_mullo_epi16(green, weight)), Div255(_mm256_mullo_epi16(c.green, inverse)));
        c.blue = _mm256_add_epi16(Div255(_mm256_mullo_epi16(blue, weight)), Div255(_mm256_mullo_epi16(c.blue, inverse)));
        // Pixels of weight 0 get their old word back and not the widened and narrowed one.
        _mm256_storeu_si256(at, _mm256_blendv_epi8(Narrow16(c, fiveFive), words, unweighted));
    }
    gNarrow.overCells16(pixels + i, count - i, covers + i, colorNoAlpha, alpha, fiveFive);
}

// Eight palette pixels: the palette colours and the nearest indices are looked up one by one
// (gathers are slower than plain loads on some processors), the blend and the nearest-table
// index (r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3) run in the lanes, and pixels of weight 0
// keep their bytes through a blend rather than a branch per pixel.
VELMO_AVX2_ENTRY void OverPixels8Avx2(uint8_t* pixels, int32_t count, const uint8_t* covers, uint8_t cover,
                                      uint32_t colorNoAlpha, uint32_t alpha, const uint32_t* paletteColors,
                                      const uint8_t* nearest)
{
    // Hands itself over as the blend to use on the 256 possible indices. That inner run is shorter
    // than kPaletteMapRun, so it goes on to the loop below and does not come back here.
    if (OverPixels8ByTable(pixels, count, covers, cover, colorNoAlpha, alpha, paletteColors, nearest, OverPixels8Avx2))
        return;
    const __m256i zero = _mm256_setzero_si256();
    // Blue, green and red in palette order (0xAARRGGBB is B, G, R, A in memory).
    const short red = static_cast<short>(colorNoAlpha & 0xFF);
    const short green = static_cast<short>((colorNoAlpha >> 8) & 0xFF);
    const short blue = static_cast<short>((colorNoAlpha >> 16) & 0xFF);
    const __m256i color = _mm256_broadcastsi128_si256(_mm_set_epi16(0, red, green, blue, 0, red, green, blue));
    // The place values line up with the blue, green, red and alpha lanes; the 0 removes alpha from
    // the index.
    const __m256i placeValues = _mm256_broadcastsi128_si256(_mm_set_epi16(0, 1024, 32, 1, 0, 1024, 32, 1));
    const __m128i alphas = _mm_set1_epi16(static_cast<short>(alpha));
    const __m128i sameCover = _mm_set1_epi8(static_cast<char>(cover));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i coverBytes =
            covers != nullptr ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(covers + i)) : sameCover;
        // The product times 0x8081, shifted down by 16 and then 7, is its floor division by 255.
        // Cover 128 at alpha 200 gives 25600, and 25600 / 255 rounds down to 100.
        const __m128i weights = _mm_srli_epi16(
            _mm_mulhi_epu16(_mm_mullo_epi16(_mm_unpacklo_epi8(coverBytes, _mm_setzero_si128()), alphas),
                            _mm_set1_epi16(static_cast<short>(0x8081))),
            7);
        const __m128i unweighted = _mm_cmpeq_epi16(weights, _mm_setzero_si128());
        if (_mm_movemask_epi8(unweighted) == 0xFFFF)
            continue;
        __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i old = _mm_loadl_epi64(at);
        // Aligned to 32 bytes because the load below requires it.
        alignas(32) uint32_t entryValues[8];
        for (int p = 0; p < 8; ++p)
            entryValues[p] = paletteColors[pixels[i + p]];
        const __m256i four = _mm256_load_si256(reinterpret_cast<const __m256i*>(entryValues));
        __m256i lowWeights, highWeights;
        SpreadWeights(_mm256_cvtepu16_epi32(weights), lowWeights, highWeights);
        const __m256i low = Between(_mm256_unpacklo_epi8(four, zero), color, lowWeights);
        const __m256i high = Between(_mm256_unpackhi_epi8(four, zero), color, highWeights);
        // madd leaves b + 32 g and 1024 r for each pixel, and hadd joins the two. Since low holds
        // pixels 0, 1, 4, 5 and high 2, 3, 6, 7, the results come out in order 0..7. For r = 200,
        // g = 100, b = 50: 25 * 1024 + 12 * 32 + 6 = 25990.
        const __m256i places = _mm256_hadd_epi32(_mm256_madd_epi16(_mm256_srli_epi16(low, 3), placeValues),
                                                 _mm256_madd_epi16(_mm256_srli_epi16(high, 3), placeValues));
        alignas(32) int32_t place[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(place), places);
        // Pixel p goes to byte p of the word, which on a little-endian processor is its place in
        // memory.
        uint64_t found = 0;
        for (int p = 0; p < 8; ++p)
            found |= static_cast<uint64_t>(nearest[place[p]]) << (8 * p);
        const __m128i blended = _mm_cvtsi64_si128(static_cast<long long>(found));
        _mm_storel_epi64(at, _mm_blendv_epi8(blended, old, _mm_packs_epi16(unweighted, unweighted)));
    }
    // A null covers must stay null and not be moved by i, because null is what tells the kernel to
    // use the single cover.
    gNarrow.overPixels8(pixels + i, count - i, covers != nullptr ? covers + i : nullptr, cover, colorNoAlpha, alpha,
                        paletteColors, nearest);
}

// Thirty-two sums at a time. Packing works within each half, so the quotients come out in the
// order 0-3, 8-11, 16-19, 24-27, 4-7, ... and one permutation of 32-bit groups restores it.
VELMO_AVX2_ENTRY void DivideToBytesAvx2(const int32_t* sums, uint8_t* out, int32_t count, float reciprocal)
{
    const __m256 factor = _mm256_set1_ps(reciprocal);
    // Group 1 of the packed register holds sums 8-11 and group 4 holds sums 4-7, so the order
    // begins 0, 4, 1, 5.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int32_t x = 0;
    for (; x + 32 <= count; x += 32) {
        const __m256i first = _mm256_packs_epi32(DivideEight(sums + x, factor), DivideEight(sums + x + 8, factor));
        const __m256i second =
            _mm256_packs_epi32(DivideEight(sums + x + 16, factor), DivideEight(sums + x + 24, factor));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(first, second), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), bytes);
    }
    gNarrow.divideToBytes(sums + x, out + x, count - x, reciprocal);
}

VELMO_AVX2_ENTRY void DivideToAlphaAvx2(const int32_t* sums, uint8_t* pixels, int32_t count, float reciprocal)
{
    const __m256 factor = _mm256_set1_ps(reciprocal);
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(pixels + x * 4);
        // The shift moves the quotient into the alpha byte and drops what lies above eight bits,
        // so quotients must not exceed 255: 256 would become 0.
        const __m256i alphas = _mm256_slli_epi32(DivideEight(sums + x, factor), 24);
        _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), alphas, alphaBytes));
    }
    gNarrow.divideToAlpha(sums + x, pixels + x * 4, count - x, reciprocal);
}

VELMO_AVX2_ENTRY void RampAlphaRowAvx2(const uint8_t* source, uint8_t* dest, int32_t count, const AlphaRamp& ramp)
{
    const __m256i low = _mm256_set1_epi32(ramp.low);
    const __m256 step = _mm256_set1_ps(ramp.step);
    const __m256 top = _mm256_set1_ps(255.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i colourBytes = _mm256_set1_epi32(0x00FFFFFF);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * 4));
        __m256i* out = reinterpret_cast<__m256i*>(dest + i * 4);
        // The alpha comes down as 0..255 and low is subtracted as an integer, so the difference is
        // exact and the multiplication is the only step that can round.
        const __m256 level =
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(s, 24), low)), step);
        // Clamping comes before the rounding. Negative levels are already 0, so adding a half and
        // truncating rounds halves away from zero, and 255.5 still truncates to 255. With low 100
        // and step 4, alpha 130 gives 120, alpha 90 gives 0 and alpha 200 gives 255.
        const __m256 clamped = _mm256_min_ps(_mm256_max_ps(level, _mm256_setzero_ps()), top);
        const __m256i alpha = _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_add_ps(clamped, half)), 24);
        _mm256_storeu_si256(out, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(out), colourBytes), alpha));
    }
    gNarrow.rampAlphaRow(source + i * 4, dest + i * 4, count - i, ramp);
}

} // namespace

// Replaces the entries of a table with the AVX2 forms. The table must arrive filled with the
// narrower kernels, because those finish the rows.
void FillAvx2Kernels(PixelKernels& kernels)
{
    // This copy has to come before the assignments. Taken from a table that already holds the AVX2
    // entries, gNarrow would make a kernel call itself for its tail, and a row of three pixels
    // would never end. gNarrow is shared by all the kernels here, so it must be set before any of
    // them runs.
    gNarrow = kernels;
    kernels.compositeRow = CompositeRowAvx2;
    kernels.overTexelsRow = OverTexelsRowAvx2;
    kernels.blendModeRow[KBM_MULTIPLY] = BlendModeRowAvx2<KBM_MULTIPLY>;
    kernels.blendModeRow[KBM_SCREEN] = BlendModeRowAvx2<KBM_SCREEN>;
    kernels.blendModeRow[KBM_OVERLAY] = BlendModeRowAvx2<KBM_OVERLAY>;
    kernels.blendModeRow[KBM_ADD] = BlendModeRowAvx2<KBM_ADD>;
    kernels.blendModeRow[KBM_DIFFERENCE] = BlendModeRowAvx2<KBM_DIFFERENCE>;
    // The flags are source hue, source saturation and source lightness. The colour mode takes the
    // first two from the source and luminosity only the last, so those two modes are each other's
    // opposite.
    kernels.blendModeRow[KBM_HUE] = HslRowAvx2<KBM_HUE, true, false, false>;
    kernels.blendModeRow[KBM_SATURATION] = HslRowAvx2<KBM_SATURATION, false, true, false>;
    kernels.blendModeRow[KBM_COLOR] = HslRowAvx2<KBM_COLOR, true, true, false>;
    kernels.blendModeRow[KBM_LUMINOSITY] = HslRowAvx2<KBM_LUMINOSITY, false, false, true>;
    kernels.coverRun32 = CoverRun32Avx2;
    kernels.coverCells32 = CoverCells32Avx2;
    kernels.sweepCoverageRow = SweepCoverageRowAvx2;
    kernels.fadedRow = FadedRowAvx2;
    kernels.insideRow = InsideRowAvx2;
    kernels.behindRow = BehindRowAvx2;
    kernels.minAlphaRow = MinAlphaRowAvx2;
    kernels.subtractAlphaRow = SubtractAlphaRowAvx2;
    kernels.mixRows = MixRowsAvx2;
    kernels.interpolateRow = InterpolateRowAvx2;
    kernels.overRun32 = OverRun32Avx2;
    kernels.overRun16 = OverRun16Avx2;
    kernels.overCells16 = OverCells16Avx2;
    kernels.overPixels8 = OverPixels8Avx2;
    kernels.divideToBytes = DivideToBytesAvx2;
    kernels.addRow16 = AddRow16Avx2;
    kernels.boxStepDown = BoxStepDownAvx2;
    kernels.boxRowPass = BoxRowPassAvx2;
    kernels.weightedAdd = WeightedAddAvx2;
    kernels.divideToAlpha = DivideToAlphaAvx2;
    kernels.rampAlphaRow = RampAlphaRowAvx2;
    kernels.minBytes = MinBytesAvx2;
    kernels.maxBytes = MaxBytesAvx2;
    kernels.tintInvertAlphaRow = TintInvertAlphaRowAvx2;
}
