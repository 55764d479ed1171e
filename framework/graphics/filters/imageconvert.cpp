// Converting 32-bit pixels to 15-, 16- and 8-bit pixels with dithering, and 8-bit pixels back.
//
// Error diffusion keeps two rows of working values per channel, the current row and the next,
// each a full image row of ints; the errors of one pixel go 7/16 right, 3/16 down-left, 5/16
// down and 1/16 down-right, each shifted arithmetically. The first and last column and the
// last row have no room for that and take a random offset from the dither table instead.
#include "framework/graphics/filters/imageconvert.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "framework/core/values/qv_crandom.h"
#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/qv_palette.h"

namespace {

// Steps through the dither table, wrapping at its end.
class DitherCursor {
public:
    int32_t Next()
    {
        const int32_t value = fTable[fIndex];
        fIndex = fIndex + 1 == kDitherTableLength ? 0 : fIndex + 1;
        return value;
    }

private:
    const int32_t* fTable = DitherTable();
    // Every conversion makes its own cursor, so it starts at the first table entry and takes the
    // offsets in the same order each time.
    int32_t fIndex = 0;
};

// Only the top is capped. A negative value would pass through and spoil the packed pixel or the
// NearestSlot index, so the offsets added before this call must not be negative.
inline int32_t CappedAt255(int32_t value)
{
    return value > 255 ? 255 : value;
}

template <typename Pack>
void ConvertRandomDithered(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, Pack pack)
{
    int32_t width, height;
    if (!CommonSize(source, destination, width, height))
        return;
    DitherCursor cursor;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = source.Row(row);
        uint16_t* out = reinterpret_cast<uint16_t*>(destination.Row(row));
        for (int32_t column = 0; column < width; ++column, in += 4) {
            // Each channel draws its own offset, three table entries per pixel, and the cursor
            // runs on from row to row. With 5-bit channels, an offset below 8 decides whether a
            // value rounds up: 100 is 12 steps of 8 plus 4, so offsets 0 to 3 leave it at 12 and 4
            // to 7 lift it to 13.
            const int32_t red = CappedAt255(in[2] + cursor.Next());
            const int32_t green = CappedAt255(in[1] + cursor.Next());
            const int32_t blue = CappedAt255(in[0] + cursor.Next());
            out[column] = pack(red, green, blue, in[3]);
        }
    }
}

// Index into a palette's nearest-colour table, five bits per channel with red highest: (200, 100,
// 50) gives 25 * 1024 + 12 * 32 + 6 = 25990. Channels must lie in 0..255, which keeps the result
// within 0..32767.
inline int32_t NearestSlot(int32_t red, int32_t green, int32_t blue)
{
    return (red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3);
}

void ConvertUndithered(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t width,
                       int32_t height, const uint8_t* nearest)
{
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = source.Row(row);
        uint8_t* out = destination.Row(row);
        // Here index 0 stands in only for alpha 12 or less, while ConvertDiffused uses it for
        // everything below 128. A pixel of alpha 60 therefore keeps a colour without dithering and
        // becomes 0 with it.
        for (int32_t column = 0; column < width; ++column, in += 4)
            out[column] = in[3] <= 12 ? 0 : nearest[NearestSlot(in[2], in[1], in[0])];
    }
}

// The working values of error diffusion: current and next row, red, green and blue.
struct DiffusionRows {
    // One block owns all six rows; current and next only point into it, so Advance can exchange
    // the rows by swapping pointers.
    std::unique_ptr<int32_t[]> storage;
    int32_t* current[3];
    int32_t* next[3];

    bool Allocate(int32_t width)
    {
        // The values start uninitialised, so Advance must load a row before DiffusePixel reads or
        // adds to it.
        storage.reset(new (std::nothrow) int32_t[static_cast<size_t>(width) * 6]);
        if (!storage)
            return false;
        for (int channel = 0; channel < 3; ++channel) {
            current[channel] = storage.get() + static_cast<size_t>(width) * channel;
            next[channel] = storage.get() + static_cast<size_t>(width) * (channel + 3);
        }
        return true;
    }

    // Red, green, blue of a 32-bit row (bytes blue, green, red, alpha) into the given rows.
    static void Load(int32_t* const rows[3], const uint8_t* in, int32_t width)
    {
        for (int32_t column = 0; column < width; ++column, in += 4) {
            rows[0][column] = in[2];
            rows[1][column] = in[1];
            rows[2][column] = in[0];
        }
    }

    // Must be called for rows in rising order from 0, and only while row + 1 is still inside the
    // image. After the swap, current holds the source values plus the errors spread from the row
    // above. The new next row is loaded before any error is added to it, since loading later would
    // wipe those errors out.
    void Advance(const QV_PixelBuffer& source, int32_t row, int32_t width)
    {
        if (row == 0)
            Load(current, source.Row(0), width);
        else
            std::swap(current, next);
        Load(next, source.Row(row + 1), width);
    }
};

// One inner pixel: clamp its working values, pick the index and spread the error.
uint8_t DiffusePixel(DiffusionRows& rows, int32_t column, const uint32_t* colors, const uint8_t* nearest)
{
    int32_t value[3];
    for (int channel = 0; channel < 3; ++channel) {
        // Accumulated errors can push a value outside 0..255, which NearestSlot cannot take. The
        // error is measured from the clamped value, so the excess is dropped and not passed on.
        value[channel] = std::clamp(rows.current[channel][column], 0, 255);
        rows.current[channel][column] = value[channel];
    }
    const uint8_t index = nearest[NearestSlot(value[0], value[1], value[2])];
    const uint32_t color = colors[index];
    const int32_t chosen[3] = { static_cast<int32_t>((color >> 16) & 255), static_cast<int32_t>((color >> 8) & 255),
                                static_cast<int32_t>(color & 255) };
    for (int channel = 0; channel < 3; ++channel) {
        const int32_t error = value[channel] - chosen[channel];
        // The shifts round towards minus infinity, so the shares need not add up to the error: 100
        // spreads as 43, 18, 31 and 6, together 98, while -100 spreads as -44, -19, -32 and -7,
        // together -102.
        rows.current[channel][column + 1] += (error * 7) >> 4;
        rows.next[channel][column - 1] += (error * 3) >> 4;
        rows.next[channel][column] += (error * 5) >> 4;
        rows.next[channel][column + 1] += error >> 4;
    }
    return index;
}

int ConvertDiffused(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t width,
                    int32_t height, const QV_Palette& palette)
{
    DiffusionRows rows;
    // Fails before the destination has been touched.
    if (!rows.Allocate(width))
        return -1;
    const uint32_t* colors = palette.Colors();
    const uint8_t* nearest = palette.NearestTable();
    DitherCursor cursor;
    for (int32_t row = 0; row < height; ++row) {
        const bool lastRow = row == height - 1;
        if (!lastRow)
            rows.Advance(source, row, width);
        const uint8_t* in = source.Row(row);
        uint8_t* out = destination.Row(row);
        for (int32_t column = 0; column < width; ++column, in += 4) {
            uint8_t index;
            // Images one or two pixels wide, or one row high, have no inner pixels and go wholly
            // through the other branch. That branch reads the source directly, so errors spread
            // into the edge columns or the last row have no effect.
            if (!lastRow && column > 0 && column < width - 1) {
                index = DiffusePixel(rows, column, colors, nearest);
            } else {
                // One offset serves all three channels, unlike in ConvertRandomDithered, so the
                // pixel is lightened without a random shift of hue, except where a channel hits
                // the cap.
                const int32_t offset = cursor.Next();
                index = nearest[NearestSlot(CappedAt255(in[2] + offset), CappedAt255(in[1] + offset),
                                            CappedAt255(in[0] + offset))];
            }
            // The alpha test comes after the index is chosen, so an inner pixel that ends as 0 has
            // still spread its error to its neighbours.
            out[column] = in[3] >= 128 ? index : 0;
        }
    }
    return 0;
}

const QV_Palette& PaletteOrDefault(const QV_Palette* palette)
{
    return palette ? *palette : DefaultPalette();
}

} // namespace

const int32_t* DitherTable()
{
    // A generator of its own, started as an unseeded C library's: the table must not depend on
    // which thread asks first, nor on what that thread drew before.
    static const std::array<int32_t, kDitherTableLength> table = [] {
        std::array<int32_t, kDitherTableLength> values{};
        QV_CRandom random(kDitherSeed);
        // The fraction is cut off: a draw at 0.3 of QV_RAND_MAX gives 2.4 and is stored as 2.
        for (int32_t& value : values)
            value = static_cast<int32_t>(static_cast<float>(random.Next()) / QV_RAND_MAX * 8.0f);
        return values;
    }();
    return table.data();
}

void ConvertImage32To15Dithered(const QV_PixelBuffer& source, const QV_PixelBuffer& destination)
{
    if (source.depth != 32 || destination.depth != 15)
        return;
    ConvertRandomDithered(source, destination, [](int32_t red, int32_t green, int32_t blue, uint8_t alpha) {
        // The top bit marks pixels of alpha 128 or more. Opaque (200, 100, 50) packs to 25600 +
        // 384 + 6 + 32768 = 58758.
        const int32_t opaque = alpha >= 128 ? 0x8000 : 0;
        return static_cast<uint16_t>(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3) | opaque);
    });
}

void ConvertImage32To16Dithered(const QV_PixelBuffer& source, const QV_PixelBuffer& destination)
{
    if (source.depth != 32 || destination.depth != 16)
        return;
    ConvertRandomDithered(source, destination, [](int32_t red, int32_t green, int32_t blue, uint8_t) {
        // Green keeps six bits and alpha is dropped: (200, 100, 50) packs to 51200 + 800 + 6 =
        // 52006.
        return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
    });
}

int ConvertImage32To8Dithered(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, bool dither,
                              const QV_Palette* palette)
{
    const QV_Palette& colors = PaletteOrDefault(palette);
    // Both tables are required even without dithering. The result is -3 for unsuitable buffers or
    // palette, -1 when the diffusion rows cannot be allocated, and 0 otherwise, including when the
    // images share no area.
    if (source.depth != 32 || destination.depth != 8 || !colors.Colors() || !colors.NearestTable())
        return -3;
    int32_t width, height;
    if (!CommonSize(source, destination, width, height))
        return 0;
    if (!dither) {
        ConvertUndithered(source, destination, width, height, colors.NearestTable());
        return 0;
    }
    return ConvertDiffused(source, destination, width, height, colors);
}

void ConvertImage8To32(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const QV_Palette* palette)
{
    const uint32_t* colors = PaletteOrDefault(palette).Colors();
    int32_t width, height;
    if (source.depth != 8 || destination.depth != 32 || !colors || !CommonSize(source, destination, width, height))
        return;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = source.Row(row);
        uint8_t* out = destination.Row(row);
        for (int32_t column = 0; column < width; ++column, out += 4) {
            const uint32_t color = colors[in[column]];
            out[0] = static_cast<uint8_t>(color);
            out[1] = static_cast<uint8_t>(color >> 8);
            out[2] = static_cast<uint8_t>(color >> 16);
            // Alpha comes from the palette entry's top byte, so index 0 turns transparent only if
            // its entry says so.
            out[3] = static_cast<uint8_t>(color >> 24);
        }
    }
}
