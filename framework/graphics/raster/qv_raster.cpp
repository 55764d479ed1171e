// QV_Raster: targets, colours, textures, shade tables, vertex conversion and edge walking.
#include "framework/graphics/raster/qv_raster.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "framework/graphics/images/bilinearsse2.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_palette.h"
#include "framework/graphics/raster/rasterpixels.h"

using namespace RasterPixels;

namespace {

// Keeps the drawing state of a polygon rasteriser and turns polygons into rows of pixels.
// SetTarget copies the palette that later index lookups use and, on its first call in the process,
// fills shade tables shared by all rasters. Drawing converts the polygon's vertices in place to
// pixel units, then ScanPolygon walks a left and a right edge down the rows and passes each pair
// to FillSpan or FillSpanFiltered. Target and texture must be set before drawing, because their
// sizes scale the vertices.
constexpr int32_t kShadeEntries = 256 * 256;

// One value for each palette entry and shade, at entry * 256 + shade, in three forms: 32-bit
// colour, 15-bit colour and palette index.
uint32_t gShade32[kShadeEntries];
uint16_t gShade15[kShadeEntries];
uint8_t gShadeIndex[kShadeEntries];
std::once_flag gShadeOnce;

// Shade 0 is black, 128 the entry's colour and 255 white.
int32_t ShadeChannel(int32_t channel, int32_t shade)
{
    float lit;
    // Channel 200 gives 100 at shade 64 and 227 at shade 192. The upper half divides by 127, the
    // distance from 128 to 255, so that shade 255 reaches full white.
    if (shade < 128)
        lit = channel * (shade / 128.0f);
    else if (shade == 128)
        lit = static_cast<float>(channel);
    else
        lit = channel + (255 - channel) * ((shade - 128) / 127.0f);
    if (lit < 0.0f)
        lit = 0.0f;
    if (lit > 255.05f)
        lit = 255.05f;
    // The fraction is cut off, not rounded: 227.7 becomes 227.
    const int32_t whole = static_cast<int32_t>(lit);
    return whole > 255 ? 255 : whole;
}

// Reads 256 colours and the full 32 x 32 x 32 table without checks, so both arrays must be
// complete.
void BuildShadeTables(const uint32_t* colors, const uint8_t* nearest)
{
    for (int32_t entry = 0; entry < 256; ++entry) {
        const uint32_t color = colors[entry];
        for (int32_t shade = 0; shade < 256; ++shade) {
            const int32_t red = ShadeChannel((color >> 16) & 0xFF, shade);
            const int32_t green = ShadeChannel((color >> 8) & 0xFF, shade);
            const int32_t blue = ShadeChannel(color & 0xFF, shade);
            const int32_t at = entry * 256 + shade;
            gShade32[at] = 0xFF000000u | (red << 16) | (green << 8) | blue;
            gShade15[at] = static_cast<uint16_t>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
            // The table keeps five bits per channel, so shades that differ only in the low three
            // bits share an index.
            gShadeIndex[at] = nearest[(red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3)];
        }
    }
}

int32_t TruncToInt(float value)
{
    // Clamping comes first because converting a float outside the int32_t range is undefined; a
    // billion still fits.
    return static_cast<int32_t>(ClampFloat(value, -1.0e9f, 1.0e9f));
}

// 16.16 of a value clamped to +-32760, truncated toward zero.
int32_t ToFixed(float value)
{
    // 1.5 becomes 98304. The limit 32760 becomes 2146959360, just under 2^31.
    return static_cast<int32_t>(static_cast<double>(ClampFloat(value, -32760.0f, 32760.0f)) * 65536.0);
}

// The largest value ToFixed produces; AddSaturated holds stepped edges to the same range.
constexpr int32_t kFixedLimit = 32760 * 65536;

int32_t AddSaturated(int32_t value, int32_t step)
{
    // Two values near the limit would overflow 32 bits, so the sum is taken in 64. A steep edge
    // then stays pinned at the limit instead of wrapping round to the opposite side.
    const int64_t sum = static_cast<int64_t>(value) + step;
    if (sum > kFixedLimit)
        return kFixedLimit;
    return sum < -kFixedLimit ? -kFixedLimit : static_cast<int32_t>(sum);
}

// Lets edge setup loop over channel numbers instead of naming each member. A number without a case
// of its own yields alpha.
float& VertexChannel(QV_RasterVertex& vertex, int32_t channel)
{
    switch (channel) {
    case RASTER_CHANNEL_X: return vertex.x;
    case RASTER_CHANNEL_SHADE: return vertex.shade;
    case RASTER_CHANNEL_U: return vertex.u;
    case RASTER_CHANNEL_V: return vertex.v;
    case RASTER_CHANNEL_Z: return vertex.z;
    case RASTER_CHANNEL_W: return vertex.w;
    case RASTER_CHANNEL_R: return vertex.r;
    case RASTER_CHANNEL_G: return vertex.g;
    case RASTER_CHANNEL_B: return vertex.b;
    default: return vertex.a;
    }
}

float VertexChannel(const QV_RasterVertex& vertex, int32_t channel)
{
    // The cast only reuses the switch above; the value is read and the vertex stays unchanged.
    return VertexChannel(const_cast<QV_RasterVertex&>(vertex), channel);
}

// Bit c stands for channel c, the form in which SetupEdge and StepEdge test the mask.
constexpr uint32_t kAllChannels = (1u << RASTER_CHANNEL_COUNT) - 1;
// Flat Gouraud interpolates only position, depth and colour.
constexpr uint32_t kGouraudChannels = (1u << RASTER_CHANNEL_X) | (1u << RASTER_CHANNEL_Z) |
                                      (1u << RASTER_CHANNEL_R) | (1u << RASTER_CHANNEL_G) |
                                      (1u << RASTER_CHANNEL_B);

float Scale255(float value)
{
    // The result keeps its fraction, so 0.5 becomes 127.5 and edges interpolate without early
    // rounding.
    return ClampFloat(value * 255.0f, 0.0f, 255.0f);
}

} // namespace

// Starts with white and no palette copy; until SetTarget makes one, NearestIndex uses the default
// palette.
QV_Raster::QV_Raster()
    : fWrapTexture(false)
    , fEvenRowsOnly(false)
    , fColorCallback(nullptr)
    , fColorCallbackData(nullptr)
    , fTextureRowCount(0)
    , fMaskRowCount(0)
    , fPaletteCount(0)
    , fColor32(0xFFFFFFFFu)
    , fColor16(0xFFFF)
    , fColor15(0xFFFF)
    , fColorIndex(0)
    , fHalfWidth(0.0f)
    , fHalfHeight(0.0f)
{
}

QV_Raster::~QV_Raster() = default;

// The table holds zeros until the first SetTarget of the process has filled it.
const uint32_t* QV_Raster::ShadeTable32()
{
    return gShade32;
}

const uint16_t* QV_Raster::ShadeTable15()
{
    return gShade15;
}

const uint8_t* QV_Raster::ShadeTableIndex()
{
    return gShadeIndex;
}

void QV_Raster::SetTarget(const QV_PixelBuffer& target, const QV_Palette* palette)
{
    // Copies the descriptor, not the pixels, so the target's memory must outlive the drawing.
    fTarget = target;
    // Both arrays are copied in full below, so a palette that lacks either one is replaced by the
    // default.
    if (!palette || !palette->Colors() || !palette->NearestTable())
        palette = &DefaultPalette();
    fPaletteCount = palette->Count();
    // The two arrays are allocated together, so testing one is enough; later calls only refill
    // them.
    if (!fPaletteColors) {
        fPaletteColors.reset(new uint32_t[QV_Palette::kColorCount]);
        fInverseMap.reset(new uint8_t[QV_Palette::kNearestSize]);
    }
    // With its own copy the raster does not depend on the caller's palette after this call. All
    // 256 entries can be copied whatever the count, since those beyond it are filler.
    std::memcpy(fPaletteColors.get(), palette->Colors(), QV_Palette::kColorCount * sizeof(uint32_t));
    std::memcpy(fInverseMap.get(), palette->NearestTable(), QV_Palette::kNearestSize);
    fHalfWidth = target.width * 0.5f;
    fHalfHeight = target.height * 0.5f;
    // Two threads may set their first targets at once: one builds, the other waits.
    std::call_once(gShadeOnce, BuildShadeTables, fPaletteColors.get(), fInverseMap.get());
}

// Channels must lie in 0..255: 255 three times gives 31744 + 992 + 31 = 32767, the last entry of
// the table.
uint8_t QV_Raster::NearestIndex(int32_t red, int32_t green, int32_t blue) const
{
    const int32_t at = (red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3);
    return fInverseMap ? fInverseMap[at] : DefaultPalette().NearestTable()[at];
}

// Stores the colour in each pixel form at once. The index comes from the palette in force now, and
// SetTarget does not renew it, so set the colour again after changing the palette.
void QV_Raster::SetColor(uint8_t red, uint8_t green, uint8_t blue)
{
    fColor32 = 0xFF000000u | (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | blue;
    // Red 200, green 100, blue 50 become 25, 25 and 6, packed as 51200 + 800 + 6 = 52006.
    fColor16 = static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
    fColor15 = static_cast<uint16_t>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
    fColorIndex = NearestIndex(red, green, blue);
}

namespace {

// Keeps a table of row start addresses for an image. The allocation is reused for an image of
// the same height, but the addresses are always refilled: a new image of that height lies
// elsewhere in memory.
void KeepImage(const QV_PixelBuffer* image, QV_PixelBuffer& kept, std::unique_ptr<uint8_t*[]>& rows,
               int32_t& rowCount)
{
    // The count is reset with the table, so the next usable image allocates a new one instead of
    // matching an old height.
    if (!image || !image->pixels || image->height < 1) {
        kept = QV_PixelBuffer();
        rows.reset();
        rowCount = 0;
        return;
    }
    // Only the descriptor is kept; the image's pixels must stay in place while they are sampled.
    kept = *image;
    if (rowCount != image->height) {
        rows.reset(new uint8_t*[image->height]);
        rowCount = image->height;
    }
    // Row applies the signed rowBytes, so bottom-up images get correct addresses and readers need
    // not know the direction.
    for (int32_t y = 0; y < image->height; ++y)
        rows[y] = image->Row(y);
}

} // namespace

// The size kept here turns u and v from fractions of the texture into texels in PrepareVertices.
void QV_Raster::SetTexture(const QV_PixelBuffer* texture)
{
    KeepImage(texture, fTexture, fTextureRows, fTextureRowCount);
}

void QV_Raster::SetMask(const QV_PixelBuffer* mask)
{
    KeepImage(mask, fMask, fMaskRows, fMaskRowCount);
}

// Copies the address of the row table, not the table, so a reader must not be used after the next
// SetTexture, which may free it.
QV_Raster::TexelReader::TexelReader(const QV_Raster& raster)
    : rows(raster.fTextureRows.get())
    , width(raster.fTexture.width)
    , height(raster.fTexture.height)
    , bytesPerPixel(raster.fTexture.bytesPerPixel)
    , wrap(raster.fWrapTexture)
{
}

// Does not test for a missing texture, whose row table is null, so one must be set.
const uint8_t* QV_Raster::TexelReader::At(int32_t x, int32_t y) const
{
    return rows[WrapOrClamp(y, height, wrap)] + WrapOrClamp(x, width, wrap) * bytesPerPixel;
}

const uint8_t* QV_Raster::TexelAt(int32_t x, int32_t y) const
{
    return TexelReader(*this).At(x, y);
}

// u and v are 16.16 texel positions without a half-texel shift: u = 81920 is 1.25, a blend of
// three quarters of column 1 and one quarter of column 2.
rgb_color QV_Raster::SampleTexture(int32_t u, int32_t v) const
{
    rgb_color result;
    if (!HasTexture() || fTexture.bytesPerPixel != 4)
        return result;
    const int32_t width = fTexture.width;
    const int32_t height = fTexture.height;
    float x = u / 65536.0f;
    float y = v / 65536.0f;
    if (fWrapTexture) {
        // fmod keeps the sign of its first argument, so in a width of 8 the position -1.5 stays
        // -1.5 and the addition below makes it 6.5.
        x = std::fmod(x, static_cast<float>(width));
        if (x < 0.0f)
            x += width;
        y = std::fmod(y, static_cast<float>(height));
        if (y < 0.0f)
            y += height;
    }
    const float floorX = std::floor(x);
    const float floorY = std::floor(y);
    const float fx = x - floorX;
    const float fy = y - floorY;
    // Needed after wrapping as well: a tiny negative position plus the width can round to the
    // width itself, one past the last column.
    const int32_t x0 = WrapOrClamp(static_cast<int32_t>(floorX), width, true);
    // The right neighbour of the last column is column 0, even when the texture does not repeat.
    const int32_t x1 = WrapOrClamp(x0 + 1, width, true);
    const int32_t y0 = WrapOrClamp(static_cast<int32_t>(floorY), height, true);
    const int32_t y1 = WrapOrClamp(y0 + 1, height, true);

    const uint8_t* topLeft = fTextureRows[y0] + x0 * 4;
    const uint8_t* topRight = fTextureRows[y0] + x1 * 4;
    const uint8_t* bottomLeft = fTextureRows[y1] + x0 * 4;
    const uint8_t* bottomRight = fTextureRows[y1] + x1 * 4;
    // Where the top blend and both lower texels have no alpha, the result is transparent black, so
    // colour stored in clear texels does not show up.
    const float topAlpha = topLeft[3] + (topRight[3] - topLeft[3]) * fx;
    if (topAlpha == 0.0f && bottomLeft[3] == 0 && bottomRight[3] == 0)
        return result;

    uint8_t channel[4];
    // Channels are blended in memory order, blue first, and rounded once at the end.
    for (int32_t i = 0; i < 4; ++i) {
        const float top = topLeft[i] + (topRight[i] - topLeft[i]) * fx;
        const float bottom = bottomLeft[i] + (bottomRight[i] - bottomLeft[i]) * fx;
        channel[i] = RoundToByte(top + (bottom - top) * fy);
    }
    result.b = channel[0];
    result.g = channel[1];
    result.r = channel[2];
    result.a = channel[3];
    return result;
}

namespace {

// One axis of SampleTexture's sample from the same single-precision steps, without library
// calls: inside the texture the remainder is the coordinate itself, and the floor is taken by
// truncation (the coordinate lies within +-32768 texels).
struct TexelAxis {
    // Both neighbours lie inside the texture, so they can index rows and columns directly.
    int32_t first;
    int32_t second;
    // The weight of the second neighbour; the first gets the rest.
    float fraction;
};

// The lanes 0, step, 2 step and 3 step, as 32-bit sums wrap.
inline __m128i LaneSteps(int32_t step)
{
    // Signed overflow is undefined, so the multiples are formed unsigned and wrap. _mm_set_epi32
    // takes the highest lane first, which puts 0 in lane 0.
    const uint32_t s = static_cast<uint32_t>(step);
    return _mm_set_epi32(static_cast<int32_t>(s * 3u), static_cast<int32_t>(s * 2u), static_cast<int32_t>(s), 0);
}

inline void TextureAxis(int32_t fixed, int32_t size, float extent, bool wrap, TexelAxis& axis)
{
    float coordinate = static_cast<float>(fixed) / 65536.0f;
    if (wrap) {
        // The remainder is slow and changes nothing inside the texture, so only outside positions
        // take it.
        if (!(coordinate >= 0.0f && coordinate < extent))
            coordinate = std::fmod(coordinate, extent);
        if (coordinate < 0.0f)
            coordinate += extent;
    }
    // Truncation goes toward zero, so -0.25 first gives 0; the test below lowers it to -1, which
    // leaves a fraction of 0.75.
    int32_t whole = static_cast<int32_t>(coordinate);
    if (static_cast<float>(whole) > coordinate)
        --whole;
    axis.fraction = coordinate - static_cast<float>(whole);
    // Both neighbours are taken modulo the size, clamped or not.
    if (static_cast<uint32_t>(whole) >= static_cast<uint32_t>(size))
        whole = WrapOrClamp(whole, size, true);
    axis.first = whole;
    // With first already in range, only the last texel needs wrapping, so a comparison replaces a
    // remainder.
    axis.second = whole + 1 == size ? 0 : whole + 1;
}

} // namespace

// Longer than most: the one-point rule, then the AVX2, SSE2 and padded-tail passes over the
// row, each leaving the points it cannot take to the next.
void QV_Raster::SampleTextureRow(int32_t u, int32_t v, int32_t du, int32_t dv, int32_t count, uint32_t* out) const
{
    // Zero is the transparent black that SampleTexture returns in the same cases.
    if (!HasTexture() || fTexture.bytesPerPixel != 4) {
        for (int32_t i = 0; i < count; ++i)
            out[i] = 0;
        return;
    }
    const int32_t width = fTexture.width;
    const int32_t height = fTexture.height;
    const float extentX = static_cast<float>(width);
    const float extentY = static_cast<float>(height);
    const bool wrap = fWrapTexture;
    uint8_t* const* rows = fTextureRows.get();
    // The scalar reference for one point, used for groups the vector code declines and for what is
    // left at the end.
    const auto sample = [&](int32_t atU, int32_t atV) -> uint32_t {
        TexelAxis across, down;
        TextureAxis(atU, width, extentX, wrap, across);
        TextureAxis(atV, height, extentY, wrap, down);
        const float fx = across.fraction;
        const float fy = down.fraction;
        const uint8_t* topLeft = rows[down.first] + across.first * 4;
        const uint8_t* topRight = rows[down.first] + across.second * 4;
        const uint8_t* bottomLeft = rows[down.second] + across.first * 4;
        const uint8_t* bottomRight = rows[down.second] + across.second * 4;
        const float topAlpha = topLeft[3] + (topRight[3] - topLeft[3]) * fx;
        if (topAlpha == 0.0f && bottomLeft[3] == 0 && bottomRight[3] == 0)
            return 0;
        uint32_t packed = 0;
        for (int32_t c = 0; c < 4; ++c) {
            const float top = topLeft[c] + (topRight[c] - topLeft[c]) * fx;
            const float bottom = bottomLeft[c] + (bottomRight[c] - bottomLeft[c]) * fx;
            // Channel 0 is blue and lands in the low byte, giving 0xAARRGGBB.
            packed |= static_cast<uint32_t>(RoundToByte(top + (bottom - top) * fy)) << (8 * c);
        }
        return packed;
    };
    int32_t i = 0;
    // Below SSE2 i stays 0 and the scalar loop at the end does the whole row.
    if (ActiveKernelLevel() >= KERNEL_SSE2) {
        const BilinearSse2::Axis across = BilinearSse2::MakeAxis(width, wrap);
        const BilinearSse2::Axis down = BilinearSse2::MakeAxis(height, wrap);
        const auto rowAt = [rows](int32_t row) { return rows[row]; };
        const __m128 toTexels = _mm_set1_ps(1.0f / 65536.0f);
        // The four points' 16.16 sums as 32-bit lanes, stepped by four steps at a time.
        const __m128i stepU = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(du) * 4u));
        const __m128i stepV = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(dv) * 4u));
        if (ActiveKernelLevel() >= KERNEL_AVX2 && GatherReaches(fTexture)) {
            // Eight at a time up to a group the vector steps leave to the others, which then
            // goes four at a time below.
            i = SampleFixedPointsAvx2(fTexture, wrap, u, v, du, dv, count, out);
            // i points are done, so u and v jump ahead by i steps. Multiplying modulo 2^32 gives
            // the same sums as i wrapping additions.
            const uint32_t skipped = static_cast<uint32_t>(i);
            u = AddWrapping(u, static_cast<int32_t>(static_cast<uint32_t>(du) * skipped));
            v = AddWrapping(v, static_cast<int32_t>(static_cast<uint32_t>(dv) * skipped));
        }
        // Lane j holds the position of point i + j.
        __m128i us = _mm_add_epi32(_mm_set1_epi32(u), LaneSteps(du));
        __m128i vs = _mm_add_epi32(_mm_set1_epi32(v), LaneSteps(dv));
        for (; i + 4 <= count; i += 4) {
            if (!BilinearSse2::SampleFour<BilinearSse2::Rounding::HalfUpBySum, true>(
                    _mm_mul_ps(_mm_cvtepi32_ps(us), toTexels), _mm_mul_ps(_mm_cvtepi32_ps(vs), toTexels), across, down,
                    rowAt, out + i)) {
                // SampleFour returned false, so these four points are computed one by one from u
                // and v, which match lane 0.
                for (int32_t j = 0; j < 4; ++j) {
                    out[i + j] = sample(AddWrapping(u, static_cast<int32_t>(static_cast<uint32_t>(du) * j)),
                                        AddWrapping(v, static_cast<int32_t>(static_cast<uint32_t>(dv) * j)));
                }
            }
            us = _mm_add_epi32(us, stepU);
            vs = _mm_add_epi32(vs, stepV);
            // The scalar position moves with the lanes, so the fallback and the tail start at the
            // right point.
            u = AddWrapping(u, static_cast<int32_t>(static_cast<uint32_t>(du) * 4u));
            v = AddWrapping(v, static_cast<int32_t>(static_cast<uint32_t>(dv) * 4u));
        }
        if (i < count) {
            // The last few points padded with copies of the last one.
            const int32_t left = count - i;
            // _mm_load_si128 requires 16-byte alignment.
            alignas(16) int32_t tailU[4], tailV[4];
            // SampleFour writes four values, but fewer than four places remain in out, so they
            // land here first.
            uint32_t tail[4];
            for (int32_t j = 0; j < 4; ++j) {
                // With two points left the steps are 0, 1, 1, 1; the copies fill the lanes without
                // reaching positions beyond the row.
                const uint32_t steps = static_cast<uint32_t>(j < left ? j : left - 1);
                tailU[j] = AddWrapping(u, static_cast<int32_t>(static_cast<uint32_t>(du) * steps));
                tailV[j] = AddWrapping(v, static_cast<int32_t>(static_cast<uint32_t>(dv) * steps));
            }
            const __m128i tailUs = _mm_load_si128(reinterpret_cast<const __m128i*>(tailU));
            const __m128i tailVs = _mm_load_si128(reinterpret_cast<const __m128i*>(tailV));
            const __m128 tailX = _mm_mul_ps(_mm_cvtepi32_ps(tailUs), toTexels);
            const __m128 tailY = _mm_mul_ps(_mm_cvtepi32_ps(tailVs), toTexels);
            if (BilinearSse2::SampleFour<BilinearSse2::Rounding::HalfUpBySum, true>(tailX, tailY, across, down, rowAt,
                                                                                   tail)) {
                for (int32_t j = 0; j < left; ++j)
                    out[i + j] = tail[j];
                // Skips the scalar loop; had SampleFour declined, i would stay put and that loop
                // would finish the row.
                i = count;
            }
        }
    }
    for (; i < count; ++i) {
        out[i] = sample(u, v);
        u = AddWrapping(u, du);
        v = AddWrapping(v, dv);
    }
}

// Overwrites the vertices with pixel positions and 0..255 colours, also when it returns false, so
// the caller must fill them afresh before drawing the polygon again. The result tells whether the
// bounding box touches the target.
bool QV_Raster::PrepareVertices(QV_RasterPolygon& polygon, bool textured, bool gouraudOnly)
{
    const float textureWidth = static_cast<float>(fTexture.width);
    const float textureHeight = static_cast<float>(fTexture.height);
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    for (int32_t i = 0; i < polygon.count; ++i) {
        QV_RasterVertex& vertex = polygon.vertices[i];
        // Both axes scale by half the height, which keeps shapes undistorted: on a 200 x 100
        // target, x = 1 lands at 150 and y = 1 at row 0.
        vertex.x = vertex.x * fHalfHeight + fHalfWidth;
        vertex.y = fHalfHeight - vertex.y * fHalfHeight;
        vertex.z = ClampFloat(vertex.z * 32768.0f, -32768.0f, 32768.0f);
        vertex.r = Scale255(vertex.r);
        vertex.g = Scale255(vertex.g);
        vertex.b = Scale255(vertex.b);
        // Plain Gouraud edges carry neither shade nor alpha, so these stay unscaled.
        if (!gouraudOnly) {
            vertex.shade = Scale255(vertex.shade);
            vertex.a = Scale255(vertex.a);
        }
        if (textured) {
            vertex.u *= textureWidth;
            vertex.v *= textureHeight;
            // Without repetition a width of 64 turns u = 1 into 64 and then 63, the last column.
            if (!fWrapTexture) {
                vertex.u = ClampFloat(vertex.u, 0.0f, textureWidth - 1.0f);
                vertex.v = ClampFloat(vertex.v, 0.0f, textureHeight - 1.0f);
            }
        }
        if (i == 0 || vertex.x < minX)
            minX = vertex.x;
        if (i == 0 || vertex.x > maxX)
            maxX = vertex.x;
        if (i == 0 || vertex.y < minY)
            minY = vertex.y;
        if (i == 0 || vertex.y > maxY)
            maxY = vertex.y;
    }
    // Written so that NaN coordinates reject the polygon too.
    return maxX >= 0.0f && maxY >= 0.0f && minX < fTarget.width && minY < fTarget.height;
}

// The fixed-point edge is the float one clamped and converted to 16.16; the channels left out
// stay 0.
void QV_Raster::SetupEdge(QV_RasterEdge& edge, const QV_RasterVertex& from, const QV_RasterVertex& to, int32_t row,
                          uint32_t channels) const
{
    QV_RasterEdgeFloat exact;
    // The division is done in floating point and only results are converted: a slope of 0.25
    // becomes 16384.
    SetupEdge(exact, from, to, row, channels);
    for (int32_t c = 0; c < RASTER_CHANNEL_COUNT; ++c) {
        const bool used = channels & (1u << c);
        edge.value[c] = used ? ToFixed(exact.value[c]) : 0;
        edge.slope[c] = used ? ToFixed(exact.slope[c]) : 0;
    }
}

void QV_Raster::SetupEdge(QV_RasterEdgeFloat& edge, const QV_RasterVertex& from, const QV_RasterVertex& to,
                          int32_t row, uint32_t channels) const
{
    float dy = to.y - from.y;
    // A level edge would divide by zero; a height of 1 keeps the slope finite.
    if (dy == 0.0f)
        dy = 1.0f;
    const float inverse = 1.0f / dy;
    // Rows are sampled at their centres: a start at y = 2.2 and row 2 give an offset of 0.3. For a
    // start far above the target the same offset jumps straight to the given row.
    const float offset = row + 0.5f - from.y;
    for (int32_t c = 0; c < RASTER_CHANNEL_COUNT; ++c) {
        const float start = VertexChannel(from, c);
        // A channel outside the mask keeps the start vertex's value along the whole edge.
        const float slope = (channels & (1u << c)) ? (VertexChannel(to, c) - start) * inverse : 0.0f;
        edge.value[c] = start + slope * offset;
        edge.slope[c] = slope;
    }
}

void QV_Raster::StepEdge(QV_RasterEdge& edge, uint32_t channels) const
{
    for (int32_t c = 0; c < RASTER_CHANNEL_COUNT; ++c) {
        if (channels & (1u << c))
            edge.value[c] = AddSaturated(edge.value[c], edge.slope[c]);
    }
}

// The mask is not needed here, because SetupEdge gave unused channels a slope of 0.
void QV_Raster::StepEdge(QV_RasterEdgeFloat& edge, uint32_t) const
{
    for (int32_t c = 0; c < RASTER_CHANNEL_COUNT; ++c)
        edge.value[c] += edge.slope[c];
}

// Overloading on the edge type lets the ScanPolygon template pick the matching span routine.
void QV_Raster::CallSpan(int32_t row, const QV_RasterEdge& left, const QV_RasterEdge& right, int32_t mode)
{
    FillSpan(row, left, right, mode);
}

void QV_Raster::CallSpan(int32_t row, const QV_RasterEdgeFloat& left, const QV_RasterEdgeFloat& right, int32_t mode)
{
    FillSpanFiltered(row, left, right, mode);
}

// Walks the left chain (to lower vertex numbers) and the right chain (to higher ones) down from
// the top vertex, taking at most count edges between them. Rows above the target are never
// stepped through one by one: the edges are set up at row 0 directly, so a far-off vertex
// costs nothing.
template <class Edge>
void QV_Raster::ScanPolygon(QV_RasterPolygon& polygon, uint32_t channels)
{
    const int32_t count = polygon.count;
    const QV_RasterVertex* vertices = polygon.vertices;
    int32_t top = 0;
    for (int32_t i = 1; i < count; ++i) {
        if (vertices[i].y < vertices[top].y)
            top = i;
    }
    const float topY = vertices[top].y;
    // The first row whose centre lies below the top: 2.2 gives row 2, while 2.5 gives row 3
    // because a centre exactly on the top is left out.
    int32_t row = topY >= 0.5f ? FloorToInt(topY - 0.5f) + 1 : TruncToInt(topY - 0.5f);
    if (row < 0)
        row = 0;

    Edge left, right;
    int32_t leftVertex = top, rightVertex = top;
    // Ends equal to the starting row make both loops below fetch their first edge at once.
    int32_t leftEnd = row, rightEnd = row;
    // The chains share this budget, so the walk ends once they have met, whatever the coordinates
    // are.
    int32_t edgesLeft = count;
    for (;;) {
        while (row >= leftEnd) {
            if (edgesLeft == 0)
                return;
            const int32_t next = leftVertex == 0 ? count - 1 : leftVertex - 1;
            // The first row that no longer belongs to the edge. An end at 2.5 gives 3, so row 2 is
            // still drawn, in step with the start rule: polygons stacked at that height neither
            // overlap nor leave a gap.
            leftEnd = FloorToInt(vertices[next].y + 0.5f);
            // Level edges and edges that end at or above the current row are passed over without
            // setup.
            if (leftEnd > row)
                SetupEdge(left, vertices[leftVertex], vertices[next], row, channels);
            leftVertex = next;
            --edgesLeft;
        }
        while (row >= rightEnd) {
            if (edgesLeft == 0)
                return;
            const int32_t next = rightVertex == count - 1 ? 0 : rightVertex + 1;
            rightEnd = FloorToInt(vertices[next].y + 0.5f);
            if (rightEnd > row)
                SetupEdge(right, vertices[rightVertex], vertices[next], row, channels);
            rightVertex = next;
            --edgesLeft;
        }
        if (row >= fTarget.height)
            return;
        // Skipped odd rows still step the edges below, so the outline keeps its shape.
        if (!fEvenRowsOnly || (row & 1) == 0) {
            // The vertices may run in either direction, so the edges are ordered by x on each row.
            if (left.value[RASTER_CHANNEL_X] <= right.value[RASTER_CHANNEL_X])
                CallSpan(row, left, right, polygon.mode);
            else
                CallSpan(row, right, left, polygon.mode);
        }
        StepEdge(left, channels);
        StepEdge(right, channels);
        ++row;
    }
}

void QV_Raster::DrawPolygon(QV_RasterPolygon& polygon)
{
    // The count is checked before the vertices are touched, since the later steps index them
    // without a test.
    if (polygon.count < 1 || polygon.count > QV_RasterPolygon::kMaxVertices || !fTarget.pixels)
        return;
    const int32_t mode = polygon.mode;
    const bool gouraudOnly = mode == RASTER_GOURAUD;
    // Relies on the texture modes forming one unbroken range of numbers.
    const bool textured = mode >= RASTER_TEXTURE_SHADED && mode <= RASTER_TEXTURE_SMOOTH_KEYED;
    if (!PrepareVertices(polygon, textured, gouraudOnly))
        return;
    ScanPolygon<QV_RasterEdge>(polygon, gouraudOnly ? kGouraudChannels : kAllChannels);
}

void QV_Raster::DrawPolygonFiltered(QV_RasterPolygon& polygon)
{
    if (polygon.count < 1 || polygon.count > QV_RasterPolygon::kMaxVertices || !fTarget.pixels)
        return;
    const bool textured = polygon.mode >= RASTER_TEXTURE_SHADED;
    if (!PrepareVertices(polygon, textured, false))
        return;
    // Float edges are neither clamped nor saturated, and every channel is interpolated whatever
    // the mode.
    ScanPolygon<QV_RasterEdgeFloat>(polygon, kAllChannels);
}
