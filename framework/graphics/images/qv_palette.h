// A list of up to 256 colours with the 32 x 32 x 32 table that maps any colour to its nearest entry.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/values/rgb_color.h"
#include "framework/graphics/forward.h"

// Colours are 32-bit pixel values 0xAARRGGBB. Once built, fColors always has 256 entries;
// those from fCount on are filler. The nearest table is indexed by
// (red / 8) * 1024 + (green / 8) * 32 + blue / 8.
class QV_Palette {
public:
    static constexpr int kColorCount = 256;
    static constexpr int kNearestSize = 32 * 32 * 32;

    QV_Palette() = default;
    ~QV_Palette() = default;
    QV_Palette(const QV_Palette&) = delete;
    QV_Palette& operator=(const QV_Palette&) = delete;

    // Replaces the contents with black, white and n colours (n clamped to 2..254) chosen by
    // median cut from the pixels of a 32-bit picture whose alpha exceeds 12. Returns 0, or -5
    // when the result is empty.
    int BuildFromImage(const QV_PixelBuffer& buffer, int n);
    // Builds the nearest-index table over all 256 entries of fColors; ties keep the lower index.
    void BuildTables();
    // Frees the colours and the table and sets the count to 0.
    void Clear();

    // The nearest entry's index, or 0 when the palette has no table.
    uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue) const
    {
        return fNearest ? fNearest[(red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3)] : 0;
    }

    int32_t Count() const { return fCount; }
    // Null until built.
    const uint32_t* Colors() const { return fColors.get(); }
    const uint8_t* NearestTable() const { return fNearest.get(); }

private:
    friend const QV_Palette& DefaultPalette();
    // Loads the 256 fixed colours of the default palette and builds the table.
    int FillDefaultColors();

    int32_t fCount = 0;
    std::unique_ptr<uint32_t[]> fColors;
    std::unique_ptr<uint8_t[]> fNearest;
};

// The process-wide default palette that gives 8-bit pixels their meaning. It is built exactly
// once, on the first call from any thread; callers on other threads wait until the build is
// complete, so nobody reads a half-built table.
const QV_Palette& DefaultPalette();
// Builds the default palette if it is not yet built; 0, or -5 when it ended up empty.
int BuildDefaultPalette();
// The default palette's nearest index for the colour's red, green and blue (alpha ignored).
uint8_t DefaultPaletteIndex(const rgb_color& color);
