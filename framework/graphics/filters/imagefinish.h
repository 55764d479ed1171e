// The last steps of a drawing made in an image of its own, each in one pass: a shape's coverage
// coloured and placed, a layer image finished and placed, each emptied on the way (coverage
// when asked). Row kernels: finishrows.h.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/finishrows.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/graphics/images/writtenblocks.h"

// What CoverageFromRed(coverage, color), then (when color's alpha is below 255) each alpha a
// becoming (a * alpha + 127) / 255, then CompositeImage(coverage, destination, x, y, true) would
// leave in the destination, in one pass. With empty the whole coverage buffer (32 bits, as the
// destination) ends transparent black, also where it misses the destination; else it stays.
void CompositeCoverage(const QV_PixelBuffer& coverage, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                       const rgb_color& color, bool empty);
// CompositeCoverage with empty, for coverage that is the window at (left, top) of the image
// blocks marks (valid): outside the marked blocks the coverage is transparent black, which
// leaves the destination as it is, so only the marked blocks are read and emptied. With written
// (the destination's marks, or null) the destination pixels it composited onto are marked.
void CompositeMarkedCoverage(const QV_PixelBuffer& coverage, const QV_PixelBuffer& destination, int32_t x,
                             int32_t y, const rgb_color& color, const WrittenBlocks& blocks, int32_t left,
                             int32_t top, WrittenBlocks* written = nullptr);
// A premultiplied source finished as finish says (see PixelFinish) and composited with coverage
// kept, in one pass; the whole source ends transparent black, also where it misses the
// destination.
void CompositeFinished(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                       const PixelFinish& finish);
// CompositeFinished for a source that is the window at (left, top) of the image blocks marks
// (valid), transparent black outside the marked blocks: only those are read and emptied.
void CompositeMarkedFinished(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                             const PixelFinish& finish, const WrittenBlocks& blocks, int32_t left, int32_t top);
// UnpremultiplyImage, then RemapImageAlpha(0, 255, opacity) when the opacity is below 255.
void UnpremultiplyAndFadeImage(const QV_PixelBuffer& buffer, int32_t opacity);
