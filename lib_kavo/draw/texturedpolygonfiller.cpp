// The textured polygon filler: vertices to pixels, the two edge walks, and the span writers.
#include "lib_kavo/draw/texturedpolygonfiller.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/draw/polygonsteps.h"

namespace {

using namespace polygonsteps;

// Spans keep their texels inside the texture, so the division is rarely needed.
int32_t Wrap(int32_t value, int32_t size)
{
    if (value >= 0 && value < size)
        return value;
    // The remainder takes the sign of value: -1 in a size of 4 leaves -1, which becomes 3.
    const int32_t rest = value % size;
    return rest < 0 ? rest + size : rest;
}

template <int32_t kBytes>
uint32_t LoadPixel(const uint8_t* pixel)
{
    if (kBytes == 1)
        return *pixel;
    if (kBytes == 2) {
        uint16_t word;
        // memcpy reads the word without asking for an aligned address.
        std::memcpy(&word, pixel, 2);
        return word;
    }
    return Load32(pixel);
}

// The two-byte case copies the first two bytes of the 32-bit value, which are its low half on a
// little-endian machine.
template <int32_t kBytes>
void StorePixel(uint8_t* pixel, uint32_t value)
{
    if (kBytes == 1)
        *pixel = static_cast<uint8_t>(value);
    else if (kBytes == 2)
        std::memcpy(pixel, &value, 2);
    else
        Store32(pixel, value);
}

// A texel worth drawing by copy, and worth writing into the mask.
template <int32_t kBytes>
bool IsSolid(uint32_t texel)
{
    if (kBytes == 1)
        return texel != 0;
    if (kBytes == 2)
        return (texel & 0x8000) != 0;
    // Half alpha is the threshold: 128 counts as solid, 127 does not.
    return (texel >> 24) > 127;
}

// Walks a span's pixels with their nearest texels. The coordinates run in unsigned words: their
// last step may pass the texture without being read, and must not overflow.
template <int32_t kBytes, class Write>
void ForEachTexel(const TexturedFillState& state, int32_t row, int32_t first, int32_t last, int32_t u, int32_t v,
                  int32_t du, int32_t dv, Write write)
{
    uint8_t* pixel = state.target.PixelAt(first, row);
    // The mask holds one byte per target pixel in rows of exactly target.width bytes, whatever the
    // target's rowBytes. Without a mask the writers get null, so only those called with a mask may
    // read it.
    uint8_t* mask = state.mask ? state.mask + static_cast<ptrdiff_t>(row) * state.target.width + first : nullptr;
    uint32_t textureU = static_cast<uint32_t>(u), textureV = static_cast<uint32_t>(v);
    for (int32_t x = first; x <= last; ++x) {
        // The upper 16 bits select the texel, so 0x00018000 (1.5) reads texel 1. There is no
        // bounds check here: the caller must keep every coordinate that is read inside the
        // texture, as DispatchSpan does by clamping both span ends.
        const uint8_t* texel = state.textureRows[textureV >> 16] + (textureU >> 16) * kBytes;
        write(pixel, mask, x, LoadPixel<kBytes>(texel));
        pixel += kBytes;
        if (mask)
            ++mask;
        // A negative step works through wraparound: 0x00030000 plus 0xFFFF0000 gives 0x00020000,
        // one texel back.
        textureU += static_cast<uint32_t>(du);
        textureV += static_cast<uint32_t>(dv);
    }
}

// The bilinear texel at (u, v) in 16.16 as a 0xAARRGGBB word, wrapping at the edges. Exact in
// integers: the mix along a row is scaled by 2^16, the mix of the rows by 2^32, and the result
// rounded once, half away from zero.
inline uint32_t BilinearTexel(uint8_t* const* rows, int32_t width, int32_t height, int32_t u, int32_t v)
{
    const int32_t s = u & 0xFFFF;
    const int64_t t = v & 0xFFFF;
    // The shift rounds down, so it agrees with the fraction taken above for negative coordinates
    // too: -0x8000 gives column -1, wrapped to the last one, with fraction 0x8000. The right
    // neighbour of the last column is column 0, and rows work the same way.
    const int32_t c0 = Wrap(u >> 16, width), c1 = c0 + 1 == width ? 0 : c0 + 1;
    const int32_t r0 = Wrap(v >> 16, height), r1 = r0 + 1 == height ? 0 : r0 + 1;
    const uint32_t topLeft = Load32(rows[r0] + c0 * 4), topRight = Load32(rows[r0] + c1 * 4);
    const uint32_t bottomLeft = Load32(rows[r1] + c0 * 4), bottomRight = Load32(rows[r1] + c1 * 4);
    if (((topLeft | topRight | bottomLeft | bottomRight) >> 24) == 0)
        return 0;
    const auto mix = [s](uint32_t left, uint32_t right, int32_t shift) {
        const int32_t a = static_cast<int32_t>((left >> shift) & 0xFF);
        const int32_t b = static_cast<int32_t>((right >> shift) & 0xFF);
        return a * 65536 + s * (b - a);
    };
    // The top right texel may be visible and still have no weight, when s is 0. The result is then
    // a plain 0 instead of colours under a zero alpha.
    if (mix(topLeft, topRight, 24) == 0 && (bottomLeft >> 24) == 0 && (bottomRight >> 24) == 0)
        return 0;
    uint32_t result = 0;
    for (int32_t shift = 0; shift < 32; shift += 8) {
        const int64_t top = mix(topLeft, topRight, shift);
        const int64_t bottom = mix(bottomLeft, bottomRight, shift);
        // Halfway between bytes 0 and 255 on the top row, with t at 0, top is 32768 x 255 =
        // 8355840. Scaled by 65536 that is 127.5 x 2^32, and adding 2^31 before the shift gives
        // 128. The products need 64 bits.
        const int64_t value = top * 65536 + t * (bottom - top);
        // Mixes of bytes stay within 0 .. 255 x 2^32.
        result |= static_cast<uint32_t>((value + (int64_t(1) << 31)) >> 32) << shift;
    }
    return result;
}

} // namespace

// Checks what the span writers take for granted. Their switches treat every pixel size other than
// 1 and 2 as 4 bytes, so other sizes must be refused here. The mask is optional and is tested in
// DispatchSpan.
bool TexturedPolygonFiller::Usable() const
{
    const QV_PixelBuffer& target = fState.target;
    const QV_PixelBuffer& texture = fState.texture;
    const int32_t bytes = target.bytesPerPixel;
    return target.pixels && target.width > 0 && target.height > 0 && texture.pixels && fState.textureRows &&
           texture.width > 0 && texture.height > 0 && texture.bytesPerPixel == bytes &&
           (bytes == 1 || bytes == 2 || bytes == 4);
}

// Converts the vertices in place, from view units and texture fractions to pixels and texels, so
// the caller's polygon is changed and must be filled in anew before another Fill. An early return
// for a bad vertex leaves those before it converted as well.
void TexturedPolygonFiller::Fill(MeshPolygon& polygon) const
{
    const int32_t kind = polygon.mode;
    const int32_t count = polygon.count;
    if ((kind != MP_TEXTURE_COPY && kind != MP_TEXTURE_BLEND) || count < 3 || count > MeshPolygon::kMaxVertices ||
        !Usable())
        return;
    const QV_PixelBuffer& target = fState.target;
    const float textureWidth = static_cast<float>(fState.texture.width);
    const float textureHeight = static_cast<float>(fState.texture.height);
    VertexBounds bounds;
    for (int32_t i = 0; i < count; ++i) {
        MeshVertex& vertex = polygon.vertices[i];
        // Both axes are scaled by centerY, which keeps the shape's proportions, and y is turned to
        // point down. With a centre of (320, 240), the vertex (0.5, 0.5) lands on pixel position
        // (440, 120).
        vertex.x = fState.centerX + vertex.x * fState.centerY;
        vertex.y = fState.centerY - vertex.y * fState.centerY;
        // The upper end is the last texel, not the texture size: u = 1 in a width of 64 gives 63,
        // which is still a column that can be read.
        vertex.u = std::clamp(vertex.u * textureWidth, 0.0f, textureWidth - 1.0f);
        vertex.v = std::clamp(vertex.v * textureHeight, 0.0f, textureHeight - 1.0f);
        // Must follow the clamping, which lets a value that is not a number through but turns an
        // infinite u or v into an end of the texture. Bad positions are stopped here before they
        // reach the bounds.
        if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y) || !std::isfinite(vertex.u) ||
            !std::isfinite(vertex.v))
            return;
        bounds.Include(vertex, i);
    }
    if (bounds.Misses(target.width, target.height))
        return;
    // The sweep passes on only rows from 0 to height - 1 and puts the left edge first, so
    // DispatchSpan has to clip sideways only.
    SweepPolygon(polygon.vertices, count, bounds, target.height,
                 [this, kind](const EdgeStepper& left, const EdgeStepper& right, int32_t row) {
                     DispatchSpan(left, right, row, kind);
                 },
                 [](EdgeStepper& edge, const MeshVertex& a, const MeshVertex& b, int32_t row) { edge.Setup(a, b, row); });
}

void TexturedPolygonFiller::DispatchSpan(const EdgeStepper& left, const EdgeStepper& right, int32_t row,
                                         int32_t kind) const
{
    const int32_t width = fState.target.width;
    // A pixel belongs to the span when its centre lies right of the left edge and not beyond the
    // right edge. Edges at 2.5 and 5.5 give pixels 3 to 5; a neighbour ending at 2.5 takes pixel
    // 2, so a shared edge is not drawn twice. The 64-bit type keeps the subtraction from
    // overflowing for edges stopped at INT32_MIN.
    const int64_t first = ((static_cast<int64_t>(left.x) - kFixedHalf) >> 16) + 1;
    const int64_t last = (static_cast<int64_t>(right.x) - kFixedHalf) >> 16;
    if (first > last || first >= width || last < 0)
        return;
    // The last texel in 16.16, 63 x 65536 for a width of 64. The cap matters from a width of 32769
    // on, where that product no longer fits a signed 32-bit word.
    const int64_t maxU = std::min<int64_t>(static_cast<int64_t>(fState.texture.width - 1) * kFixedOne, INT32_MAX);
    const int64_t maxV = std::min<int64_t>(static_cast<int64_t>(fState.texture.height - 1) * kFixedOne, INT32_MAX);
    // Sampling at row centres and repeated stepping can carry an edge slightly past its vertices'
    // texels, so both ends are brought back inside.
    const int64_t leftU = std::clamp<int64_t>(left.u, 0, maxU), rightU = std::clamp<int64_t>(right.u, 0, maxU);
    const int64_t leftV = std::clamp<int64_t>(left.v, 0, maxV), rightV = std::clamp<int64_t>(right.v, 0, maxV);
    const int64_t pixels = last - first;
    // The first pixel takes the left texel and the last one the right, so there is one step fewer
    // than pixels: from texel 0 to 3 over four pixels, du is 65536. Division truncates towards
    // zero, so the walk cannot pass the right end. A single pixel has no step to divide by.
    const int64_t du = pixels ? (rightU - leftU) / pixels : 0;
    const int64_t dv = pixels ? (rightV - leftV) / pixels : 0;
    // Steps are taken over the unclipped span, so cutting its left part does not shift or stretch
    // the texture. With first at -5, five steps are skipped and drawing starts at column 0.
    const int64_t skipped = first < 0 ? -first : 0;
    Span span;
    span.row = row;
    span.first = static_cast<int32_t>(first + skipped);
    span.last = static_cast<int32_t>(std::min<int64_t>(last, width - 1));
    // Fits 32 bits: last is at least 0 here, so skipped is at most pixels and the sum stays
    // between the two clamped ends.
    span.u = static_cast<int32_t>(leftU + du * skipped);
    span.v = static_cast<int32_t>(leftV + dv * skipped);
    span.du = static_cast<int32_t>(du);
    span.dv = static_cast<int32_t>(dv);

    const int32_t mode = fState.fillMode;
    // Mode 2 has none of the bits tested below and would draw nothing without this case.
    if (mode == 1 || mode == 2) {
        DrawTexturedSpan(span, kind);
        return;
    }
    if (mode & 1)
        DrawTexturedSpan(span, kind);
    // Bit 4 draws through the mask, but together with bit 8 it draws without testing it: mode 12
    // draws the span and then sets the mask, while mode 20 draws only where the mask shows and
    // then clears it.
    if (mode & 4) {
        if (mode & 8)
            DrawTexturedSpan(span, kind);
        else if (fState.mask)
            DrawMaskedTexturedSpan(span, kind);
    }
    // Comes after the drawing, so that a masked span is tested against the mask as it stood before
    // its own changes.
    if ((mode & (8 | 16)) && fState.mask)
        WriteTexturedSpanToMask(span);
}

void TexturedPolygonFiller::DrawTexturedSpan(const Span& span, int32_t kind) const
{
    const TexturedFillState& state = fState;
    const auto copySolid = [](uint8_t* pixel, uint8_t*, int32_t, uint32_t texel) {
        if (IsSolid<1>(texel))
            StorePixel<1>(pixel, texel);
    };
    const auto copySolid16 = [](uint8_t* pixel, uint8_t*, int32_t, uint32_t texel) {
        if (IsSolid<2>(texel))
            StorePixel<2>(pixel, texel);
    };
    // Kind plays no part for 1 and 2 byte pixels: a blend polygon is drawn there as a copy of its
    // solid texels.
    switch (state.target.bytesPerPixel) {
    case 1:
        ForEachTexel<1>(state, span.row, span.first, span.last, span.u, span.v, span.du, span.dv, copySolid);
        return;
    case 2:
        ForEachTexel<2>(state, span.row, span.first, span.last, span.u, span.v, span.du, span.dv, copySolid16);
        return;
    default:
        break;
    }
    // Tested before bilinear, so a copy polygon takes nearest texels even when smoothing is on.
    if (kind == MP_TEXTURE_COPY) {
        ForEachTexel<4>(state, span.row, span.first, span.last, span.u, span.v, span.du, span.dv,
                        [](uint8_t* pixel, uint8_t*, int32_t, uint32_t texel) {
                            if (IsSolid<4>(texel))
                                Store32(pixel, texel);
                        });
    } else if (state.bilinear) {
        // Needs a loop of its own because ForEachTexel hands its writer one nearest texel, not the
        // coordinates.
        uint8_t* pixel = state.target.PixelAt(span.first, span.row);
        uint32_t u = static_cast<uint32_t>(span.u), v = static_cast<uint32_t>(span.v);
        const int32_t width = state.texture.width, height = state.texture.height;
        for (int32_t x = span.first; x <= span.last; ++x, pixel += 4) {
            const uint32_t sample = BilinearTexel(state.textureRows, width, height, static_cast<int32_t>(u),
                                                  static_cast<int32_t>(v));
            const uint32_t alpha = sample >> 24;
            // Over a fully transparent pixel the sample is stored as it is, so whatever colour
            // lies under the zero alpha does not mix in.
            if (alpha == 255 || (alpha != 0 && (Load32(pixel) >> 24) == 0))
                Store32(pixel, sample);
            else if (alpha != 0)
                BlendPixel32(pixel, SwapRedBlue(sample));
            u += static_cast<uint32_t>(span.du);
            v += static_cast<uint32_t>(span.dv);
        }
    } else if (state.fillMode == 2) {
        // Draws a checkerboard of 4 x 4 pixel squares: rows 0 to 3 take columns 0 to 3 and 8 to
        // 11, rows 4 to 7 take columns 4 to 7. It hangs on target positions, so it stays put when
        // the polygon moves.
        const int32_t rowBit = span.row & 4;
        ForEachTexel<4>(state, span.row, span.first, span.last, span.u, span.v, span.du, span.dv,
                        [rowBit](uint8_t* pixel, uint8_t*, int32_t x, uint32_t texel) {
                            if ((x & 4) == rowBit)
                                BlendTexel(pixel, texel);
                        });
    } else {
        ForEachTexel<4>(state, span.row, span.first, span.last, span.u, span.v, span.du, span.dv,
                        [](uint8_t* pixel, uint8_t*, int32_t, uint32_t texel) { BlendNearestTexel(pixel, texel); });
    }
}

// The caller must have made sure that there is a mask, since every pixel reads it. Texels are the
// nearest ones here, whatever the bilinear setting.
void TexturedPolygonFiller::DrawMaskedTexturedSpan(const Span& span, int32_t kind) const
{
    const TexturedFillState& state = fState;
    const uint8_t test = state.maskTestBits;
    // All test bits must be set: with test 3, a mask byte of 7 shows the pixel and 1 hides it. A
    // test of 0 shows everything.
    const auto shows = [test](const uint8_t* mask) { return (*mask & test) == test; };
    switch (state.target.bytesPerPixel) {
    case 1:
        ForEachTexel<1>(state, span.row, span.first, span.last, span.u, span.v, span.du, span.dv,
                        [shows](uint8_t* pixel, uint8_t* mask, int32_t, uint32_t texel) {
                            if (shows(mask) && IsSolid<1>(texel))
                                StorePixel<1>(pixel, texel);
                        });
        break;
    case 2:
        ForEachTexel<2>(state, span.row, span.first, span.last, span.u, span.v, span.du, span.dv,
                        [shows](uint8_t* pixel, uint8_t* mask, int32_t, uint32_t texel) {
                            if (shows(mask) && IsSolid<2>(texel))
                                StorePixel<2>(pixel, texel);
                        });
        break;
    default:
        if (kind == MP_TEXTURE_COPY) {
            ForEachTexel<4>(state, span.row, span.first, span.last, span.u, span.v, span.du, span.dv,
                            [shows](uint8_t* pixel, uint8_t* mask, int32_t, uint32_t texel) {
                                if (shows(mask) && IsSolid<4>(texel))
                                    Store32(pixel, texel);
                            });
        } else {
            // Through a mask every partial texel blends; no copy or halving shortcut.
            ForEachTexel<4>(state, span.row, span.first, span.last, span.u, span.v, span.du, span.dv,
                            [shows](uint8_t* pixel, uint8_t* mask, int32_t, uint32_t texel) {
                                if (shows(mask) && (texel >> 24) != 0)
                                    BlendPixel32(pixel, SwapRedBlue(texel));
                            });
        }
        break;
    }
}

// Leaves the target's pixels alone and uses the copy rule for solid texels, so a texel of alpha
// 100 that was blended into the target does not touch the mask.
void TexturedPolygonFiller::WriteTexturedSpanToMask(const Span& span) const
{
    const TexturedFillState& state = fState;
    // Bit 8 wins when 16 is set too; with 16 alone the bit is cleared.
    const bool set = (state.fillMode & 8) != 0;
    const uint8_t bit = state.maskBit;
    const auto write = [set, bit](uint8_t* mask, bool solid) {
        // Only maskBit changes, so the other bits of the byte keep what earlier spans put there.
        if (solid)
            *mask = set ? static_cast<uint8_t>(*mask | bit) : static_cast<uint8_t>(*mask & ~bit);
    };
    switch (state.target.bytesPerPixel) {
    case 1:
        ForEachTexel<1>(state, span.row, span.first, span.last, span.u, span.v, span.du, span.dv,
                        [write](uint8_t*, uint8_t* mask, int32_t, uint32_t texel) { write(mask, IsSolid<1>(texel)); });
        break;
    case 2:
        ForEachTexel<2>(state, span.row, span.first, span.last, span.u, span.v, span.du, span.dv,
                        [write](uint8_t*, uint8_t* mask, int32_t, uint32_t texel) { write(mask, IsSolid<2>(texel)); });
        break;
    default:
        ForEachTexel<4>(state, span.row, span.first, span.last, span.u, span.v, span.du, span.dv,
                        [write](uint8_t*, uint8_t* mask, int32_t, uint32_t texel) { write(mask, IsSolid<4>(texel)); });
        break;
    }
}

rgb_color TexturedPolygonFiller::SampleTextureBilinear(const QV_PixelBuffer& texture, uint8_t* const* rows, int32_t u,
                                                       int32_t v)
{
    // An unusable texture gives a default rgb_color instead of a read through missing rows.
    if (!rows || texture.width <= 0 || texture.height <= 0 || texture.bytesPerPixel != 4)
        return rgb_color();
    // Shares the arithmetic of the smoothed spans, but the coordinates need no clamping because
    // BilinearTexel wraps them.
    return UnpackPixel32(BilinearTexel(rows, texture.width, texture.height, u, v));
}
