// The SSE2 row kernels: every x86-64 processor has them, so they are the vector floor.
//
// Pixels are widened to 16-bit lanes, two per register. Products of two bytes fit 16 bits, and
// floor(x / 255) for x up to 65535 is (x * 0x8081) >> 23, the high half of one multiply and a
// shift, which reproduces AlphaMulTable exactly.
#include "framework/graphics/images/pixelkernels.h"

#include <emmintrin.h>

#include "framework/graphics/images/pixellanes_sse2.h"

namespace {

using pixel_sse2::BroadcastAlpha;
using pixel_sse2::Div255;
using pixel_sse2::Lanes;
using pixel_sse2::Over2;

// SSE2 has no blend instruction, so the choice is made bit by bit: set mask bits take the first
// value, clear bits the second. A mask must be all ones or all zeros across each unit being
// chosen, otherwise the two values are mixed within a byte.
inline __m128i Select(__m128i mask, __m128i whenSet, __m128i otherwise)
{
    return _mm_or_si128(_mm_and_si128(mask, whenSet), _mm_andnot_si128(mask, otherwise));
}

// The byte mask has one bit per byte, so 0xFFFF means that all four alphas compared equal to zero.
// One pixel with any alpha makes it false, and the callers then work out the whole block.
inline bool AllTransparent(__m128i s, const Lanes& k)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, k.alphaBytes), k.zero)) == 0xFFFF;
}

// The rule of plain compositing for OverRow: the colour to lay over the destination is the
// source's own, so the destination lanes are ignored.
struct Composite {
    static __m128i Color(__m128i s, __m128i, const Lanes&) { return s; }
};

// Mode is a template constant, so each instance keeps just one of these branches. Lanes come in as
// 0..255, and for bytes an xor with 255 equals 255 minus the value. The alpha lanes pass through
// the same arithmetic as the colours.
template <KernelBlendMode Mode>
inline __m128i ModeChannels(__m128i s, __m128i d, const Lanes& k)
{
    if (Mode == KBM_MULTIPLY)
        return Div255(_mm_mullo_epi16(s, d), k);
    // Screen inverts both sides, multiplies and inverts back. For s = d = 128: 127 * 127 = 16129,
    // divided by 255 gives 63, and 255 - 63 = 192.
    if (Mode == KBM_SCREEN)
        return _mm_sub_epi16(k.c255, Div255(_mm_mullo_epi16(_mm_xor_si128(s, k.c255), _mm_xor_si128(d, k.c255)), k));
    if (Mode == KBM_OVERLAY) {
        // Both halves are worked out for every lane, and each one fits a byte only on its own side
        // of the threshold. With d = 127 and s = 255, low is 32385 >> 7 = 253, but with d = 255 it
        // would be 508, a value the select below throws away.
        const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(s, d), 7);
        const __m128i high = _mm_sub_epi16(
            k.c255, _mm_srli_epi16(_mm_mullo_epi16(_mm_xor_si128(s, k.c255), _mm_xor_si128(d, k.c255)), 7));
        // The signed compare is valid because lanes never exceed 255. A destination of 127 takes
        // the darkening half and 128 the lightening one: s = 200 gives 156 over d = 100 and 232
        // over d = 200.
        const __m128i upper = _mm_cmpgt_epi16(d, _mm_set1_epi16(127));
        return _mm_or_si128(_mm_and_si128(upper, high), _mm_andnot_si128(upper, low));
    }
    // The sum is at most 510, far below the sign bit, so the signed minimum that SSE2 offers for
    // 16-bit lanes is enough.
    if (Mode == KBM_ADD)
        return _mm_min_epi16(_mm_add_epi16(s, d), k.c255);
    // Every mode not named above ends here. One of the two saturated subtractions is zero and the
    // other is the distance, so their OR is |s - d| without a signed step.
    return _mm_or_si128(_mm_subs_epu16(s, d), _mm_subs_epu16(d, s));
}

// The mode's colour weighed by the destination's alpha against the source colour.
template <KernelBlendMode Mode>
struct ModeColor {
    // Gives T[dA][mode] + T[255 - dA][s]. Over a transparent destination this is the plain source
    // colour, over a solid one the pure mode colour. The two weights add up to 255 and both
    // quotients are rounded down, so the sum stays within a byte.
    static __m128i Color(__m128i s, __m128i d, const Lanes& k)
    {
        const __m128i destAlpha = BroadcastAlpha(d);
        return _mm_add_epi16(Div255(_mm_mullo_epi16(destAlpha, ModeChannels<Mode>(s, d, k)), k),
                             Div255(_mm_mullo_epi16(_mm_sub_epi16(k.c255, destAlpha), s), k));
    }
};

// The hue, saturation and lightness modes, four pixels per register of floats. Every step is
// the scalar conversion's own single-precision operation in the same order, so each lane
// rounds as the scalar code does; its branches become selects between both sides.
inline __m128 SelectFloat(__m128 mask, __m128 whenSet, __m128 otherwise)
{
    // The sides not chosen may hold NaN or infinity from a division by zero. Because the choice is
    // bitwise, such values vanish instead of spreading as they would through arithmetic.
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

inline __m128i SelectInt(__m128i mask, __m128i whenSet, __m128i otherwise)
{
    return _mm_or_si128(_mm_and_si128(mask, whenSet), _mm_andnot_si128(mask, otherwise));
}

inline __m128 ByteToUnit(__m128i bytes)
{
    // The factor is 1/255 rounded to single precision. Dividing by 255 instead can round
    // differently in the last bit, which is enough to move a later rounding to another byte.
    return _mm_mul_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(0.003921569f));
}

// ChannelToByte: round(c * 255) half away from zero, cut to 0..255 (NaN to 0). Cutting first
// changes no result and keeps the conversion in range.
inline __m128i UnitToByte(__m128 channel)
{
    __m128 x = _mm_mul_ps(channel, _mm_set1_ps(255.0f));
    // The operand order matters: _mm_max_ps returns its second operand when either one is NaN, so
    // zero must come second for NaN to become 0.
    x = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    // Rounding is done by truncating and then testing the remaining fraction. Adding 0.5 before
    // truncating would turn 0.49999997f into 1, and the processor's default rounding takes halves
    // to the even number.
    const __m128i whole = _mm_cvttps_epi32(x);
    const __m128 up = _mm_cmpge_ps(_mm_sub_ps(x, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.5f));
    // The comparison mask reads as -1 where the fraction is at least one half, so subtracting it
    // adds one: 127.5 has whole 127 and fraction 0.5 and becomes 128.
    return _mm_sub_epi32(whole, _mm_castps_si128(up));
}

// Four pixels' values, one 32-bit lane each, every lane in 0..255. Whole bytes are kept between
// the two conversions, so the rounding to bytes is part of the result.
struct Hsl {
    __m128i hue, saturation, lightness;
};

// RgbToHsl of four pixels (bytes B, G, R, A).
inline Hsl PixelsToHsl(__m128i pixels)
{
    const __m128i byte = _mm_set1_epi32(0xFF);
    // The red bytes are kept as integers because grey pixels use them unchanged as their lightness
    // below.
    const __m128i redBytes = _mm_and_si128(_mm_srli_epi32(pixels, 16), byte);
    const __m128 r = ByteToUnit(redBytes);
    const __m128 g = ByteToUnit(_mm_and_si128(_mm_srli_epi32(pixels, 8), byte));
    const __m128 b = ByteToUnit(_mm_and_si128(pixels, byte));
    const __m128 max = _mm_max_ps(r, _mm_max_ps(g, b));
    const __m128 min = _mm_min_ps(r, _mm_min_ps(g, b));
    const __m128 l = _mm_mul_ps(_mm_add_ps(max, min), _mm_set1_ps(0.5f));
    const __m128 delta = _mm_sub_ps(max, min);
    // The saturation divisor is max + min in the dark half and 2 - max - min in the light half.
    // Black and white both divide zero by zero here, and the grey mask at the end removes the NaN.
    // The subtractions must keep their order, since regrouping them changes the rounding.
    const __m128 s = SelectFloat(_mm_cmplt_ps(l, _mm_set1_ps(0.5f)), _mm_div_ps(delta, _mm_add_ps(max, min)),
                                 _mm_div_ps(delta, _mm_sub_ps(_mm_sub_ps(_mm_set1_ps(2.0f), max), min)));
    // Each distance is 0 for the largest channel and 1 for the smallest. Greys have delta 0 and
    // get NaN, which raises no trap under the default floating-point settings and is masked out
    // later.
    const __m128 redDistance = _mm_div_ps(_mm_sub_ps(max, r), delta);
    const __m128 greenDistance = _mm_div_ps(_mm_sub_ps(max, g), delta);
    const __m128 blueDistance = _mm_div_ps(_mm_sub_ps(max, b), delta);
    const __m128 one = _mm_set1_ps(1.0f), three = _mm_set1_ps(3.0f), five = _mm_set1_ps(5.0f);
    // The three candidates place the hue on a circle of six units. Pure green has blue as its
    // minimum and gives 1 + 1 = 2, pure blue gives 3 + 1 = 4, and pure red gives 5 + 1 = 6, the
    // closing point of the circle.
    const __m128 redLargest = SelectFloat(_mm_cmpeq_ps(g, min), _mm_add_ps(five, blueDistance),
                                          _mm_sub_ps(one, greenDistance));
    const __m128 greenLargest = SelectFloat(_mm_cmpeq_ps(b, min), _mm_add_ps(one, redDistance),
                                            _mm_sub_ps(three, blueDistance));
    const __m128 blueLargest = SelectFloat(_mm_cmpeq_ps(r, min), _mm_add_ps(three, greenDistance),
                                           _mm_sub_ps(five, redDistance));
    // Both comparisons are strict, so ties have a fixed winner: blue wins only when it is above
    // both others, and green only when it is above red. Equal red and green therefore use the red
    // formula.
    const __m128 blueWins = _mm_cmplt_ps(_mm_max_ps(r, g), b);
    const __m128 h = SelectFloat(blueWins, blueLargest, SelectFloat(_mm_cmpgt_ps(g, r), greenLargest, redLargest));
    __m128i hue = UnitToByte(_mm_div_ps(h, _mm_set1_ps(6.0f)));
    // Hue 255 is the same point of the circle as 0, so it is folded back. Pure red comes here as 6
    // / 6 = 1, becomes byte 255 and leaves as 0.
    hue = _mm_andnot_si128(_mm_cmpeq_epi32(hue, byte), hue);
    // A grey (which includes black) has no hue or saturation and keeps its red as lightness.
    const __m128i grey = _mm_castps_si128(_mm_cmple_ps(delta, _mm_setzero_ps()));
    Hsl hsl;
    hsl.hue = _mm_andnot_si128(grey, hue);
    hsl.saturation = _mm_andnot_si128(grey, UnitToByte(s));
    hsl.lightness = SelectInt(grey, redBytes, UnitToByte(l));
    return hsl;
}

// HslToRgb of four pixels, as pixels with blue, green and red bytes and alpha 0.
inline __m128i HslToPixels(const Hsl& hsl)
{
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128 l = ByteToUnit(hsl.lightness);
    const __m128 s = ByteToUnit(hsl.saturation);
    // A hue of 255 counts as 0 here too. The largest remaining hue, 254, gives about 5.98 sixths,
    // so the sextant always lies in 0..5 and one of the six masks below matches.
    const __m128 h = _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(hsl.hue, byte)), ByteToUnit(hsl.hue));
    // v is the largest channel of the result and m, worked out next, the smallest. The middle
    // channel moves between them with the fraction of the sextant.
    const __m128 v = SelectFloat(_mm_cmplt_ps(l, _mm_set1_ps(0.5f)), _mm_mul_ps(l, _mm_add_ps(_mm_set1_ps(1.0f), s)),
                                 _mm_sub_ps(_mm_add_ps(l, s), _mm_mul_ps(l, s)));
    const __m128 m = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), l), v);
    const __m128 sixths = _mm_mul_ps(h, _mm_set1_ps(6.0f));
    const __m128i sextant = _mm_cvttps_epi32(sixths);
    const __m128 fraction = _mm_sub_ps(sixths, _mm_cvtepi32_ps(sextant));
    // Multiplying by v after dividing by v looks redundant, but it repeats the scalar rounding and
    // must stay. With v = 0 the division gives NaN, and the v <= 0 mask further down turns those
    // pixels black.
    const __m128 vsf = _mm_mul_ps(_mm_mul_ps(v, _mm_div_ps(_mm_sub_ps(v, m), v)), fraction);
    const __m128 mid1 = _mm_add_ps(m, vsf);
    const __m128 mid2 = _mm_sub_ps(v, vsf);
    // One mask per sextant, set in the lanes whose hue falls there. They stand in for a switch: in
    // sextant 2, for instance, green gets v, blue gets mid1 and red is left with m.
    __m128 in[6];
    for (int i = 0; i < 6; ++i)
        in[i] = _mm_castsi128_ps(_mm_cmpeq_epi32(sextant, _mm_set1_epi32(i)));
    // Sextants 0..5: red v, mid2, m, m, mid1, v; green mid1, v, v, mid2, m, m; blue m, m, mid1, v, v, mid2.
    const __m128 red = SelectFloat(_mm_or_ps(in[0], in[5]), v,
                                   SelectFloat(in[1], mid2, SelectFloat(in[4], mid1, m)));
    const __m128 green = SelectFloat(_mm_or_ps(in[1], in[2]), v,
                                     SelectFloat(in[0], mid1, SelectFloat(in[3], mid2, m)));
    const __m128 blue = SelectFloat(_mm_or_ps(in[3], in[4]), v,
                                    SelectFloat(in[2], mid1, SelectFloat(in[5], mid2, m)));
    // UnitToByte returns 0..255, so the shifted channels cannot overlap and a plain OR joins them.
    // The top byte stays 0.
    __m128i pixels = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(UnitToByte(red), 16), _mm_slli_epi32(UnitToByte(green), 8)),
                                  UnitToByte(blue));
    // Black and white lightness give that grey; v <= 0 gives black.
    const __m128i extreme = _mm_or_si128(_mm_cmpeq_epi32(hsl.lightness, _mm_setzero_si128()),
                                         _mm_cmpeq_epi32(hsl.lightness, byte));
    const __m128i grey = _mm_or_si128(hsl.lightness, _mm_or_si128(_mm_slli_epi32(hsl.lightness, 8),
                                                                  _mm_slli_epi32(hsl.lightness, 16)));
    // This mask comes before the extreme select so that lightness 0 or 255 has the last word:
    // those lanes take the repeated lightness byte whatever the arithmetic gave.
    pixels = _mm_andnot_si128(_mm_castps_si128(_mm_cmple_ps(v, _mm_setzero_ps())), pixels);
    return SelectInt(extreme, grey, pixels);
}

// Each flag says whether that component comes from the source or from the destination. A grey
// source has hue 0 and saturation 0, so taking only its hue gives red at the destination's
// saturation, while taking hue and saturation gives a grey.
template <bool SourceHue, bool SourceSaturation, bool SourceLightness>
inline __m128i HslMix(__m128i s, __m128i d)
{
    const Hsl source = PixelsToHsl(s);
    const Hsl dest = PixelsToHsl(d);
    Hsl mixed;
    mixed.hue = SourceHue ? source.hue : dest.hue;
    mixed.saturation = SourceSaturation ? source.saturation : dest.saturation;
    mixed.lightness = SourceLightness ? source.lightness : dest.lightness;
    return HslToPixels(mixed);
}

// Four pixels over four; the mode colour counts by the destination's alpha as in ModeColor.
template <bool SourceHue, bool SourceSaturation, bool SourceLightness, bool Keep>
int32_t HslRow(const uint8_t* source, uint8_t* dest, int32_t count)
{
    // Returns how many pixels were handled, always a multiple of four, and the caller passes the
    // rest to the scalar row. A count below four handles none.
    const Lanes k;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
        // A block without any source alpha is left unread and unwritten in the destination, which
        // also saves the costly conversions.
        if (AllTransparent(s, k))
            continue;
        __m128i* out = reinterpret_cast<__m128i*>(dest + i * 4);
        const __m128i d = _mm_loadu_si128(out);
        // The conversion needs 32-bit lanes for its floats, so it runs on whole pixels before the
        // block is split into 16-bit halves for the blend.
        const __m128i mode = HslMix<SourceHue, SourceSaturation, SourceLightness>(s, d);
        __m128i halves[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i sLanes = half == 0 ? _mm_unpacklo_epi8(s, k.zero) : _mm_unpackhi_epi8(s, k.zero);
            const __m128i dLanes = half == 0 ? _mm_unpacklo_epi8(d, k.zero) : _mm_unpackhi_epi8(d, k.zero);
            const __m128i modeLanes = half == 0 ? _mm_unpacklo_epi8(mode, k.zero) : _mm_unpackhi_epi8(mode, k.zero);
            const __m128i destAlpha = BroadcastAlpha(dLanes);
            const __m128i color = _mm_add_epi16(Div255(_mm_mullo_epi16(destAlpha, modeLanes), k),
                                                Div255(_mm_mullo_epi16(_mm_sub_epi16(k.c255, destAlpha), sLanes), k));
            halves[half] = Over2<Keep>(sLanes, dLanes, color, k);
        }
        const __m128i mixed = _mm_packus_epi16(halves[0], halves[1]);
        // With Keep the alpha computed by Over2 is stored. Without it the destination's own alpha
        // bytes are put back, so only the colours change.
        _mm_storeu_si128(out, Keep ? mixed : Select(k.alphaBytes, d, mixed));
    }
    return i;
}

// The shared loop of the compositing and channel-wise blend modes. Rule::Color supplies the colour
// to lay down, Over2 blends it by the source alpha, and Keep decides whether the new alpha is
// stored. It returns the number of pixels done, a multiple of four.
template <typename Rule, bool Keep>
int32_t OverRow(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const Lanes k;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
        if (AllTransparent(s, k))
            continue;
        __m128i* out = reinterpret_cast<__m128i*>(dest + i * 4);
        const __m128i d = _mm_loadu_si128(out);
        // Interleaving with zero widens bytes to 16-bit lanes, the first two pixels in the low
        // half and the other two in the high half. The pack below joins them again in the same
        // order.
        const __m128i sLow = _mm_unpacklo_epi8(s, k.zero), sHigh = _mm_unpackhi_epi8(s, k.zero);
        const __m128i dLow = _mm_unpacklo_epi8(d, k.zero), dHigh = _mm_unpackhi_epi8(d, k.zero);
        const __m128i low = Over2<Keep>(sLow, dLow, Rule::Color(sLow, dLow, k), k);
        const __m128i high = Over2<Keep>(sHigh, dHigh, Rule::Color(sHigh, dHigh, k), k);
        const __m128i mixed = _mm_packus_epi16(low, high);
        _mm_storeu_si128(out, Keep ? mixed : Select(k.alphaBytes, d, mixed));
    }
    return i;
}

// Turns the runtime flag into a template choice once per row, so the loop itself has no test.
// Whatever the loop leaves, zero to three pixels, goes to the scalar row with both pointers moved
// on by done pixels of four bytes.
template <typename Rule>
void OverRow(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage,
             void (*scalarRow)(const uint8_t*, uint8_t*, int32_t, bool))
{
    const int32_t done =
        keepCoverage ? OverRow<Rule, true>(source, dest, count) : OverRow<Rule, false>(source, dest, count);
    scalarRow(source + done * 4, dest + done * 4, count - done, keepCoverage);
}

// The scalar table, for the few pixels past the last whole register.
PixelKernels gScalar;

void CompositeRowSse2(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage)
{
    OverRow<Composite>(source, dest, count, keepCoverage, gScalar.compositeRow);
}

// Four source pixels over four destination pixels, with the source colour itself as the colour to
// lay down. The alpha is worked out separately from the colours and replaces the alpha bytes of
// the packed result.
inline __m128i OverTexels4(__m128i s, __m128i d, const Lanes& k)
{
    const __m128i sLow = _mm_unpacklo_epi8(s, k.zero), sHigh = _mm_unpackhi_epi8(s, k.zero);
    const __m128i low = Over2<false>(sLow, _mm_unpacklo_epi8(d, k.zero), sLow, k);
    const __m128i high = Over2<false>(sHigh, _mm_unpackhi_epi8(d, k.zero), sHigh, k);
    // The alphas are added with saturation instead of being blended: 200 over 100 gives 255, not a
    // wrapped 44.
    const __m128i alpha = _mm_adds_epu8(_mm_and_si128(s, k.alphaBytes), _mm_and_si128(d, k.alphaBytes));
    return Select(k.alphaBytes, alpha, _mm_packus_epi16(low, high));
}

void OverTexelsRowSse2(const uint8_t* texels, uint8_t* dest, int32_t count)
{
    const Lanes k;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i * 4));
        if (AllTransparent(s, k))
            continue;
        __m128i* out = reinterpret_cast<__m128i*>(dest + i * 4);
        _mm_storeu_si128(out, OverTexels4(s, _mm_loadu_si128(out), k));
    }
    // Spans of textured polygons are short: the last pixels go through a register too, copied
    // in and out so nothing past the row is read or written.
    const int32_t left = count - i;
    if (left > 0) {
        // The buffers start as zeros, so the unused places are transparent black pixels. With one
        // to three pixels left, 4 to 12 bytes are copied in, and only as many are copied back.
        alignas(16) uint8_t source[16] = {}, target[16] = {};
        __builtin_memcpy(source, texels + i * 4, static_cast<size_t>(left) * 4);
        __builtin_memcpy(target, dest + i * 4, static_cast<size_t>(left) * 4);
        const __m128i mixed = OverTexels4(_mm_load_si128(reinterpret_cast<const __m128i*>(source)),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(target)), k);
        _mm_store_si128(reinterpret_cast<__m128i*>(target), mixed);
        __builtin_memcpy(dest + i * 4, target, static_cast<size_t>(left) * 4);
    }
}

// Mode selects both the vector rule and the scalar row for the tail, so the last pixels of a row
// use the same mode as the others.
template <KernelBlendMode Mode>
void BlendModeRowSse2(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage)
{
    OverRow<ModeColor<Mode>>(source, dest, count, keepCoverage, gScalar.blendModeRow[Mode]);
}

// The three flags drive the vector part, while Mode only picks the scalar row for the tail. The
// two must describe the same blend, or the last pixels of a row would differ from the rest;
// FillSse2Kernels sets the pairs.
template <KernelBlendMode Mode, bool SourceHue, bool SourceSaturation, bool SourceLightness>
void HslRowSse2(const uint8_t* source, uint8_t* dest, int32_t count, bool keepCoverage)
{
    const int32_t done = keepCoverage ? HslRow<SourceHue, SourceSaturation, SourceLightness, true>(source, dest, count)
                                      : HslRow<SourceHue, SourceSaturation, SourceLightness, false>(source, dest, count);
    gScalar.blendModeRow[Mode](source + done * 4, dest + done * 4, count - done, keepCoverage);
}

// Two pixels moved toward the colour by floor((colour - pixel) * w / 65536) with w per lane
// (0..65025): the signed high multiply reads w above 32767 as w - 65536, which the added
// difference makes up for. Full weight stores the colour.
inline __m128i Toward2(__m128i old, __m128i color, __m128i weight, __m128i full, __m128i stored)
{
    const __m128i difference = _mm_sub_epi16(color, old);
    // For old 100, colour 200 and weight 40000, the weight reads as -25536, the high multiply
    // gives -39, and adding the difference of 100 gives 61, the floor of 100 * 40000 / 65536. The
    // arithmetic shift makes the mask that adds the difference only for weights above 32767.
    const __m128i step =
        _mm_add_epi16(_mm_mulhi_epi16(difference, weight), _mm_and_si128(difference, _mm_srai_epi16(weight, 15)));
    // The weight is below 65536, so the step never passes the colour and the result stays a byte.
    // The floor works downwards too: from 100 toward 90 with weight 1 the step is -1, not 0.
    const __m128i moved = _mm_add_epi16(old, step);
    // Full weight needs its own path because the division is by 65536: from 0 to 255 at weight
    // 65025 the step would be 253. Lanes marked full take the stored value instead.
    return _mm_or_si128(_mm_and_si128(full, stored), _mm_andnot_si128(full, moved));
}

// The colour's bytes in 16-bit lanes, twice; with towardOpaque the alpha lane holds 255.
inline __m128i ColorLanes(uint32_t colorValue, bool towardOpaque)
{
    // Pixels that are partly covered move their alpha toward 255, so the alpha lane is forced to
    // opaque for them. Without the flag the colour keeps its own alpha byte, as needed where it is
    // stored whole.
    const __m128i color = _mm_cvtsi32_si128(static_cast<int>(towardOpaque ? colorValue | 0xFF000000u : colorValue));
    const __m128i widened = _mm_unpacklo_epi8(color, _mm_setzero_si128());
    return _mm_unpacklo_epi64(widened, widened);
}

// One weight holds for the whole run. Zero changes nothing, full weight becomes a plain fill with
// the colour value including its alpha byte, and the weights between blend toward the opaque
// colour.
void CoverRun32Sse2(uint8_t* first, int32_t count, uint32_t colorValue, int32_t weight)
{
    if (weight == 0)
        return;
    // The overlapping last block starts at count - 4, so shorter runs cannot use it: it would
    // reach back before the first pixel.
    if (count < 4) {
        gScalar.coverRun32(first, count, colorValue, weight);
        return;
    }
    // The last four pixels are worked out first and stored last, overlapping the last whole
    // block with the same bytes (each pixel's result depends on its own value alone).
    if (weight == 255 * 255) {
        const __m128i value = _mm_set1_epi32(static_cast<int>(colorValue));
        // The strict comparison leaves the final block to the store after the loop. For count = 10
        // the loop fills pixels 0..3 and 4..7, and the last store covers 6..9.
        for (int32_t i = 0; i + 4 < count; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(first + i * 4), value);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + (count - 4) * 4), value);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i color = ColorLanes(colorValue, true);
    // Weights above 32767 wrap to negative numbers in this cast, which is the form Toward2 expects
    // and corrects.
    const __m128i weights = _mm_set1_epi16(static_cast<short>(weight));
    const auto four = [&](int32_t at) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + at * 4));
        const __m128i low = Toward2(_mm_unpacklo_epi8(d, zero), color, weights, zero, zero);
        const __m128i high = Toward2(_mm_unpackhi_epi8(d, zero), color, weights, zero, zero);
        return _mm_packus_epi16(low, high);
    };
    // The last block has to be read before the loop writes. With count = 10 the loop changes
    // pixels 6 and 7, and reading them afterwards would blend them a second time.
    const __m128i last = four(count - 4);
    for (int32_t i = 0; i + 4 < count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + i * 4), four(i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first + (count - 4) * 4), last);
}

// Four columns at a time: the running cover as a prefix sum, each column's value and table
// index, the sums cleared. Four fully covered columns (a shape's inside) take the full
// coverage at once; others are looked up one by one.
void SweepCoverageRowSse2(int32_t* covers, int32_t* areas, int32_t count, const uint8_t* table, bool nonZero,
                          uint8_t* out)
{
    // The table index that means full coverage: 255 under the non-zero rule, where larger values
    // are capped, and 256 under the other rule, where the index runs over 0..511. The table needs
    // at least 256 or 512 entries accordingly.
    const int32_t fullAt = nonZero ? 255 : 256;
    const uint8_t full = table[fullAt];
    const __m128i fullIndex = _mm_set1_epi32(fullAt);
    const __m128i zero = _mm_setzero_si128();
    __m128i carry = zero;
    // Whole blocks are processed up to and past count, so covers, areas and out need room for
    // count rounded up to a multiple of four.
    for (int32_t i = 0; i < count; i += 4) {
        __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(covers + i));
        // Two shifted adds build the prefix sum: a, b, c, d becomes a, a+b, b+c, c+d and then a,
        // a+b, a+b+c, a+b+c+d. The carry adds everything to the left of the block, and the shuffle
        // copies the last total into all lanes for the next one.
        sum = _mm_add_epi32(sum, _mm_slli_si128(sum, 4));
        sum = _mm_add_epi32(sum, _mm_slli_si128(sum, 8));
        sum = _mm_add_epi32(sum, carry);
        carry = _mm_shuffle_epi32(sum, 0xFF);
        const __m128i area = _mm_loadu_si128(reinterpret_cast<const __m128i*>(areas + i));
        // Clearing while reading leaves both arrays empty for the next row, so no separate pass is
        // needed. The values used here are already in registers.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(covers + i), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(areas + i), zero);
        // The cover is scaled by 512, the area taken off and the result scaled back. A cover of
        // 256 with area 0 gives 256, and with area 65536 it gives (131072 - 65536) >> 9 = 128,
        // half covered.
        __m128i index = _mm_srai_epi32(_mm_sub_epi32(_mm_slli_epi32(sum, 9), area), 9);
        if (nonZero) {
            // |value|, capped at 255
            const __m128i sign = _mm_srai_epi32(index, 31);
            // Xor with the sign mask and subtracting it negates only negative lanes, so the
            // winding direction does not matter. A full cover of 256 is then cut to 255, the last
            // index this rule uses.
            index = _mm_sub_epi32(_mm_xor_si128(index, sign), sign);
            const __m128i over = _mm_cmpgt_epi32(index, fullIndex);
            index = _mm_or_si128(_mm_andnot_si128(over, index), _mm_and_si128(over, fullIndex));
        } else {
            // Coverage repeats every 512: one full layer is 256, and a second one on top gives
            // 512, which wraps to 0 and reads as outside again. Negative values wrap into the same
            // range.
            index = _mm_and_si128(index, _mm_set1_epi32(511));
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(index, fullIndex)) == 0xFFFF) {
            __builtin_memset(out + i, full, 4);
            continue;
        }
        alignas(16) int32_t indices[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(indices), index);
        for (int32_t k = 0; k < 4; ++k)
            out[i + k] = table[indices[k]];
    }
}

// Like CoverRun32Sse2, but with a cover byte per pixel. Each weight is alpha * cover, 0..65025, so
// pixels of one block can be untouched, blended or stored whole.
void CoverCells32Sse2(uint8_t* first, int32_t count, const uint8_t* covers, uint32_t colorValue, int32_t alpha)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i color = ColorLanes(colorValue, true);
    // The colour with its own alpha byte, used where the weight is full. The opaque variant above
    // is only the target of partial blends.
    const __m128i stored = ColorLanes(colorValue, false);
    const __m128i alphas = _mm_set1_epi16(static_cast<short>(alpha));
    const __m128i fullWeight = _mm_set1_epi16(static_cast<short>(255 * 255));
    // Four pixels from their values now; false when their coverage is all zero.
    const auto four = [&](int32_t at, __m128i& result) {
        int32_t bytes;
        __builtin_memcpy(&bytes, covers + at, 4);
        if (bytes == 0)
            return false;
        // The product keeps its low 16 bits, which hold all of 255 * 255 when read as unsigned.
        // Two rounds of interleaving then copy each pixel's weight into its four lanes: w0 w0 w1
        // w1 first, then w0 four times and w1 four times.
        const __m128i weights = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), alphas);
        const __m128i pairs = _mm_unpacklo_epi16(weights, weights);
        const __m128i lowWeights = _mm_unpacklo_epi32(pairs, pairs);
        const __m128i highWeights = _mm_unpackhi_epi32(pairs, pairs);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + at * 4));
        // Comparing for equality is a test of bits, so the wrapped sign of the full weight does no
        // harm. Pixels of weight 0 in a mixed block get a step of 0 and are stored back unchanged.
        const __m128i low = Toward2(_mm_unpacklo_epi8(d, zero), color, lowWeights,
                                    _mm_cmpeq_epi16(lowWeights, fullWeight), stored);
        const __m128i high = Toward2(_mm_unpackhi_epi8(d, zero), color, highWeights,
                                     _mm_cmpeq_epi16(highWeights, fullWeight), stored);
        result = _mm_packus_epi16(low, high);
        return true;
    };
    if (count >= 4) {
        // The last four pixels are worked out before anything is stored and stored last: where
        // they overlap the last whole block, both give those pixels the same bytes, so no
        // pixel is left for a step of its own.
        __m128i last;
        // For count = 6 this covers pixels 2..5 and the loop stores 0..3. Pixels 2 and 3 are
        // written twice, so their old values must be read here before the loop changes them.
        const bool lastBlends = four(count - 4, last);
        for (int32_t i = 0; i + 4 < count; i += 4) {
            __m128i result;
            if (four(i, result))
                _mm_storeu_si128(reinterpret_cast<__m128i*>(first + i * 4), result);
        }
        // When the last four covers are all zero, result was never filled in, so the store must be
        // skipped.
        if (lastBlends)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(first + (count - 4) * 4), last);
        return;
    }
    // One to three edge cells: one pixel per step in the low lanes.
    for (int32_t i = 0; i < count; ++i) {
        if (covers[i] == 0)
            continue;
        const int32_t weight = alpha * covers[i];
        const __m128i weights = _mm_set1_epi16(static_cast<short>(weight));
        int32_t pixel;
        __builtin_memcpy(&pixel, first + i * 4, 4);
        // The full mask is made from the scalar weight because all lanes share one pixel's weight.
        // Only the low four lanes carry the pixel, and packing brings them back into the low 32
        // bits.
        const __m128i moved = Toward2(_mm_unpacklo_epi8(_mm_cvtsi32_si128(pixel), zero), color, weights,
                                      _mm_set1_epi16(weight == 255 * 255 ? -1 : 0), stored);
        pixel = _mm_cvtsi128_si32(_mm_packus_epi16(moved, moved));
        __builtin_memcpy(first + i * 4, &pixel, 4);
    }
}

// Eight 16-bit pixels at a time: the channels are widened in their lanes, blended and packed
// back with the same shifts and masks as the scalar words.
void OverRun16Sse2(uint16_t* pixels, int32_t count, const uint32_t shares[3], uint32_t inverse, bool fiveFive)
{
    // Shares hold the colour's ready weighted red, green and blue in that order, and inverse is
    // the weight left to the pixel. A share plus the weighted channel must stay within 255,
    // because blue is shifted into place without a mask.
    const Lanes k;
    const __m128i weight = _mm_set1_epi16(static_cast<short>(inverse));
    const __m128i red = _mm_set1_epi16(static_cast<short>(shares[0]));
    const __m128i green = _mm_set1_epi16(static_cast<short>(shares[1]));
    const __m128i blue = _mm_set1_epi16(static_cast<short>(shares[2]));
    const __m128i five = _mm_set1_epi16(0x1F), six = _mm_set1_epi16(0x3F);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i words = _mm_loadu_si128(at);
        __m128i r, g;
        // The two layouts differ in where red starts and how wide green is: red at bit 10 with
        // five green bits, or red at bit 11 with six. Channels are widened by shifting only, so
        // five-bit 31 becomes 248, not 255.
        if (fiveFive) {
            r = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(words, 10), five), 3);
            g = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(words, 5), five), 3);
        } else {
            r = _mm_slli_epi16(_mm_srli_epi16(words, 11), 3);
            g = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(words, 5), six), 2);
        }
        __m128i b = _mm_slli_epi16(_mm_and_si128(words, five), 3);
        r = _mm_add_epi16(red, Div255(_mm_mullo_epi16(r, weight), k));
        g = _mm_add_epi16(green, Div255(_mm_mullo_epi16(g, weight), k));
        b = _mm_add_epi16(blue, Div255(_mm_mullo_epi16(b, weight), k));
        // The masks drop the bits below each channel's precision so that they do not spill into
        // the channel beneath. The word is rebuilt from three channels, so the top bit of a 5-5-5
        // word comes out as 0.
        const __m128i packed =
            fiveFive ? _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, _mm_set1_epi16(0xF8)), 7),
                                                 _mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xF8)), 2)),
                                    _mm_srli_epi16(b, 3))
                     : _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, _mm_set1_epi16(0xF8)), 8),
                                                 _mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xFC)), 3)),
                                    _mm_srli_epi16(b, 3));
        _mm_storeu_si128(at, packed);
    }
    gScalar.overRun16(pixels + i, count - i, shares, inverse, fiveFive);
}

// Blue, green and red of two pixels T[w][s] + T[255 - w][d], w per pixel in all its lanes.
inline __m128i MixLanes(__m128i s, __m128i d, __m128i weight, const Lanes& k)
{
    return _mm_add_epi16(Div255(_mm_mullo_epi16(weight, s), k), Div255(_mm_mullo_epi16(_mm_sub_epi16(k.c255, weight), d), k));
}

// Four pixels mixed by weights that WeightRule::Of(sLanes, dLanes) gives two pixels at a time;
// the destination keeps its alpha. A weight of 0 leaves a pixel and 255 copies the colour, as
// the scalar rules' own branches do. skipTransparent: a transparent source gives weight 0.
template <typename WeightRule>
int32_t MixRow(const uint8_t* source, uint8_t* dest, int32_t count, const WeightRule& rule, bool skipTransparent)
{
    const Lanes k;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
        // The shortcut holds only if a transparent source always weighs 0, which the caller has to
        // vouch for through skipTransparent.
        if (skipTransparent && AllTransparent(s, k))
            continue;
        __m128i* out = reinterpret_cast<__m128i*>(dest + i * 4);
        const __m128i d = _mm_loadu_si128(out);
        const __m128i sLow = _mm_unpacklo_epi8(s, k.zero), sHigh = _mm_unpackhi_epi8(s, k.zero);
        const __m128i dLow = _mm_unpacklo_epi8(d, k.zero), dHigh = _mm_unpackhi_epi8(d, k.zero);
        // The rule sees the widened lanes and must return each pixel's weight in all four of its
        // lanes, within 0..255; beyond that range 255 - weight would turn negative.
        const __m128i mixed = _mm_packus_epi16(MixLanes(sLow, dLow, rule.Of(sLow, dLow, k), k),
                                               MixLanes(sHigh, dHigh, rule.Of(sHigh, dHigh, k), k));
        _mm_storeu_si128(out, Select(k.alphaBytes, d, mixed));
    }
    return i;
}

// clamp(sA + amount, 0, 255); amount arrives cut to -255..255, which changes no weight.
struct FadedWeight {
    __m128i amount;
    __m128i Of(__m128i s, __m128i, const Lanes& k) const
    {
        // With the amount cut to -255..255 the sum lies in -255..510, so signed 16-bit lanes hold
        // it before it is clamped. An amount of -100 turns alpha 255 into weight 155 and alpha 80
        // into 0.
        return _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(BroadcastAlpha(s), amount), k.zero), k.c255);
    }
};

// sA where the destination has coverage, else 0.
struct InsideWeight {
    __m128i Of(__m128i s, __m128i d, const Lanes& k) const
    {
        // The comparison marks the lanes of pixels whose destination alpha is 0, and the and-not
        // clears their weight, so those pixels keep their value.
        return _mm_andnot_si128(_mm_cmpeq_epi16(BroadcastAlpha(d), k.zero), BroadcastAlpha(s));
    }
};

void FadedRowSse2(const uint8_t* source, uint8_t* dest, int32_t count, int32_t amount)
{
    // The cut must come before the cast to 16 bits: an amount of 65536 would otherwise wrap to 0
    // and fade nothing. Alpha spans only 0..255, so nothing beyond 255 either way can change the
    // clamped weight.
    const int32_t cut = amount < -255 ? -255 : amount > 255 ? 255 : amount;
    // A positive amount gives weight even to transparent source pixels, so blocks of them may be
    // skipped only when the amount is zero or negative.
    const int32_t done = MixRow(source, dest, count, FadedWeight{ _mm_set1_epi16(static_cast<short>(cut)) }, cut <= 0);
    gScalar.fadedRow(source + done * 4, dest + done * 4, count - done, amount);
}

void InsideRowSse2(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const int32_t done = MixRow(source, dest, count, InsideWeight{}, true);
    gScalar.insideRow(source + done * 4, dest + done * 4, count - done);
}

// Colour T[dA][d] + T[255 - dA][s] and alpha dA + T[255 - dA][sA], which is the scalar rule's
// result for a transparent or solid destination too; only a transparent source leaves a pixel.
inline __m128i Behind2(__m128i s, __m128i d, const Lanes& k)
{
    const __m128i destAlpha = BroadcastAlpha(d);
    // In the alpha lane the destination's weight is raised to 255, so its alpha counts in full.
    // With dA = 100 and sA = 200 the new alpha is 100 + T[155][200] = 100 + 121 = 221.
    const __m128i destWeight = Select(k.alphaLanes, k.c255, destAlpha);
    return _mm_add_epi16(Div255(_mm_mullo_epi16(destWeight, d), k),
                         Div255(_mm_mullo_epi16(_mm_sub_epi16(k.c255, destAlpha), s), k));
}

void BehindRowSse2(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const Lanes k;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
        if (AllTransparent(s, k))
            continue;
        __m128i* out = reinterpret_cast<__m128i*>(dest + i * 4);
        const __m128i d = _mm_loadu_si128(out);
        // A solid destination hides whatever lies behind it.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, k.alphaBytes), k.alphaBytes)) == 0xFFFF)
            continue;
        const __m128i mixed = _mm_packus_epi16(Behind2(_mm_unpacklo_epi8(s, k.zero), _mm_unpacklo_epi8(d, k.zero), k),
                                               Behind2(_mm_unpackhi_epi8(s, k.zero), _mm_unpackhi_epi8(d, k.zero), k));
        // A transparent source pixel can still carry colour bytes, and the formula would mix them
        // into a destination that is not solid. Such pixels within a mixed block are put back as
        // they were.
        const __m128i transparent = _mm_cmpeq_epi32(_mm_and_si128(s, k.alphaBytes), k.zero);
        _mm_storeu_si128(out, Select(transparent, d, mixed));
    }
    gScalar.behindRow(source + i * 4, dest + i * 4, count - i);
}

void MinAlphaRowSse2(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
        __m128i* out = reinterpret_cast<__m128i*>(dest + i * 4);
        // The minimum runs over all bytes but is used only for the alpha. The colour bytes are
        // copied from the source, so the destination contributes nothing but its alpha.
        _mm_storeu_si128(out, Select(alphaBytes, _mm_min_epu8(s, _mm_loadu_si128(out)), s));
    }
    gScalar.minAlphaRow(source + i * 4, dest + i * 4, count - i);
}

// Here count is in bytes, not pixels, so the block is sixteen wide and up to fifteen bytes go to
// the scalar kernel.
void MinBytesSse2(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t count)
{
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_min_epu8(a, b));
    }
    gScalar.minBytes(first + i, second + i, out + i, count - i);
}

void MaxBytesSse2(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t count)
{
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_max_epu8(a, b));
    }
    gScalar.maxBytes(first + i, second + i, out + i, count - i);
}

// 255 - A is A xor 255; the colour bytes are replaced whole.
void TintInvertAlphaRowSse2(uint8_t* pixels, int32_t count, uint32_t colorValue)
{
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // The colour's own alpha is removed first, since the OR below would otherwise set bits in the
    // inverted alpha.
    const __m128i color = _mm_set1_epi32(static_cast<int>(colorValue & 0xFFFFFFu));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(pixels + i * 4);
        // The and-not flips every bit of the pixel and keeps only the alpha byte: 0x30 becomes
        // 0xCF, and the colour bytes are left at zero, ready for the new colour.
        const __m128i inverted = _mm_andnot_si128(_mm_loadu_si128(at), alphaBytes);
        _mm_storeu_si128(at, _mm_or_si128(inverted, color));
    }
    gScalar.tintInvertAlphaRow(pixels + i * 4, count - i, colorValue);
}

void SubtractAlphaRowSse2(const uint8_t* source, uint8_t* dest, int32_t count)
{
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
        __m128i* out = reinterpret_cast<__m128i*>(dest + i * 4);
        const __m128i d = _mm_loadu_si128(out);
        // Saturation stops the alpha at 0: 100 minus 150 gives 0 instead of wrapping to 206. The
        // subtracted colour bytes are thrown away by the select.
        _mm_storeu_si128(out, Select(alphaBytes, _mm_subs_epu8(d, s), d));
    }
    gScalar.subtractAlphaRow(source + i * 4, dest + i * 4, count - i);
}

// T[255 - w][a] + T[w][b] in every lane.
inline __m128i Between(__m128i a, __m128i b, __m128i weight, const Lanes& k)
{
    // Weight 0 returns a and 255 returns b exactly. Each product is rounded down on its own, so a
    // mix may fall one below the true value but never above 255.
    return _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_sub_epi16(k.c255, weight), a), k),
                         Div255(_mm_mullo_epi16(weight, b), k));
}

// The length is in bytes and every byte is mixed alike, alpha included. The weight has to be
// within 0..255, so that 255 - weight is not negative.
void MixRowsSse2(const uint8_t* first, const uint8_t* second, uint8_t* out, int32_t bytes, uint32_t weight)
{
    const Lanes k;
    const __m128i weights = _mm_set1_epi16(static_cast<short>(weight));
    int32_t j = 0;
    for (; j + 16 <= bytes; j += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + j));
        const __m128i low = Between(_mm_unpacklo_epi8(a, k.zero), _mm_unpacklo_epi8(b, k.zero), weights, k);
        const __m128i high = Between(_mm_unpackhi_epi8(a, k.zero), _mm_unpackhi_epi8(b, k.zero), weights, k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(low, high));
    }
    gScalar.mixRows(first + j, second + j, out + j, bytes - j, weight);
}

// The source pixels are picked one by one (a pair may straddle the row's end, where both are
// the last pixel); the mixing of four takes a few vector steps instead of 32 lookups.
void InterpolateRowSse2(const uint8_t* source, int32_t sourceWidth, uint8_t* out, int32_t count, int64_t position,
                        int64_t step)
{
    const Lanes k;
    // The clamps below fall back on this index, so the source needs at least one pixel.
    const int64_t last = sourceWidth - 1;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4, position += 4 * step) {
        int32_t lefts[4], rights[4];
        int16_t weights[4];
        for (int p = 0; p < 4; ++p) {
            const int64_t at = position + p * step;
            // Positions carry 16 fraction bits: 0x18000 is one and a half, so the left pixel is 1
            // and the weight 128. Only the right end is clamped, which means that the position
            // must not be negative.
            const int64_t left = at >> 16 < last ? at >> 16 : last;
            __builtin_memcpy(&lefts[p], source + left * 4, 4);
            __builtin_memcpy(&rights[p], source + (left + 1 < last ? left + 1 : last) * 4, 4);
            // The upper eight bits of the fraction become the weight 0..255. From a fraction of
            // 0xFF00 on the right pixel alone counts.
            weights[p] = static_cast<int16_t>((at >> 8) & 255);
        }
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lefts));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rights));
        // Four weights are doubled here and doubled again on the next line, so that each one fills
        // the four lanes of its pixel.
        const __m128i w = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights)));
        const __m128i lowWeights = _mm_unpacklo_epi32(w, w), highWeights = _mm_unpackhi_epi32(w, w);
        const __m128i low = Between(_mm_unpacklo_epi8(a, k.zero), _mm_unpacklo_epi8(b, k.zero), lowWeights, k);
        const __m128i high = Between(_mm_unpackhi_epi8(a, k.zero), _mm_unpackhi_epi8(b, k.zero), highWeights, k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_packus_epi16(low, high));
    }
    // The loop has already moved position past the finished pixels, so the scalar row continues
    // from it. The source pointer stays at the row's start because positions are counted from
    // there.
    gScalar.interpolateRow(source, sourceWidth, out + i * 4, count - i, position, step);
}

// Four pixels: the shares plus T[inverse][channel] in the colour lanes, and the alpha bytes
// added with saturation, which is min(255, A + alpha).
void OverRun32Sse2(uint8_t* pixels, int32_t count, const uint32_t shares[3], uint32_t inverse, uint32_t alpha)
{
    const Lanes k;
    // The shares arrive as red, green, blue, while pixels lie in memory as blue, green, red,
    // alpha. The lanes are listed from the highest down, hence the leading 0 for alpha.
    const __m128i share = _mm_set_epi16(0, static_cast<short>(shares[0]), static_cast<short>(shares[1]),
                                        static_cast<short>(shares[2]), 0, static_cast<short>(shares[0]),
                                        static_cast<short>(shares[1]), static_cast<short>(shares[2]));
    const __m128i weight = _mm_set1_epi16(static_cast<short>(inverse));
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(alpha << 24));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(pixels + i * 4);
        const __m128i d = _mm_loadu_si128(at);
        const __m128i low = _mm_add_epi16(share, Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, k.zero), weight), k));
        const __m128i high = _mm_add_epi16(share, Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, k.zero), weight), k));
        // The alpha constant has zero colour bytes, and only the alpha byte of the saturated sum
        // is used. The alpha lanes of the blend are dropped in turn.
        _mm_storeu_si128(at, Select(k.alphaBytes, _mm_adds_epu8(d, alphas), _mm_packus_epi16(low, high)));
    }
    gScalar.overRun32(pixels + i * 4, count - i, shares, inverse, alpha);
}

// The 5-bit or 6-bit channels of eight words, widened to bytes as the scalar blends widen them.
struct Channels16 {
    __m128i red, green, blue;
};

// Five-bit channels come out as 0..248 and six-bit ones as 0..252, because the low bits stay zero.
// Red of the 5-6-5 layout is the top of the word, so the shift alone isolates it.
inline Channels16 Widen16(__m128i words, bool fiveFive)
{
    const __m128i five = _mm_set1_epi16(0x1F);
    Channels16 c;
    if (fiveFive) {
        c.red = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(words, 10), five), 3);
        c.green = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(words, 5), five), 3);
    } else {
        c.red = _mm_slli_epi16(_mm_srli_epi16(words, 11), 3);
        c.green = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(words, 5), _mm_set1_epi16(0x3F)), 2);
    }
    c.blue = _mm_slli_epi16(_mm_and_si128(words, five), 3);
    return c;
}

// The reverse of Widen16 with the low bits cut off, not rounded. Blue is not masked, so it must
// not exceed 255, and the unused top bit of a 5-5-5 word becomes 0.
inline __m128i Narrow16(const Channels16& c, bool fiveFive)
{
    const __m128i topFive = _mm_set1_epi16(0xF8);
    if (fiveFive)
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(c.red, topFive), 7),
                                         _mm_slli_epi16(_mm_and_si128(c.green, topFive), 2)),
                            _mm_srli_epi16(c.blue, 3));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(c.red, topFive), 8),
                                     _mm_slli_epi16(_mm_and_si128(c.green, _mm_set1_epi16(0xFC)), 3)),
                        _mm_srli_epi16(c.blue, 3));
}

// Weights T[cover][alpha] per pixel; shares T[w][colour] and T[255 - w][pixel]. A pixel of
// weight 0 is left as it was (a 5-5-5 word keeps its top bit).
void OverCells16Sse2(uint16_t* pixels, int32_t count, const uint8_t* covers, uint32_t colorNoAlpha, uint32_t alpha,
                     bool fiveFive)
{
    const Lanes k;
    const __m128i alphas = _mm_set1_epi16(static_cast<short>(alpha));
    // This colour value has red in its lowest byte and blue in the third, the opposite of the
    // 32-bit pixels.
    const __m128i red = _mm_set1_epi16(static_cast<short>(colorNoAlpha & 0xFF));
    const __m128i green = _mm_set1_epi16(static_cast<short>((colorNoAlpha >> 8) & 0xFF));
    const __m128i blue = _mm_set1_epi16(static_cast<short>((colorNoAlpha >> 16) & 0xFF));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(covers + i));
        const __m128i weight = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(eight, k.zero), alphas), k);
        // Small products round down to nothing: cover 1 with alpha 200 gives weight 0. Testing the
        // weight instead of the cover catches these pixels as well.
        const __m128i unweighted = _mm_cmpeq_epi16(weight, k.zero);
        if (_mm_movemask_epi8(unweighted) == 0xFFFF)
            continue;
        __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i words = _mm_loadu_si128(at);
        Channels16 c = Widen16(words, fiveFive);
        const __m128i inverse = _mm_sub_epi16(k.c255, weight);
        c.red = _mm_add_epi16(Div255(_mm_mullo_epi16(red, weight), k), Div255(_mm_mullo_epi16(c.red, inverse), k));
        c.green = _mm_add_epi16(Div255(_mm_mullo_epi16(green, weight), k), Div255(_mm_mullo_epi16(c.green, inverse), k));
        c.blue = _mm_add_epi16(Div255(_mm_mullo_epi16(blue, weight), k), Div255(_mm_mullo_epi16(c.blue, inverse), k));
        // Pixels of weight 0 take their original word back, because a trip through Widen16 and
        // Narrow16 would clear the top bit of a 5-5-5 word.
        _mm_storeu_si128(at, Select(unweighted, words, Narrow16(c, fiveFive)));
    }
    gScalar.overCells16(pixels + i, count - i, covers + i, colorNoAlpha, alpha, fiveFive);
}

// Eight palette pixels: the palette colours and the nearest indices are looked up one by one,
// the blend between them runs in the lanes, and the nearest-table index (r >> 3) * 1024 +
// (g >> 3) * 32 + (b >> 3) is one multiply-add. Pixels of weight 0 are not written.
void OverPixels8Sse2(uint8_t* pixels, int32_t count, const uint8_t* covers, uint8_t cover, uint32_t colorNoAlpha,
                     uint32_t alpha, const uint32_t* paletteColors, const uint8_t* nearest)
{
    // A true result ends the call at once, so it has to mean that the whole run has been dealt
    // with. This function is handed over as an argument along with the run's own parameters.
    if (OverPixels8ByTable(pixels, count, covers, cover, colorNoAlpha, alpha, paletteColors, nearest, OverPixels8Sse2))
        return;
    const Lanes k;
    // Blue, green and red in palette order (0xAARRGGBB is B, G, R, A in memory).
    const __m128i color = _mm_set_epi16(0, static_cast<short>(colorNoAlpha & 0xFF),
                                        static_cast<short>((colorNoAlpha >> 8) & 0xFF),
                                        static_cast<short>((colorNoAlpha >> 16) & 0xFF), 0,
                                        static_cast<short>(colorNoAlpha & 0xFF),
                                        static_cast<short>((colorNoAlpha >> 8) & 0xFF),
                                        static_cast<short>((colorNoAlpha >> 16) & 0xFF));
    // Place values for blue, green, red and alpha of two pixels. Channels of 255, 128 and 8 for
    // red, green and blue shift down to 31, 16 and 1 and give 31744 + 512 + 1 = 32257. The largest
    // index is 32767, so nearest needs 32768 entries.
    const __m128i placeValues = _mm_set_epi16(0, 1024, 32, 1, 0, 1024, 32, 1);
    const __m128i alphas = _mm_set1_epi16(static_cast<short>(alpha));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i coverBytes;
        // Without a cover array the single cover value stands for every pixel, so both cases run
        // through the same code from here on.
        if (covers != nullptr)
            coverBytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(covers + i));
        else
            coverBytes = _mm_set1_epi8(static_cast<char>(cover));
        alignas(16) uint16_t weights[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(weights),
                        Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(coverBytes, k.zero), alphas), k));
        // SSE2 cannot load from scattered addresses, so the palette colours are gathered into an
        // array first and then read as two registers.
        alignas(16) uint32_t entries[8];
        for (int p = 0; p < 8; ++p)
            entries[p] = paletteColors[pixels[i + p]];
        alignas(16) int32_t places[8];
        for (int half = 0; half < 2; ++half) {
            const __m128i four = _mm_load_si128(reinterpret_cast<const __m128i*>(entries + half * 4));
            const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + half * 4));
            const __m128i pairs = _mm_unpacklo_epi16(w, w);
            __m128i sums[2];
            for (int pair = 0; pair < 2; ++pair) {
                const __m128i lanes = pair == 0 ? _mm_unpacklo_epi32(pairs, pairs) : _mm_unpackhi_epi32(pairs, pairs);
                const __m128i entry = pair == 0 ? _mm_unpacklo_epi8(four, k.zero) : _mm_unpackhi_epi8(four, k.zero);
                const __m128i mixed = _mm_add_epi16(Div255(_mm_mullo_epi16(lanes, color), k),
                                                    Div255(_mm_mullo_epi16(_mm_sub_epi16(k.c255, lanes), entry), k));
                // The multiply-add sums neighbouring lanes, so each pixel yields blue + 32 * green
                // in one 32-bit lane and 1024 * red in the next. The largest product, 31 * 1024 =
                // 31744, fits.
                sums[pair] = _mm_madd_epi16(_mm_srli_epi16(mixed, 3), placeValues);
            }
            // Each pixel's two halves (blue + green, red) added.
            const __m128i halves = _mm_castps_si128(
                _mm_shuffle_ps(_mm_castsi128_ps(sums[0]), _mm_castsi128_ps(sums[1]), _MM_SHUFFLE(2, 0, 2, 0)));
            // The first shuffle collected the even lanes of both sums and this one collects the
            // odd ones, so one add completes four table indices in pixel order.
            const __m128i others = _mm_castps_si128(
                _mm_shuffle_ps(_mm_castsi128_ps(sums[0]), _mm_castsi128_ps(sums[1]), _MM_SHUFFLE(3, 1, 3, 1)));
            _mm_store_si128(reinterpret_cast<__m128i*>(places + half * 4), _mm_add_epi32(halves, others));
        }
        // An untouched pixel must keep its index. Sending it through the nearest table could
        // replace it with another entry, even though its colour has not changed.
        for (int p = 0; p < 8; ++p) {
            if (weights[p] != 0)
                pixels[i + p] = nearest[places[p]];
        }
    }
    // The null pointer is passed on as null, because adding the offset to it would make it look
    // like a real cover array.
    gScalar.overPixels8(pixels + i, count - i, covers != nullptr ? covers + i : nullptr, cover, colorNoAlpha, alpha,
                        paletteColors, nearest);
}

// The sums are 16 bits wide and wrap silently. They hold at most 257 rows of 255, which is exactly
// 65535.
void AddRow16Sse2(uint16_t* sums, const uint8_t* row, int32_t bytes)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t j = 0;
    for (; j + 16 <= bytes; j += 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        __m128i* out = reinterpret_cast<__m128i*>(sums + j);
        _mm_storeu_si128(out, _mm_add_epi16(_mm_loadu_si128(out), _mm_unpacklo_epi8(in, zero)));
        _mm_storeu_si128(out + 1, _mm_add_epi16(_mm_loadu_si128(out + 1), _mm_unpackhi_epi8(in, zero)));
    }
    gScalar.addRow16(sums + j, row + j, bytes - j);
}

// Divides by multiplying and keeping the upper 16 bits, then shifting. With multiplier 21846 and
// shift 0, for example, a sum of 765 gives 255, a division by three. The sums are unsigned, so the
// full 16-bit range is usable.
inline __m128i DivideSums(__m128i sums, __m128i multiplier, __m128i shift)
{
    return _mm_srl_epi16(_mm_mulhi_epu16(sums, multiplier), shift);
}

// New bytes into a row: all of them, or only each pixel's alpha.
inline void StoreBytes(uint8_t* target, __m128i bytes, bool alphaOnly)
{
    __m128i* out = reinterpret_cast<__m128i*>(target);
    // The target is read only in this case, to keep its colour bytes while the new alphas go in.
    if (alphaOnly) {
        const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        bytes = _mm_or_si128(_mm_and_si128(bytes, alphaBytes), _mm_andnot_si128(alphaBytes, _mm_loadu_si128(out)));
    }
    _mm_storeu_si128(out, bytes);
}

// One step of a vertical box blur that slides down the image: the row is written from the column
// sums as they stand, and then the sums are moved on by adding the entering row and taking off the
// leaving one. The next call relies on these updated sums.
void BoxStepDownSse2(uint16_t* sums, uint8_t* target, const uint8_t* entering, const uint8_t* leaving,
                     int32_t bytes, BoxDivider divide, bool alphaOnly)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i multiplier = _mm_set1_epi16(static_cast<short>(divide.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(divide.shift));
    int32_t j = 0;
    for (; j + 16 <= bytes; j += 16) {
        __m128i* sum = reinterpret_cast<__m128i*>(sums + j);
        __m128i low = _mm_loadu_si128(sum), high = _mm_loadu_si128(sum + 1);
        // The target is written before entering and leaving are read. Neither of them may share
        // memory with it, or the sums would take in blurred bytes.
        StoreBytes(target + j,
                   _mm_packus_epi16(DivideSums(low, multiplier, shift), DivideSums(high, multiplier, shift)),
                   alphaOnly);
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + j));
        const __m128i out = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + j));
        // The addition may wrap past 65535 for a moment. The subtraction wraps back, so only the
        // final window sum has to fit in 16 bits.
        low = _mm_sub_epi16(_mm_add_epi16(low, _mm_unpacklo_epi8(in, zero)), _mm_unpacklo_epi8(out, zero));
        high = _mm_sub_epi16(_mm_add_epi16(high, _mm_unpackhi_epi8(in, zero)), _mm_unpackhi_epi8(out, zero));
        _mm_storeu_si128(sum, low);
        _mm_storeu_si128(sum + 1, high);
    }
    gScalar.boxStepDown(sums + j, target + j, entering + j, leaving + j, bytes - j, divide, alphaOnly);
}

// Running sums of count pixels from pixels onward (step 4 bytes, or 0 to repeat one pixel),
// two at a time: [p, p + q] plus the sum so far in both halves. Returns the new sum so far.
inline __m128i PrefixSums(const uint8_t* pixels, int32_t step, int32_t count, uint16_t* out, __m128i carry)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    if (step == 0) {
        int32_t one;
        __builtin_memcpy(&one, pixels, 4);
        const __m128i pixel = _mm_unpacklo_epi8(_mm_cvtsi32_si128(one), zero);
        // For a repeated pixel p the pair p, 2p never changes. Each round only adds the carry,
        // whose both halves hold the sum so far.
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
            __m128i front = _mm_unpacklo_epi8(four, zero);
            __m128i back = _mm_unpackhi_epi8(four, zero);
            // Shifting by eight bytes moves a pixel up by one place, so p0, p1 becomes p0, p0 +
            // p1. The back half gets the same treatment and then the front's total on top.
            front = _mm_add_epi16(front, _mm_slli_si128(front, 8));
            back = _mm_add_epi16(_mm_add_epi16(back, _mm_slli_si128(back, 8)), _mm_unpackhi_epi64(front, front));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_add_epi16(front, carry));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4 + 8), _mm_add_epi16(back, carry));
            carry = _mm_add_epi16(carry, _mm_unpackhi_epi64(back, back));
        }
        for (; i + 2 <= count; i += 2) {
            __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + i * 4)), zero);
            v = _mm_add_epi16(_mm_add_epi16(v, _mm_slli_si128(v, 8)), carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), v);
            carry = _mm_unpackhi_epi64(v, v);
        }
    }
    // An odd pixel remains. Its address uses step, so a repeated pixel is read from the same place
    // again, and only eight bytes are stored, so nothing is written past the last sum.
    if (i < count) {
        int32_t one;
        __builtin_memcpy(&one, pixels + i * step, 4);
        carry = _mm_add_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(one), zero), carry);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * 4), carry);
        // The upper half holds no valid total after a single pixel, so the low half is copied into
        // both, the form in which the next call expects its carry.
        carry = _mm_unpacklo_epi64(carry, carry);
    }
    return carry;
}

// A horizontal box blur by differences of running sums, which makes the cost per pixel independent
// of the window. The prefix buffer needs (width + n) * 4 values. All of source is read before the
// first write to row, so blurring in place works.
void BoxRowPassSse2(uint16_t* prefix, const uint8_t* source, uint8_t* row, int32_t width, int32_t before,
                    int32_t after, BoxDivider divide, bool alphaOnly)
{
    const int32_t n = before + 1 + after;
    // The leading zero entry lets the first window subtract nothing. After it come the first pixel
    // repeated before times, the row itself and the last pixel repeated after times, so windows at
    // the edges see the border pixel continued. The row must have at least one pixel.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(prefix), _mm_setzero_si128());
    __m128i carry = PrefixSums(source, 0, before, prefix + 4, _mm_setzero_si128());
    carry = PrefixSums(source, 4, width, prefix + (before + 1) * 4, carry);
    PrefixSums(source + (width - 1) * 4, 0, after, prefix + (before + width + 1) * 4, carry);
    const __m128i multiplier = _mm_set1_epi16(static_cast<short>(divide.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(divide.shift));
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i* ahead = reinterpret_cast<const __m128i*>(prefix + (x + n) * 4);
        const __m128i* behind = reinterpret_cast<const __m128i*>(prefix + x * 4);
        // With before = after = 1 and n = 3, x = 0 takes entry 3 minus entry 0: the border copy,
        // pixel 0 and pixel 1. The running sums may wrap, but the difference is right as long as
        // one window's sum fits in 16 bits.
        const __m128i low = _mm_sub_epi16(_mm_loadu_si128(ahead), _mm_loadu_si128(behind));
        const __m128i high = _mm_sub_epi16(_mm_loadu_si128(ahead + 1), _mm_loadu_si128(behind + 1));
        StoreBytes(row + x * 4,
                   _mm_packus_epi16(DivideSums(low, multiplier, shift), DivideSums(high, multiplier, shift)),
                   alphaOnly);
    }
    for (; x < width; ++x) {
        for (int c = alphaOnly ? 3 : 0; c < 4; ++c) {
            // The operands are promoted to int, so the difference can be negative after a wrap.
            // The cast back to 16 bits gives the same sum as the vector lanes.
            const uint32_t sum = static_cast<uint16_t>(prefix[(x + n) * 4 + c] - prefix[x * 4 + c]);
            // Takes the upper half first and shifts second, the same order as DivideSums, so the
            // tail rounds like the blocks.
            row[x * 4 + c] = static_cast<uint8_t>((sum * divide.multiplier) >> 16 >> divide.shift);
        }
    }
}

// Products of a byte and a weight up to 128 fit 16 bits; they are widened to 32 to add.
void WeightedAddSse2(int32_t* sums, const uint8_t* samples, int32_t count, int32_t weight)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights = _mm_set1_epi16(static_cast<short>(weight));
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + x));
        // The products are widened with zeros, which treats them as unsigned, so the weight must
        // not be negative. At weight 128 the largest product is 255 * 128 = 32640.
        const __m128i products[2] = { _mm_mullo_epi16(_mm_unpacklo_epi8(in, zero), weights),
                                      _mm_mullo_epi16(_mm_unpackhi_epi8(in, zero), weights) };
        __m128i* out = reinterpret_cast<__m128i*>(sums + x);
        for (int half = 0; half < 2; ++half) {
            __m128i* at = out + half * 2;
            _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), _mm_unpacklo_epi16(products[half], zero)));
            _mm_storeu_si128(at + 1, _mm_add_epi32(_mm_loadu_si128(at + 1), _mm_unpackhi_epi16(products[half], zero)));
        }
    }
    gScalar.weightedAdd(sums + x, samples + x, count - x, weight);
}

// Four sums as four 32-bit quotients 0..255.
inline __m128i DivideFour(const int32_t* sums, __m128 reciprocal)
{
    const __m128 values = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums)));
    // The half is added to the sum, not to the quotient, so the result is a floor: with a
    // reciprocal of 1/3, 8 gives 8.5 / 3 = 2.83 and becomes 2. It keeps exact multiples such as 6
    // from dropping to 1 when the reciprocal is rounded a little low.
    return _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(values, _mm_set1_ps(0.5f)), reciprocal));
}

void DivideToBytesSse2(const int32_t* sums, uint8_t* out, int32_t count, float reciprocal)
{
    const __m128 factor = _mm_set1_ps(reciprocal);
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        // Two packs narrow 32 bits to 16 and then to 8, each with saturation, and keep the sixteen
        // results in order.
        const __m128i low = _mm_packs_epi32(DivideFour(sums + x, factor), DivideFour(sums + x + 4, factor));
        const __m128i high = _mm_packs_epi32(DivideFour(sums + x + 8, factor), DivideFour(sums + x + 12, factor));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    gScalar.divideToBytes(sums + x, out + x, count - x, reciprocal);
}

void DivideToAlphaSse2(const int32_t* sums, uint8_t* pixels, int32_t count, float reciprocal)
{
    // Each quotient is shifted into the alpha byte of its pixel and stored with alphaOnly, so the
    // colours stay. The shift would drop bits above 255, so sums and reciprocal must give a byte.
    const __m128 factor = _mm_set1_ps(reciprocal);
    int32_t x = 0;
    for (; x + 4 <= count; x += 4)
        StoreBytes(pixels + x * 4, _mm_slli_epi32(DivideFour(sums + x, factor), 24), true);
    gScalar.divideToAlpha(sums + x, pixels + x * 4, count - x, reciprocal);
}

// Four alphas at a time in single precision, as the table was built. Clamping before the
// rounding gives the same byte: below 0 the ramp is 0 either way, and above 0 half away from
// zero is half up.
void RampAlphaRowSse2(const uint8_t* source, uint8_t* dest, int32_t count, const AlphaRamp& ramp)
{
    const __m128i low = _mm_set1_epi32(ramp.low);
    const __m128 step = _mm_set1_ps(ramp.step);
    const __m128 top = _mm_set1_ps(255.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
        __m128i* out = reinterpret_cast<__m128i*>(dest + i * 4);
        // The ramp is (A - low) * step. With low 50 and step 2, alpha 100 gives 100 and alpha 200
        // gives 300, which the clamp cuts to 255; alphas under 50 go negative and end at 0.
        const __m128 level = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(s, 24), low)), step);
        const __m128 clamped = _mm_min_ps(_mm_max_ps(level, _mm_setzero_ps()), top);
        const __m128i alpha = _mm_slli_epi32(_mm_cvttps_epi32(_mm_add_ps(clamped, half)), 24);
        // The source supplies only its alpha to the ramp, and the colour bytes stay those of the
        // destination.
        _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(out), colourBytes), alpha));
    }
    gScalar.rampAlphaRow(source + i * 4, dest + i * 4, count - i, ramp);
}

} // namespace

// The table must hold the scalar kernels when it arrives. They are saved for the row tails, and
// then the entries listed here are replaced; all others stay as they are.
void FillSse2Kernels(PixelKernels& kernels)
{
    // The copy has to be taken before the first assignment. If it held these SSE2 functions, as
    // after a second call on the same table, a row of three pixels would pass its tail to itself
    // without end.
    gScalar = kernels;
    kernels.compositeRow = CompositeRowSse2;
    kernels.overTexelsRow = OverTexelsRowSse2;
    kernels.blendModeRow[KBM_MULTIPLY] = BlendModeRowSse2<KBM_MULTIPLY>;
    kernels.blendModeRow[KBM_SCREEN] = BlendModeRowSse2<KBM_SCREEN>;
    kernels.blendModeRow[KBM_OVERLAY] = BlendModeRowSse2<KBM_OVERLAY>;
    kernels.blendModeRow[KBM_ADD] = BlendModeRowSse2<KBM_ADD>;
    kernels.blendModeRow[KBM_DIFFERENCE] = BlendModeRowSse2<KBM_DIFFERENCE>;
    // The flags name what the source contributes: hue, saturation, lightness. The colour mode
    // takes the first two from the source, and luminosity takes only the last.
    kernels.blendModeRow[KBM_HUE] = HslRowSse2<KBM_HUE, true, false, false>;
    kernels.blendModeRow[KBM_SATURATION] = HslRowSse2<KBM_SATURATION, false, true, false>;
    kernels.blendModeRow[KBM_COLOR] = HslRowSse2<KBM_COLOR, true, true, false>;
    kernels.blendModeRow[KBM_LUMINOSITY] = HslRowSse2<KBM_LUMINOSITY, false, false, true>;
    kernels.coverRun32 = CoverRun32Sse2;
    kernels.coverCells32 = CoverCells32Sse2;
    kernels.sweepCoverageRow = SweepCoverageRowSse2;
    kernels.overRun16 = OverRun16Sse2;
    kernels.overCells16 = OverCells16Sse2;
    kernels.overRun32 = OverRun32Sse2;
    kernels.overPixels8 = OverPixels8Sse2;
    kernels.fadedRow = FadedRowSse2;
    kernels.insideRow = InsideRowSse2;
    kernels.behindRow = BehindRowSse2;
    kernels.minAlphaRow = MinAlphaRowSse2;
    kernels.subtractAlphaRow = SubtractAlphaRowSse2;
    kernels.mixRows = MixRowsSse2;
    kernels.interpolateRow = InterpolateRowSse2;
    kernels.addRow16 = AddRow16Sse2;
    kernels.boxStepDown = BoxStepDownSse2;
    kernels.boxRowPass = BoxRowPassSse2;
    kernels.weightedAdd = WeightedAddSse2;
    kernels.divideToBytes = DivideToBytesSse2;
    kernels.divideToAlpha = DivideToAlphaSse2;
    kernels.rampAlphaRow = RampAlphaRowSse2;
    kernels.minBytes = MinBytesSse2;
    kernels.maxBytes = MaxBytesSse2;
    kernels.tintInvertAlphaRow = TintInvertAlphaRowSse2;
}
