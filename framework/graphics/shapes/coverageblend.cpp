// Blending a row of anti-aliased coverage spans of one colour into an image.
//
// Runs and covered cells go through the processor's row kernels (pixelkernels.h) at every depth.
// Alpha moves toward 255, as coverage accumulates: moving it toward the colour's own alpha
// would turn an opaque pixel under a translucent shape translucent.
#include "framework/graphics/shapes/coverageblend.h"

#include <algorithm>
#include <cstring>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelformat.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_palette.h"
#include "framework/graphics/shapes/qv_coveragespans.h"

namespace {

// One pixel moved toward the colour (alpha toward 255) by weight 0..65025; a full weight
// stores the colour. The pixel is read and written as one word: byte stores right before a
// kernel's wide load of the same bytes would stall it.
inline void BlendWeight32(uint8_t* pixel, uint32_t colorValue, int32_t weight)
{
    if (weight == 255 * 255) {
        std::memcpy(pixel, &colorValue, 4);
        return;
    }
    uint32_t value;
    std::memcpy(&value, pixel, 4);
    const uint32_t target = colorValue | 0xFF000000u;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t old = static_cast<int32_t>((value >> shift) & 0xFF);
        const int32_t toward = static_cast<int32_t>((target >> shift) & 0xFF);
        result |= static_cast<uint32_t>(((toward - old) * weight + old * 65536) >> 16) << shift;
    }
    std::memcpy(pixel, &result, 4);
}

// The same blend two channels to a 64-bit word (B and R, G and A, in 32-bit lanes). The
// reference's (toward - pixel) * weight + pixel * 65536 equals toward * weight + pixel *
// (65536 - weight), whose terms are never negative and stay below 2^24, so the lanes never
// carry into each other and the shift gives the same floor. towardLow and towardHigh are the
// lanes of the colour with alpha 255.
constexpr uint64_t kLaneBytes = 0x000000FF000000FFull;

inline uint64_t LowLanes(uint32_t value)
{
    return (value & 0xFFu) | (static_cast<uint64_t>((value >> 16) & 0xFFu) << 32);
}

inline uint64_t HighLanes(uint32_t value)
{
    return ((value >> 8) & 0xFFu) | (static_cast<uint64_t>(value >> 24) << 32);
}

inline void BlendWeightLanes(uint8_t* pixel, uint32_t colorValue, uint64_t towardLow, uint64_t towardHigh,
                             int32_t weight)
{
    if (weight == 255 * 255) {
        std::memcpy(pixel, &colorValue, 4);
        return;
    }
    uint32_t value;
    std::memcpy(&value, pixel, 4);
    const uint64_t keep = static_cast<uint64_t>(65536 - weight);
    const uint64_t low = ((towardLow * static_cast<uint64_t>(weight) + LowLanes(value) * keep) >> 16) & kLaneBytes;
    const uint64_t high = ((towardHigh * static_cast<uint64_t>(weight) + HighLanes(value) * keep) >> 16) & kLaneBytes;
    const uint64_t joined = low | (high << 8);
    const uint32_t result = static_cast<uint32_t>(joined | (joined >> 16));
    std::memcpy(pixel, &result, 4);
}

} // namespace

CoverageRowBlender::CoverageRowBlender(const QV_PixelBuffer& target, const QV_Rect& clip, const rgb_color& color,
                                       WrittenBlocks* blocks)
    : fTarget(target), fColor(color), fBlocks(blocks && blocks->Covers(target) ? blocks : nullptr)
{
    const int32_t depth = target.depth;
    if (target.pixels == nullptr || (depth != 8 && depth != 15 && depth != 16 && depth != 32) ||
        target.bytesPerPixel != BytesPerPixelForDepth(depth))
        return;  // every row is outside
    fTop = std::max(clip.top, 0);
    fBottom = std::min(clip.bottom, target.height - 1);
    fLeft = std::max(clip.left, 0);
    fRight = std::min(clip.right, target.width - 1);
    fColor32 = PackPixel32(color);
    fColorNoAlpha = PackColor(color) & 0x00FFFFFFu;
    fKernels = &ActivePixelKernels();
    fLanes = ActiveKernelLevel() != KERNEL_SCALAR;
    if (depth == 32)
        fCoverCells32 = fKernels->coverCells32;
    fTowardLow = LowLanes(fColor32 | 0xFF000000u);
    fTowardHigh = HighLanes(fColor32 | 0xFF000000u);
}

void CoverageRowBlender::Blend(int32_t x, int32_t length, const uint8_t* covers, uint8_t cover)
{
    const int32_t x0 = std::max(x, fLeft);
    const int32_t x1 = std::min(x + length - 1, fRight);
    if (x0 > x1 || fRow == nullptr)
        return;
    if (covers != nullptr)
        covers += x0 - x;
    if (fMarks)
        WrittenBlocks::MarkBits(fMarks, x0, x1);
    BlendClipped(fRow + static_cast<ptrdiff_t>(x0) * fTarget.bytesPerPixel, x1 - x0 + 1, covers, cover);
}

void CoverageRowBlender::RunsOnRows(int32_t top, int32_t bottom, const RowRun* runs, int32_t count)
{
    top = std::max(top, fTop);
    bottom = std::min(bottom, fBottom);
    if (top > bottom)
        return;
    RowRun clipped[4];
    int32_t kept = 0;
    for (int32_t i = 0; i < count && kept < 4; ++i) {
        const int32_t x0 = std::max(runs[i].x, fLeft);
        const int32_t x1 = std::min(runs[i].x + runs[i].length - 1, fRight);
        if (x0 <= x1)
            clipped[kept++] = RowRun{ x0, x1 - x0 + 1, runs[i].cover };
    }
    if (fBlocks) {
        for (int32_t i = 0; i < kept; ++i)
            fBlocks->MarkRows(top, bottom, clipped[i].x, clipped[i].x + clipped[i].length - 1);
    }
    if (fTarget.depth == 32 && fLanes) {
        // BlendClipped's choices made once for all the rows: short runs (the sides' cells) a
        // pixel at a time, longer ones through the run kernel.
        // Held in locals: the pixel stores and kernel calls could otherwise alias the fields.
        const uint32_t color = fColor32;
        const uint64_t towardLow = fTowardLow, towardHigh = fTowardHigh;
        auto* const coverRun = fKernels->coverRun32;
        const int32_t alpha = fColor.a;
        uint8_t* row = fTarget.Row(top);
        const ptrdiff_t rowBytes = fTarget.rowBytes;
        for (int32_t y = top; y <= bottom; ++y, row += rowBytes) {
            for (int32_t i = 0; i < kept; ++i) {
                uint8_t* first = row + static_cast<ptrdiff_t>(clipped[i].x) * 4;
                const int32_t weight = alpha * clipped[i].cover;
                if (clipped[i].length >= 4) {
                    coverRun(first, clipped[i].length, color, weight);
                } else if (clipped[i].cover != 0) {
                    for (int32_t k = 0; k < clipped[i].length; ++k)
                        BlendWeightLanes(first + k * 4, color, towardLow, towardHigh, weight);
                }
            }
        }
        return;
    }
    for (int32_t y = top; y <= bottom; ++y) {
        uint8_t* row = fTarget.Row(y);
        for (int32_t i = 0; i < kept; ++i)
            BlendClipped(row + static_cast<ptrdiff_t>(clipped[i].x) * fTarget.bytesPerPixel, clipped[i].length,
                         nullptr, clipped[i].cover);
    }
}

void CoverageRowBlender::BlendClipped(uint8_t* first, int32_t count, const uint8_t* covers, uint8_t cover)
{
    const int32_t depth = fTarget.depth;
    if (depth == 32 && count < 4) {
        // Edge cells come one to three at a time: a pixel at a time is quicker than any
        // kernel's set-up for them. The reference level keeps the reference blend, against
        // which tests hold the lanes. The colour is held in locals: the pixel stores could
        // otherwise alias the fields and have them read again for every pixel.
        const uint32_t color = fColor32;
        const int32_t alpha = fColor.a;
        if (fLanes) {
            const uint64_t towardLow = fTowardLow, towardHigh = fTowardHigh;
            for (int32_t i = 0; i < count; ++i) {
                const int32_t c = covers != nullptr ? covers[i] : cover;
                if (c != 0)
                    BlendWeightLanes(first + i * 4, color, towardLow, towardHigh, alpha * c);
            }
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            const int32_t c = covers != nullptr ? covers[i] : cover;
            if (c != 0)
                BlendWeight32(first + i * 4, color, alpha * c);
        }
    } else if (depth == 32 && covers != nullptr) {
        fKernels->coverCells32(first, count, covers, fColor32, fColor.a);
    } else if (depth == 32) {
        fKernels->coverRun32(first, count, fColor32, fColor.a * cover);
    } else if (depth != 8 && covers == nullptr) {
        // A run of one coverage at 15 or 16 bits: one blend source for the whole run.
        const int32_t weight = AlphaMulTable[cover][fColor.a];
        if (weight != 0) {
            const BlendSource source(fColorNoAlpha | (static_cast<uint32_t>(weight) << 24));
            const uint32_t shares[3] = { source.red, source.green, source.blue };
            fKernels->overRun16(reinterpret_cast<uint16_t*>(first), count, shares, 255 - source.alpha, depth == 15);
        }
    } else if (depth != 8) {
        fKernels->overCells16(reinterpret_cast<uint16_t*>(first), count, covers, fColorNoAlpha, fColor.a, depth == 15);
    } else {
        const QV_Palette& palette = DefaultPalette();
        fKernels->overPixels8(first, count, covers, cover, fColorNoAlpha, fColor.a, palette.Colors(),
                              palette.NearestTable());
    }
}

void BlendCoverageSpans(const QV_CoverageSpans& spans, const QV_PixelBuffer& target, const QV_Rect& clip,
                        const rgb_color& color)
{
    CoverageRowBlender blender(target, clip, color);
    if (!blender.StartRow(spans.Row()))
        return;
    for (const QV_CoverageSpans::Span& span : spans.Spans()) {
        if (span.coverIndex >= 0) {
            const uint8_t* covers = spans.Covers() + span.coverIndex;
            for (int32_t i = 0; i < span.length; ++i)
                blender.Cell(span.x + i, covers[i]);
        } else {
            blender.Run(span.x, span.length, span.cover);
        }
    }
    blender.EndRow();
}
