// Clipped horizontal and vertical runs of one colour, blended or stored, and dotted inverting runs.
#include "framework/graphics/images/pixelspan.h"

#include <algorithm>
#include <cstddef>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_palette.h"

namespace {

// A clipped run: its first pixel, how many pixels, and the byte step from one to the next
// (bytesPerPixel along a row, rowBytes down a column).
struct Run {
    uint8_t* first;
    int32_t count;
    ptrdiff_t stride;
    int32_t depth;
};

// Cuts [from, to] (either order) to [low, high]; false when nothing is left.
bool ClipRange(int32_t& from, int32_t& to, int32_t low, int32_t high)
{
    if (from > to)
        std::swap(from, to);
    from = std::max(from, low);
    to = std::min(to, high);
    return from <= to;
}

bool ClipHRun(const QV_PixelBuffer& target, const QV_Rect& clip, int32_t x0, int32_t x1, int32_t y, Run& run)
{
    if (!SpansDrawInto(target))
        return false;
    if (y < std::max(clip.top, 0) || y > std::min(clip.bottom, target.height - 1))
        return false;
    if (!ClipRange(x0, x1, std::max(clip.left, 0), std::min(clip.right, target.width - 1)))
        return false;
    run = { target.PixelAt(x0, y), x1 - x0 + 1, target.bytesPerPixel, target.depth };
    return true;
}

bool ClipVRun(const QV_PixelBuffer& target, const QV_Rect& clip, int32_t x, int32_t y0, int32_t y1, Run& run)
{
    if (!SpansDrawInto(target))
        return false;
    if (x < std::max(clip.left, 0) || x > std::min(clip.right, target.width - 1))
        return false;
    if (!ClipRange(y0, y1, std::max(clip.top, 0), std::min(clip.bottom, target.height - 1)))
        return false;
    run = { target.PixelAt(x, y0), y1 - y0 + 1, target.rowBytes, target.depth };
    return true;
}

// A contiguous run becomes one fill, which the compiler turns into whole-word stores (two
// 16-bit pixels, four 8-bit ones per 32-bit word and wider).
template <typename Word>
void StoreRun(const Run& run, uint32_t pixelForm)
{
    const Word value = static_cast<Word>(pixelForm);
    if (run.stride == static_cast<ptrdiff_t>(sizeof(Word))) {
        std::fill_n(reinterpret_cast<Word*>(run.first), run.count, value);
        return;
    }
    uint8_t* pixel = run.first;
    for (int32_t i = 0; i < run.count; ++i, pixel += run.stride)
        *reinterpret_cast<Word*>(pixel) = value;
}

void StoreRun(const Run& run, uint32_t pixelForm)
{
    switch (run.depth) {
    case 8: StoreRun<uint8_t>(run, pixelForm); break;
    case 15:
    case 16: StoreRun<uint16_t>(run, pixelForm); break;
    case 32: StoreRun<uint32_t>(run, pixelForm); break;
    default: break;
    }
}

// One loop per depth with the colour's share looked up once, so each pixel costs only the
// destination's lookups and nothing is dispatched per pixel; a row goes through the
// processor's row kernels.
void BlendRun(const Run& run, PackedColor color)
{
    // Locals, because stores through byte pointers could otherwise alias the run's fields.
    const BlendSource source(color);
    const int32_t count = run.count;
    const ptrdiff_t stride = run.stride;
    uint8_t* pixel = run.first;
    switch (run.depth) {
    case 8: {
        const QV_Palette& palette = DefaultPalette();
        const uint32_t* colors = palette.Colors();
        const uint8_t* nearest = palette.NearestTable();
        // The kernel leaves pixels of weight 0 alone; the blend maps them to their nearest index.
        if (stride == 1 && source.alpha != 0) {
            ActivePixelKernels().overPixels8(pixel, count, nullptr, 255, color & 0x00FFFFFFu, source.alpha, colors,
                                             nearest);
            break;
        }
        for (int32_t i = 0; i < count; ++i, pixel += stride)
            BlendOver8(pixel, source, colors, nearest);
        break;
    }
    case 15:
    case 16: {
        const bool fiveFive = run.depth == 15;
        if (stride == 2) {
            const uint32_t shares[3] = { source.red, source.green, source.blue };
            ActivePixelKernels().overRun16(reinterpret_cast<uint16_t*>(pixel), count, shares, 255 - source.alpha,
                                           fiveFive);
            break;
        }
        for (int32_t i = 0; i < count; ++i, pixel += stride) {
            if (fiveFive)
                BlendOver15(reinterpret_cast<uint16_t*>(pixel), source);
            else
                BlendOver16(reinterpret_cast<uint16_t*>(pixel), source);
        }
        break;
    }
    case 32:
        if (stride == 4) {
            const uint32_t shares[3] = { source.red, source.green, source.blue };
            ActivePixelKernels().overRun32(pixel, count, shares, 255 - source.alpha, source.alpha);
            break;
        }
        for (int32_t i = 0; i < count; ++i, pixel += stride)
            BlendOver32(pixel, source);
        break;
    default:
        break;
    }
}

// Complementing with a mask is its own inverse, which is what makes a rubber band erasable.
template <typename Word>
void InvertEverySecond(const Run& run, Word mask)
{
    uint8_t* pixel = run.first;
    const ptrdiff_t step = run.stride * 2;
    for (int32_t i = 0; i < run.count; i += 2, pixel += step)
        *reinterpret_cast<Word*>(pixel) ^= mask;
}

void InvertRunDotted(const Run& run)
{
    switch (run.depth) {
    case 8: InvertEverySecond<uint8_t>(run, 0xFF); break;
    case 15:
    case 16: InvertEverySecond<uint16_t>(run, 0xFFFF); break;
    case 32: InvertEverySecond<uint32_t>(run, 0x00FFFFFFu); break;
    default: break;
    }
}

// Each public run clips once and hands the run to its pixel loop.
template <typename Work>
void OnHRun(const QV_PixelBuffer& target, const QV_Rect& clip, int32_t x0, int32_t x1, int32_t y, Work work)
{
    Run run;
    if (ClipHRun(target, clip, x0, x1, y, run))
        work(run);
}

template <typename Work>
void OnVRun(const QV_PixelBuffer& target, const QV_Rect& clip, int32_t x, int32_t y0, int32_t y1, Work work)
{
    Run run;
    if (ClipVRun(target, clip, x, y0, y1, run))
        work(run);
}

}  // namespace

bool SpansDrawInto(const QV_PixelBuffer& target)
{
    return target.pixels && target.depth != 24 && BytesPerPixelForDepth(target.depth) != 0 &&
           target.bytesPerPixel == BytesPerPixelForDepth(target.depth);
}

void HSpan(const QV_PixelBuffer& target, const QV_Rect& clip, uint32_t pixelForm, int32_t x0, int32_t x1,
           int32_t y)
{
    OnHRun(target, clip, x0, x1, y, [pixelForm](const Run& run) { StoreRun(run, pixelForm); });
}

void VSpan(const QV_PixelBuffer& target, const QV_Rect& clip, uint32_t pixelForm, int32_t x, int32_t y0,
           int32_t y1)
{
    OnVRun(target, clip, x, y0, y1, [pixelForm](const Run& run) { StoreRun(run, pixelForm); });
}

void BlendHSpan(const QV_PixelBuffer& target, const QV_Rect& clip, PackedColor color, int32_t x0, int32_t x1,
                int32_t y)
{
    OnHRun(target, clip, x0, x1, y, [color](const Run& run) { BlendRun(run, color); });
}

void BlendVSpan(const QV_PixelBuffer& target, const QV_Rect& clip, PackedColor color, int32_t x, int32_t y0,
                int32_t y1)
{
    OnVRun(target, clip, x, y0, y1, [color](const Run& run) { BlendRun(run, color); });
}

void InvertHSpanDotted(const QV_PixelBuffer& target, const QV_Rect& clip, int32_t x0, int32_t x1, int32_t y)
{
    OnHRun(target, clip, x0, x1, y, InvertRunDotted);
}

void InvertVSpanDotted(const QV_PixelBuffer& target, const QV_Rect& clip, int32_t x, int32_t y0, int32_t y1)
{
    OnVRun(target, clip, x, y0, y1, InvertRunDotted);
}
