// Blending a row of anti-aliased coverage spans of one colour into an image.
//
// At 32 bits runs and covered cells go through the processor's row kernels (pixelkernels.h).
// Alpha moves toward 255, as coverage accumulates: moving it toward the colour's own alpha
// would turn an opaque pixel under a translucent shape translucent.
#include "framework/graphics/shapes/coverageblend.h"

#include <algorithm>
#include <cstring>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelformat.h"
#include "framework/graphics/images/pixelkernels.h"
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

void BlendSpanSmall(const QV_PixelBuffer& target, uint8_t* first, int32_t count, const uint8_t* covers,
                    uint8_t cover, PackedColor colorNoAlpha, int32_t alpha)
{
    for (int32_t i = 0; i < count; ++i, first += target.bytesPerPixel) {
        const int32_t weight = AlphaMulTable[covers != nullptr ? covers[i] : cover][alpha];
        if (weight == 0)
            continue;
        const PackedColor color = colorNoAlpha | (static_cast<uint32_t>(weight) << 24);
        if (target.depth == 8)
            BlendPixel8(first, color);
        else if (target.depth == 15)
            BlendPixel15(reinterpret_cast<uint16_t*>(first), color);
        else
            BlendPixel16(reinterpret_cast<uint16_t*>(first), color);
    }
}

} // namespace

void BlendCoverageSpans(const QV_CoverageSpans& spans, const QV_PixelBuffer& target, const QV_Rect& clip,
                        const rgb_color& color)
{
    const int32_t depth = target.depth;
    if (target.pixels == nullptr || (depth != 8 && depth != 15 && depth != 16 && depth != 32) ||
        target.bytesPerPixel != BytesPerPixelForDepth(depth))
        return;
    const int32_t y = spans.Row();
    if (y < std::max(clip.top, 0) || y > std::min(clip.bottom, target.height - 1))
        return;
    const int32_t left = std::max(clip.left, 0);
    const int32_t right = std::min(clip.right, target.width - 1);
    const uint32_t color32 = PackPixel32(color);
    const PixelKernels& kernels = ActivePixelKernels();
    const PackedColor colorNoAlpha = PackColor(color) & 0x00FFFFFFu;
    uint8_t* row = target.Row(y);
    for (const QV_CoverageSpans::Span& span : spans.Spans()) {
        int32_t x0 = std::max(span.x, left);
        int32_t x1 = std::min(span.x + span.length - 1, right);
        if (x0 > x1)
            continue;
        const uint8_t* covers = span.coverIndex >= 0 ? spans.Covers() + span.coverIndex + (x0 - span.x) : nullptr;
        uint8_t* first = row + static_cast<ptrdiff_t>(x0) * target.bytesPerPixel;
        const int32_t count = x1 - x0 + 1;
        if (depth == 32 && count < 4) {
            // Edge cells come one to three at a time: the scalar reference is quicker than any
            // kernel's set-up for them.
            for (int32_t i = 0; i < count; ++i) {
                const int32_t cover = covers != nullptr ? covers[i] : span.cover;
                if (cover != 0)
                    BlendWeight32(first + i * 4, color32, color.a * cover);
            }
        } else if (depth == 32 && covers != nullptr) {
            kernels.coverCells32(first, count, covers, color32, color.a);
        } else if (depth == 32) {
            kernels.coverRun32(first, count, color32, color.a * span.cover);
        } else if (depth != 8 && covers == nullptr) {
            // A run of one coverage at 15 or 16 bits: one blend source for the whole run.
            const int32_t weight = AlphaMulTable[span.cover][color.a];
            if (weight != 0) {
                const BlendSource source(colorNoAlpha | (static_cast<uint32_t>(weight) << 24));
                const uint32_t shares[3] = { source.red, source.green, source.blue };
                kernels.overRun16(reinterpret_cast<uint16_t*>(first), count, shares, 255 - source.alpha, depth == 15);
            }
        } else
            BlendSpanSmall(target, first, count, covers, span.cover, colorNoAlpha, color.a);
    }
}
