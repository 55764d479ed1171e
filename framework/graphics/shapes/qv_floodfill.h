// Flood fills over 4-connected pixels: exact colour matches and, at 32 bits, colours within a
// tolerance that switch alpha off (or on).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// A scanline fill with an explicit stack: each run of matching pixels is filled at once and
// the matching runs above and below it are queued, so a region of any size and shape fills
// completely without deep recursion.
//
// Both fills answer true only when no filled run reached the target's first or last column
// (touching the top or bottom row does not count).
class QV_FloodFill {
public:
    explicit QV_FloodFill(const QV_PixelBuffer& target);

    // Sets every pixel connected to (x, y) whose stored form equals key to fill (forms as the
    // target stores them: palette index, 5-5-5 or 5-6-5 word, 0xAARRGGBB). False outside the
    // target, at 24 bits, when the seed does not hold key, or when key equals fill (there is
    // nothing to change).
    bool FillExact(int32_t x, int32_t y, uint32_t key, uint32_t fill);

    // 32 bits only (false otherwise or outside the target). Pixels connected to (x, y) that
    // are within tolerance of key (ColorWithinTolerance) get alpha 0 with mode 0, 255 with any
    // other mode, which also takes them out of the match. With border set (an 8-bit buffer of
    // the target's size) the pixel where a run stopped on either side is marked 255 there
    // when it lies within twice the tolerance.
    bool FillWithinTolerance(int32_t x, int32_t y, int32_t tolerance, const rgb_color& key, int32_t mode,
                             const QV_PixelBuffer* border);

    // Red, green and blue each within tolerance of key, and the pixel not yet processed:
    // alpha above 0 for mode 0, below 255 for any other mode.
    static bool ColorWithinTolerance(int32_t tolerance, const rgb_color& key, const rgb_color& color,
                                     int32_t mode);

private:
    struct Seed {
        int32_t x;
        int32_t y;
    };

    // The scanline walk shared by both fills; matches(x, y) tests a pixel, process(x0, x1, y)
    // fills a run and stopped(x, y) hears of each pixel where a run ended.
    template <typename Matches, typename Process, typename Stopped>
    bool Flood(int32_t x, int32_t y, Matches matches, Process process, Stopped stopped);

    QV_PixelBuffer fTarget;
    std::vector<Seed> fStack;
};
