// The built-in tracer over libpotrace: its paths come back as a tree of outer outlines with
// their holes, which is turned into shapes of our own so that the library's state is freed at
// once and the writer needs nothing of it.
#include "platform/trace/platform_autotrace.h"

#include <potracelib.h>

#include <algorithm>
#include <cstddef>

namespace Platform {

static_assert(sizeof(potrace_word) == sizeof(unsigned long), "the bitmap's words are the library's");

namespace {

constexpr double kNoCorners = 4.0 / 3.0;
constexpr int32_t kLargestSize = 1 << 15;

TracePoint PointOf(const potrace_dpoint_t& point)
{
    TracePoint result;
    result.x = point.x;
    result.y = point.y;
    return result;
}

TraceOutline OutlineOf(const potrace_curve_t& curve)
{
    TraceOutline outline;
    outline.segments.reserve(static_cast<size_t>(std::max(curve.n, 0)));
    for (int i = 0; i < curve.n; ++i) {
        TraceSegment segment;
        segment.corner = curve.tag[i] == POTRACE_CORNER;
        segment.first = PointOf(curve.c[i][0]);
        segment.second = PointOf(curve.c[i][1]);
        segment.end = PointOf(curve.c[i][2]);
        outline.segments.push_back(segment);
    }
    return outline;
}

// The top-level paths are siblings; each one's children are its holes, whose children are
// the islands inside them, outer outlines again. Walked with a list rather than recursion:
// a deep nest of rings must not run out of stack.
void CollectShapes(const potrace_path_t* top, TraceSplines& splines)
{
    std::vector<const potrace_path_t*> outers;
    for (const potrace_path_t* path = top; path; path = path->sibling)
        outers.push_back(path);
    for (size_t next = 0; next < outers.size(); ++next) {
        const potrace_path_t* outer = outers[next];
        TraceShape shape;
        shape.outlines.push_back(OutlineOf(outer->curve));
        for (const potrace_path_t* hole = outer->childlist; hole; hole = hole->sibling) {
            shape.outlines.push_back(OutlineOf(hole->curve));
            for (const potrace_path_t* island = hole->childlist; island; island = island->sibling)
                outers.push_back(island);
        }
        splines.shapes.push_back(std::move(shape));
    }
}

} // namespace

PotraceParameters PotraceParametersFor(const TraceFittingOptions& options)
{
    PotraceParameters parameters;
    const double corner = std::clamp(options.cornerThreshold, 0.0, 180.0);
    parameters.alphaMax = kNoCorners * (1.0 - corner / 180.0);
    parameters.optimizeCurves = true;
    parameters.optimizeTolerance = std::max(0.0, options.errorThreshold);
    const uint32_t level = std::min<uint32_t>(options.despeckleLevel, 20);
    parameters.turdSize = level == 0 ? 0 : (1 << level) - 1;
    return parameters;
}

TraceBitmap::TraceBitmap(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    if (!pixels || width <= 0 || height <= 0 || width > kLargestSize || height > kLargestSize || bytesPerPixel < 3)
        return;
    fWidth = width;
    fHeight = height;
    fWordsPerRow = (width + kBitsPerWord - 1) / kBitsPerWord;
    fWords.assign(static_cast<size_t>(fWordsPerRow) * static_cast<size_t>(height), 0);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* pixel = pixels + static_cast<size_t>(y) * rowBytes;
        unsigned long* words = fWords.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(fWordsPerRow);
        // A word's bits are gathered in a register and stored once; the leftmost pixel is the
        // word's highest bit.
        for (int32_t first = 0; first < width; first += kBitsPerWord) {
            const int32_t count = std::min(kBitsPerWord, width - first);
            unsigned long word = 0;
            for (int32_t i = 0; i < count; ++i, pixel += bytesPerPixel) {
                const int32_t grey = (pixel[2] + 2 * (pixel[0] + pixel[1])) / 5;
                word = (word << 1) | (grey < 128 ? 1ul : 0ul);
            }
            words[first / kBitsPerWord] = word << (kBitsPerWord - count);
        }
    }
}

bool TraceBitmap::IsSet(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
        return false;
    const unsigned long word =
        fWords[static_cast<size_t>(fHeight - 1 - y) * static_cast<size_t>(fWordsPerRow) + x / kBitsPerWord];
    return (word >> (kBitsPerWord - 1 - x % kBitsPerWord)) & 1ul;
}

bool FitSplines(const TraceBitmap& bitmap, const TraceFittingOptions& options, TraceSplines& splines)
{
    splines.shapes.clear();
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return true;
    potrace_param_t* parameters = potrace_param_default();
    if (!parameters)
        return false;
    const PotraceParameters chosen = PotraceParametersFor(options);
    parameters->turdsize = chosen.turdSize;
    parameters->alphamax = chosen.alphaMax;
    parameters->opticurve = chosen.optimizeCurves ? 1 : 0;
    parameters->opttolerance = chosen.optimizeTolerance;
    // The library reads the words and never writes them.
    potrace_bitmap_t view;
    view.w = bitmap.Width();
    view.h = bitmap.Height();
    view.dy = bitmap.WordsPerRow();
    view.map = const_cast<potrace_word*>(bitmap.Words());
    potrace_state_t* state = potrace_trace(parameters, &view);
    potrace_param_free(parameters);
    if (!state)
        return false;
    if (state->status != POTRACE_STATUS_OK) {
        potrace_state_free(state);
        return false;
    }
    CollectShapes(state->plist, splines);
    potrace_state_free(state);
    return true;
}

} // namespace Platform
