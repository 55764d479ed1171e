// DecomposeGlyphOutline: contours into moves, lines and runs of Bezier control points.
#include "lib_kavo/import/glyphoutline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <vector>

#include "lib_kavo/geometry/k_mesh.h"

namespace {

// Walks the contours of an outline and hands each to the shape builder as a move followed by lines
// and curves. DecomposeContour picks the starting point and pushes the remaining points into a
// Run, which is flushed at each on-curve point and at the contour's end. One Run serves the whole
// outline: a flush empties it but keeps its memory.
constexpr float kSamePoint = 0.000001f;

uint8_t TagOf(const FT_Outline& outline, int32_t i)
{
    return static_cast<uint8_t>(FT_CURVE_TAG(outline.tags[i]));
}

QV_Vector2 PointOf(const FT_Outline& outline, int32_t i)
{
    return QV_Vector2(static_cast<float>(outline.points[i].x), static_cast<float>(outline.points[i].y));
}

// The points gathered since the last on-curve point, up to and including the next one. It
// holds at most one contour's points and the start point appended after them.
struct Run {
    std::vector<QV_Vector2> points;
    std::vector<uint8_t> tags;

    void Reserve(int32_t n)
    {
        points.reserve(static_cast<size_t>(n));
        tags.reserve(static_cast<size_t>(n));
    }
    void Push(const QV_Vector2& point, uint8_t tag)
    {
        points.push_back(point);
        tags.push_back(tag);
    }
    void Flush(ShapeBuildOptions* options)
    {
        if (points.empty())
            return;
        // A run that ends off the curve closes on the contour's start.
        if (!(tags.back() & BUILD_TAG_ON_CURVE) && (points.back() - options->fStartPoint).Mag() > kSamePoint)
            Push(options->fStartPoint, BUILD_TAG_ON_CURVE);
        if (points.size() == 1) {
            BuildLineTo(options, false, -1.0f, points[0].x, points[0].y);
        } else {
            // With more than one point the first is off the curve, since an on-curve point would
            // have been flushed alone. Its tag therefore tells cubic from quadratic for the whole
            // run.
            const int32_t samples = (tags[0] & BUILD_TAG_CUBIC) ? 2 : 1;
            BuildCurveTo(options, points.data(), static_cast<int32_t>(points.size()), tags.data(), samples);
        }
        points.clear();
        tags.clear();
    }
};

void DecomposeContour(ShapeBuildOptions* options, const FT_Outline& outline, int32_t start, int32_t end, Run& run)
{
    int32_t readFrom = start + 1;
    // With tags off, on, off, on the contour starts at point 3 and the runs are {0, 1} and {2, 3}.
    // With on, off, off, on it starts at point 0 and the single run is {1, 2, 3}.
    if (!(TagOf(outline, start) & BUILD_TAG_ON_CURVE) && (TagOf(outline, end) & BUILD_TAG_ON_CURVE)) {
        BuildMoveTo(options, PointOf(outline, end).x, PointOf(outline, end).y);
        readFrom = start;
    } else {
        BuildMoveTo(options, PointOf(outline, start).x, PointOf(outline, start).y);
    }
    // The contour has end - start + 1 points; one more place is for the start point that Flush may
    // append.
    run.Reserve(end - start + 2);
    for (int32_t i = readFrom; i <= end; ++i) {
        const uint8_t tag = TagOf(outline, i);
        run.Push(PointOf(outline, i), tag);
        if ((tag & BUILD_TAG_ON_CURVE) || i == end)
            run.Flush(options);
    }
}

} // namespace

void DecomposeGlyphOutline(ShapeBuildOptions* options, const FT_Outline_& outline)
{
    K_Mesh* mesh = options->fMesh;
    mesh->fAutoCleanup = false;
    Run run;
    int32_t start = 0;
    for (int32_t c = 0; c < outline.n_contours; ++c) {
        const int32_t end = outline.contours[c];
        if (end < start || end >= outline.n_points)
            break;
        if (end - start + 1 >= 3) {
            DecomposeContour(options, outline, start, end, run);
            BuildClosePath(options, -1.0f);
        }
        // Also done for a contour too short to draw, so that the next one begins at its own first
        // point.
        start = end + 1;
    }
    mesh->fAutoCleanup = true;
    mesh->RemoveInvalidElements();
}
