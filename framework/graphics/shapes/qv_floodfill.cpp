// Flood fills over 4-connected pixels: exact colour matches and, at 32 bits, colours within a
// tolerance that switch alpha off (or on).
#include "framework/graphics/shapes/qv_floodfill.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/graphics/images/pixelformat.h"

namespace {

template <typename Word>
Word ReadWord(const uint8_t* pixel)
{
    Word value;
    // Copying the bytes reads the word whatever the pixel's alignment, which a cast pointer would
    // not allow.
    std::memcpy(&value, pixel, sizeof value);
    return value;
}

template <typename Word>
void WriteWord(uint8_t* pixel, Word value)
{
    std::memcpy(pixel, &value, sizeof value);
}

rgb_color ReadColor32(const uint8_t* pixel)
{
    return UnpackPixel32(ReadWord<uint32_t>(pixel));
}

} // namespace

QV_FloodFill::QV_FloodFill(const QV_PixelBuffer& target)
    : fTarget(target)
{
}

// Each popped seed grows into its whole run, which is filled; every run of matching pixels
// touching it from above or below is queued by its first pixel. Filled pixels no longer
// match, so nothing is visited twice and the stack stays within the region's run count.
template <typename Matches, typename Process, typename Stopped>
bool QV_FloodFill::Flood(int32_t x, int32_t y, Matches matches, Process process, Stopped stopped)
{
    const int32_t lastColumn = fTarget.width - 1;
    bool clearOfSides = true;
    fStack.clear();
    fStack.push_back(Seed{x, y});
    while (!fStack.empty()) {
        const Seed seed = fStack.back();
        fStack.pop_back();
        // A seed can be queued from more than one run, so its pixel may have been filled since;
        // the second test drops it.
        if (!matches(seed.x, seed.y))
            continue;
        int32_t left = seed.x;
        int32_t right = seed.x;
        while (left > 0 && matches(left - 1, seed.y))
            left--;
        while (right < lastColumn && matches(right + 1, seed.y))
            right++;
        // The run must stop matching here, before the neighbouring rows are searched. If process
        // left a pixel matching, the rows would go on queuing each other and the loop would not
        // end.
        process(left, right, seed.y);
        // Only pixels inside the target are reported; a run that ends at the first or last column
        // has no stopping pixel on that side.
        if (left > 0)
            stopped(left - 1, seed.y);
        if (right < lastColumn)
            stopped(right + 1, seed.y);
        if (left == 0 || right == lastColumn)
            clearOfSides = false;
        // The step of 2 visits the row above and the row below and skips the run's own row.
        for (int32_t row = seed.y - 1; row <= seed.y + 1; row += 2) {
            if (row < 0 || row >= fTarget.height)
                continue;
            bool inRun = false;
            for (int32_t column = left; column <= right; ++column) {
                const bool match = matches(column, row);
                // Only the first pixel of a stretch is queued. Under a run over columns 2 to 7,
                // matches at 3, 4 and 6 queue 3 and 6. A stretch that begins left of the run is
                // found whole when its seed grows.
                if (match && !inRun)
                    fStack.push_back(Seed{column, row});
                inRun = match;
            }
        }
    }
    return clearOfSides;
}

bool QV_FloodFill::FillExact(int32_t x, int32_t y, uint32_t key, uint32_t fill)
{
    if (!fTarget.Contains(x, y) || key == fill || fTarget.bytesPerPixel != BytesPerPixelForDepth(fTarget.depth))
        return false;
    const QV_PixelBuffer& target = fTarget;
    // The argument's value is unused; its type sets how many bytes are read, compared and written
    // for each pixel.
    auto run = [&](auto word) {
        using Word = decltype(word);
        const Word keyWord = static_cast<Word>(key);
        const Word fillWord = static_cast<Word>(fill);
        auto matches = [&](int32_t px, int32_t py) { return ReadWord<Word>(target.PixelAt(px, py)) == keyWord; };
        // Narrowing can make two different values equal: at 8 bits a key of 0x1FF and a fill of
        // 0xFF both become 0xFF. Filled pixels would then still match and Flood would not finish,
        // so the words are compared again.
        if (!matches(x, y) || keyWord == fillWord)
            return false;
        auto process = [&](int32_t x0, int32_t x1, int32_t py) {
            for (int32_t px = x0; px <= x1; ++px)
                WriteWord<Word>(target.PixelAt(px, py), fillWord);
        };
        return Flood(x, y, matches, process, [](int32_t, int32_t) {});
    };
    switch (fTarget.depth) {
    case 8: return run(uint8_t());
    case 15:
    case 16: return run(uint16_t());
    case 32: return run(uint32_t());
    default: return false;
    }
}

bool QV_FloodFill::ColorWithinTolerance(int32_t tolerance, const rgb_color& key, const rgb_color& color,
                                        int32_t mode)
{
    if (std::abs(color.r - key.r) > tolerance || std::abs(color.g - key.g) > tolerance ||
        std::abs(color.b - key.b) > tolerance)
        return false;
    // This test keeps the fill from returning to its own pixels: mode 0 writes alpha 0, which
    // fails the first comparison, and other modes write 255, which fails the second.
    return mode == 0 ? color.a > 0 : color.a < 255;
}

bool QV_FloodFill::FillWithinTolerance(int32_t x, int32_t y, int32_t tolerance, const rgb_color& key,
                                       int32_t mode, const QV_PixelBuffer* border)
{
    if (!fTarget.Contains(x, y) || fTarget.depth != 32 || fTarget.bytesPerPixel != 4)
        return false;
    // Channels differ by 255 at most, so a larger tolerance matches the same and its double
    // (the border test) cannot overflow.
    tolerance = std::min(tolerance, 255);
    const QV_PixelBuffer& target = fTarget;
    const uint8_t newAlpha = mode == 0 ? 0 : 255;
    auto matches = [&](int32_t px, int32_t py) {
        return ColorWithinTolerance(tolerance, key, ReadColor32(target.PixelAt(px, py)), mode);
    };
    auto process = [&](int32_t x0, int32_t x1, int32_t py) {
        // Only the alpha byte changes, so the colour that later tests read is still the original
        // one.
        for (int32_t px = x0; px <= x1; ++px)
            target.PixelAt(px, py)[3] = newAlpha;
    };
    // A border buffer that does not fit only turns the marking off; the fill itself still runs.
    const bool marks = border != nullptr && border->pixels != nullptr && border->width >= target.width &&
                       border->height >= target.height && border->bytesPerPixel == 1;
    auto stopped = [&](int32_t px, int32_t py) {
        // With tolerance 10 and a key red of 100, a pixel of red 115 stops the run but lies within
        // 20 and is marked, while one of 125 is not. Pixels whose alpha was already switched are
        // not marked, as the same alpha test applies.
        if (marks && ColorWithinTolerance(2 * tolerance, key, ReadColor32(target.PixelAt(px, py)), mode))
            *border->PixelAt(px, py) = 255;
    };
    // A seed that does not match fills nothing, yet the answer is true, unlike in FillExact, which
    // tests the seed first.
    return Flood(x, y, matches, process, stopped);
}
