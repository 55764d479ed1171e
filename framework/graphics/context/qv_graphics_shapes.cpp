// The drawing context's shapes: edges and curves through the matrix and the eye plane into the
// shape filler, anti-aliased curve chaining, the fills of EndShape and the flood fill steps.
#include "framework/graphics/context/qv_graphics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/shapes/bezierflattening.h"
#include "framework/graphics/raster/eyeplane.h"
#include "framework/graphics/images/pixelformat.h"
#include "framework/graphics/shapes/qv_floodfill.h"
#include "framework/graphics/context/qv_paintstate.h"
#include "framework/graphics/images/qv_palette.h"
#include "framework/graphics/shapes/qv_shapefiller.h"

namespace {

const int32_t kFirstCurveCapacity = 32;
const float kSamePointSquared = 0.000001f;
// Twice the root of kSamePointSquared: a squared distance is never below its x part squared.
const float kSameX = 0.002f;
const float kInFront = 0.000001f;

float SquaredDistance(const QV_Vector2& a, const QV_Vector2& b)
{
    return (a - b).SquaredMag();
}

uint32_t KeyForm(int32_t depth, const rgb_color& key)
{
    switch (depth) {
    case 8: return DefaultPaletteIndex(key);
    case 15: return PackPixel15(key);
    case 16: return PackPixel16(key);
    default: return PackPixel32(key);
    }
}

// One of the shape filler's fills over the context's state, once a shape was begun.
void FillWith(QV_Graphics& graphics, void (QV_ShapeFiller::*fill)(const QV_PaintState&))
{
    if (graphics.HasTarget() && graphics.fShapeFiller)
        (graphics.fShapeFiller.get()->*fill)(graphics.PaintState());
}

bool SamePoint(const QV_Vector2& a, const QV_Vector2& b)
{
    return SquaredDistance(a, b) < kSamePointSquared;
}

// Whether record j's start or end x (endXs[2j], endXs[2j + 1]) lies within kSameX of x.
bool NearInX(const float* endXs, int32_t j, float x)
{
    return std::fabs(endXs[2 * j] - x) < kSameX || std::fabs(endXs[2 * j + 1] - x) < kSameX;
}

// The first record from `from` on (before `count`) with an end near x in the sense of
// NearInX, or count. Many records a step: a figure's closing curve, whose end is the start of a
// record already chained, has every record left to look at.
int32_t FirstNearInX(const float* endXs, int32_t from, int32_t count, float x)
{
    int32_t j = from;
#if defined(__SSE2__)
    const __m128 target = _mm_set1_ps(x);
    const __m128 limit = _mm_set1_ps(kSameX);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    // The same subtraction, absolute value and comparison as NearInX, lane by lane.
    const auto near = [&](int32_t at) {
        return _mm_cmplt_ps(_mm_and_ps(_mm_sub_ps(_mm_loadu_ps(endXs + 2 * at), target), magnitude), limit);
    };
    // Eight records a step with one branch: most steps find nothing.
    for (; j + 8 <= count; j += 8) {
        const __m128 a = near(j), b = near(j + 2), c = near(j + 4), d = near(j + 6);
        if (_mm_movemask_ps(_mm_or_ps(_mm_or_ps(a, b), _mm_or_ps(c, d))) == 0)
            continue;
        const unsigned mask = static_cast<unsigned>(_mm_movemask_ps(a) | _mm_movemask_ps(b) << 4 |
                                                    _mm_movemask_ps(c) << 8 | _mm_movemask_ps(d) << 12);
        return j + __builtin_ctz(mask) / 2;
    }
    for (; j + 4 <= count; j += 4) {
        const int mask = _mm_movemask_ps(near(j)) | _mm_movemask_ps(near(j + 2)) << 4;
        if (mask != 0)
            return j + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
    }
#endif
    for (; j < count; ++j) {
        if (NearInX(endXs, j, x))
            return j;
    }
    return count;
}

// Curves' four points through one affine matrix (as AffineRow works each row), into pixels.
// The matrix is read once, for all the curves of a shape.
class CurveProjection {
public:
    explicit CurveProjection(const QV_Matrix& matrix)
#if defined(__SSE2__)
        // The z factors times z = 0 are the same for every point: worked out once here.
        : fX{ _mm_set1_ps(matrix[0]), _mm_set1_ps(matrix[4]), _mm_mul_ps(_mm_set1_ps(matrix[8]), _mm_setzero_ps()),
              _mm_set1_ps(matrix[12]) },
          fY{ _mm_set1_ps(matrix[1]), _mm_set1_ps(matrix[5]), _mm_mul_ps(_mm_set1_ps(matrix[9]), _mm_setzero_ps()),
              _mm_set1_ps(matrix[13]) }
#else
        : fMatrix(matrix)
#endif
    {
    }

#if defined(__SSE2__)
    // -1 when a point is not finite (pixels then mean nothing), 0 when a pixel point is not
    // finite, 1 otherwise; the pixel points as (p0, p1) in first and (p2, p3) in second.
    int Project(const QV_Vector2 points[4], __m128& first, __m128& second) const
    {
        static_assert(sizeof(QV_Vector2) == 2 * sizeof(float), "points are read as x, y pairs");
        // All four points at once, lane by lane in the same order of operations as AffineRow.
        const __m128 low = _mm_loadu_ps(&points[0].x), high = _mm_loadu_ps(&points[2].x);
        const __m128 xs = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 ys = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 pixelXs = Row(fX, xs, ys), pixelYs = Row(fY, xs, ys);
        first = _mm_unpacklo_ps(pixelXs, pixelYs);
        second = _mm_unpackhi_ps(pixelXs, pixelYs);
        // A point that is not finite makes its pixel point not finite too (NaN, or infinity
        // times a factor that is 0 or not), so finite pixels need no look at the points.
        if (Finite(pixelXs, pixelYs))
            return 1;
        return Finite(low, high) ? 0 : -1;
    }
#else
    // False, leaving pixels unset, when a point is not finite; true with pixels set otherwise,
    // finite or not.
    bool Project(const QV_Vector2 points[4], QV_Vector2 pixels[4], bool& pixelsFinite) const
    {
        for (int k = 0; k < 4; ++k) {
            if (!(std::isfinite(points[k].x) && std::isfinite(points[k].y)))
                return false;
        }
        pixelsFinite = true;
        for (int k = 0; k < 4; ++k) {
            pixels[k] = QV_Vector2(QV_Graphics::AffineRow(fMatrix, 0, points[k].x, points[k].y),
                                   QV_Graphics::AffineRow(fMatrix, 1, points[k].x, points[k].y));
            pixelsFinite = pixelsFinite && std::isfinite(pixels[k].x) && std::isfinite(pixels[k].y);
        }
        return true;
    }
#endif

private:
#if defined(__SSE2__)
    static bool Finite(__m128 a, __m128 b)
    {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
        return _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(_mm_and_ps(a, magnitude), largest),
                                          _mm_cmple_ps(_mm_and_ps(b, magnitude), largest))) == 0xF;
    }
    // A row of the matrix (its x and y factors, z factor times 0, offset) applied to the points.
    static __m128 Row(const __m128 factors[4], __m128 xs, __m128 ys)
    {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(factors[0], xs), _mm_mul_ps(factors[1], ys)), factors[2]),
                          factors[3]);
    }

    __m128 fX[4];
    __m128 fY[4];
#else
    const QV_Matrix& fMatrix;
#endif
};

// Affine, with a finite z scale and no z from x, y or the offset: matrix[3], [7], [11], [2],
// [6] and [14] zero, [15] one.
bool IsPlain2D(const QV_Matrix& matrix)
{
#if defined(__SSE2__)
    // Lanes [2], [3], [6], [7] against zero and [10], [11], [14], [15] against (any, 0, 0, 1),
    // compared as the scalar tests compare (so -0 counts as zero, NaN as nothing).
    const float* m = matrix.fElements;
    const __m128 first = _mm_shuffle_ps(_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _MM_SHUFFLE(3, 2, 3, 2));
    const __m128 second = _mm_shuffle_ps(_mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12), _MM_SHUFFLE(3, 2, 3, 2));
    const __m128 magnitude = _mm_and_ps(second, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const int zeros = _mm_movemask_ps(_mm_cmpeq_ps(first, _mm_setzero_ps()));
    const int rest = _mm_movemask_ps(_mm_cmpeq_ps(second, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f)));
    const int finite = _mm_movemask_ps(_mm_cmple_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::max())));
    return zeros == 0xF && (rest & 0xE) == 0xE && (finite & 1) != 0;
#else
    return QV_Graphics::IsAffine(matrix) && matrix[2] == 0.0f && matrix[6] == 0.0f && matrix[14] == 0.0f &&
           std::isfinite(matrix[10]);
#endif
}

#if defined(__SSE2__)
using EdgeEnds = __m128;
#else
struct EdgeEnds {
    float values[4];
};
#endif

// An edge's two points through an affine matrix (as AffineRow works each row) into
// ends = (ax, ay, bx, by): -1 when a point is not finite (ends then mean nothing), 0 when an
// end is not finite, 1 otherwise.
int EdgeThroughMatrix(const QV_Matrix& matrix, const QV_Vector2& p1, const QV_Vector2& p2, EdgeEnds& ends)
{
#if defined(__SSE2__)
    static_assert(sizeof(QV_Vector2) == 2 * sizeof(float), "points are read as x, y pairs");
    // Two 8-byte loads: the points are seldom in one place, and lane by lane inserts cost more.
    const __m128 points =
        _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&p1.x))), reinterpret_cast<const __m64*>(&p2.x));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
    // Lanes x and y of the first point, then of the second, in AffineRow's order of operations.
    const __m128 xs = _mm_shuffle_ps(points, points, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 ys = _mm_shuffle_ps(points, points, _MM_SHUFFLE(3, 3, 1, 1));
    // (matrix[at], matrix[at + 1]) twice, from one load.
    const auto column = [&](int at) {
        const __m128 four = _mm_loadu_ps(matrix.fElements + at);
        return _mm_shuffle_ps(four, four, _MM_SHUFFLE(1, 0, 1, 0));
    };
    ends = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(column(0), xs), _mm_mul_ps(column(4), ys)),
                                 _mm_mul_ps(column(8), _mm_setzero_ps())),
                      column(12));
    // A point that is not finite makes both its results not finite (NaN, or infinity times a
    // factor that is 0 or not), so finite results need no look at the points.
    if (_mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(ends, magnitude), largest)) == 0xF)
        return 1;
    return _mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(points, magnitude), largest)) != 0xF ? -1 : 0;
#else
    if (!(std::isfinite(p1.x) && std::isfinite(p1.y) && std::isfinite(p2.x) && std::isfinite(p2.y)))
        return -1;
    float* values = ends.values;
    values[0] = QV_Graphics::AffineRow(matrix, 0, p1.x, p1.y);
    values[1] = QV_Graphics::AffineRow(matrix, 1, p1.x, p1.y);
    values[2] = QV_Graphics::AffineRow(matrix, 0, p2.x, p2.y);
    values[3] = QV_Graphics::AffineRow(matrix, 1, p2.x, p2.y);
    return std::isfinite(values[0]) && std::isfinite(values[1]) && std::isfinite(values[2]) && std::isfinite(values[3]) ? 1
                                                                                                                       : 0;
#endif
}

// The four values of ends in memory, for the paths that take them one by one.
void StoreEnds(const EdgeEnds& ends, float values[4])
{
#if defined(__SSE2__)
    _mm_storeu_ps(values, ends);
#else
    std::copy(ends.values, ends.values + 4, values);
#endif
}

} // namespace

// Chained, an outline reaches the rasteriser as continuous runs.
void QV_Graphics::ChainShapeEdges(ShapeEdgeRecord* records, int32_t count)
{
    // The x of each record's start and end side by side, kept in step with the records: the
    // search reads these 8 bytes per candidate instead of the whole record.
    thread_local std::vector<float> endXs;
    endXs.resize(static_cast<size_t>(std::max(count, 0)) * 2);
    for (int32_t i = 0; i < count; ++i) {
        endXs[2 * i] = records[i].points[0].x;
        endXs[2 * i + 1] = records[i].points[3].x;
    }
    const auto moveTo = [&](int32_t from, int32_t to) {
        if (from == to)
            return;
        std::swap(records[from], records[to]);
        std::swap(endXs[2 * from], endXs[2 * to]);
        std::swap(endXs[2 * from + 1], endXs[2 * to + 1]);
    };
    for (int32_t k = 0; k + 1 < count; ++k) {
        const QV_Vector2 end = records[k].points[3];
        // An outline given in order has the next record in its place already.
        if (SamePoint(records[k + 1].points[0], end))
            continue;
        int32_t from = k + 1;
        if (!SamePoint(records[k + 1].points[3], end))
            from = k + 2;
        // Ends this far apart in x are never the same point: most candidates stop there.
        for (int32_t j = FirstNearInX(endXs.data(), from, count, end.x); j < count;
             j = FirstNearInX(endXs.data(), j + 1, count, end.x)) {
            ShapeEdgeRecord& candidate = records[j];
            if (SamePoint(candidate.points[0], end)) {
                moveTo(j, k + 1);
                break;
            }
            if (SamePoint(candidate.points[3], end)) {
                std::reverse(candidate.points, candidate.points + 4);
                std::swap(candidate.startPercent, candidate.endPercent);
                std::swap(endXs[2 * j], endXs[2 * j + 1]);
                moveTo(j, k + 1);
                break;
            }
        }
    }
}

void QV_Graphics::GrowShapeEdges()
{
    const int32_t capacity = std::max(fCurveCapacity * 2, kFirstCurveCapacity);
    std::unique_ptr<ShapeEdgeRecord[]> grown(new ShapeEdgeRecord[capacity]);
    std::copy(fCurves.get(), fCurves.get() + fCurveCount, grown.get());
    fCurves = std::move(grown);
    fCurveCapacity = capacity;
}

void QV_Graphics::ShapeFillerDeleter::operator()(QV_ShapeFiller* filler) const
{
    delete filler;
}

void QV_Graphics::BeginShape()
{
    if (!HasTarget())
        return;
    if (!fShapeFiller)
        fShapeFiller.reset(new QV_ShapeFiller());
    fShapeFiller->Begin(PaintState());
    fCrossingCount = 0;
    fShapeClipped = false;
    if (fAntialiasedShapes) {
        fCollectCurves = true;
        fCurveCount = 0;
        if (!fCurves) {
            fCurves.reset(new ShapeEdgeRecord[kFirstCurveCapacity]);
            fCurveCapacity = kFirstCurveCapacity;
        }
    }
}

void QV_Graphics::AddLine(float x1, float y1, float x2, float y2)
{
    AddEdge(QV_Vector2(x1, y1), QV_Vector2(x2, y2));
}

void QV_Graphics::AddEdge(const QV_Vector2& p1, const QV_Vector2& p2)
{
    if (!HasTarget())
        return;
    const QV_Matrix& matrix = fMatrices[fMatrixLevel];
    // A plain 2D matrix leaves z at 0 for any finite point, so both ends are in front and only
    // x and y need working out (in the projection's own order, the same bits).
    if (IsPlain2D(matrix)) {
        EdgeEnds ends;
        const int through = EdgeThroughMatrix(matrix, p1, p2, ends);
        if (through > 0 && !fTrackBounds && fAntialiasedShapes && !fEdgeNoise && fShapeFiller) {
#if defined(__SSE2__)
            fShapeFiller->AddAntialiasedEdge(ends);
#else
            fShapeFiller->AddAntialiasedEdge(ends.values);
#endif
            return;
        }
        if (through > 0) {
            float values[4];
            StoreEnds(ends, values);
            AddFiniteEdgeInFront(values[0], values[1], values[2], values[3]);
        }
        if (through >= 0)
            return;
    }
    AddProjectedEdge(p1, p2);
}

// Out of line, so the plain 2D edge above needs no large stack frame.
void QV_Graphics::AddProjectedEdge(const QV_Vector2& p1, const QV_Vector2& p2)
{
    QV_Vector4 a = ProjectPoint(p1.x, p1.y);
    QV_Vector4 b = ProjectPoint(p2.x, p2.y);
    if (a.w == 1.0f && b.w == 1.0f && ClipValue(a) >= 0.0f && ClipValue(b) >= 0.0f) {
        AddEdgeInFront(a.x, a.y, b.x, b.y);
        return;
    }
    if (ClipValue(a) < 0.0f || ClipValue(b) < 0.0f)
        fShapeClipped = true;
    QV_Vector2 from, to;
    if (!KeepVisiblePart(a, b, 0.0f) || !DivideByW(a, from) || !DivideByW(b, to))
        return;
    const float margin = fPenWidth / 2.0f + (fEdgeNoise ? fNoiseAmplitude : 0);
    TrackDrawnPoint(from.x, from.y, margin);
    TrackDrawnPoint(to.x, to.y, margin);
    AddPixelEdge(from.x, from.y, to.x, to.y);
}

// Both ends in front under an affine matrix: nothing to cut, and dividing by w = 1 changes no
// bit, so the edge goes on as it is.
void QV_Graphics::AddEdgeInFront(float ax, float ay, float bx, float by)
{
    if (std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by))
        AddFiniteEdgeInFront(ax, ay, bx, by);
}

void QV_Graphics::AddFiniteEdgeInFront(float ax, float ay, float bx, float by)
{
    if (fTrackBounds) {
        const float margin = fPenWidth / 2.0f + (fEdgeNoise ? fNoiseAmplitude : 0);
        TrackDrawnPoint(ax, ay, margin);
        TrackDrawnPoint(bx, by, margin);
    }
    if (fAntialiasedShapes && !fEdgeNoise && fShapeFiller)
        fShapeFiller->AddAntialiasedEdge(ax, ay, bx, by);
    else
        AddPixelEdge(ax, ay, bx, by);
}

void QV_Graphics::AddBezier(const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2, const QV_Vector2& p3)
{
    if (!HasTarget())
        return;
    if (fAntialiasedShapes && fCollectCurves) {
        // Written in place: a record built aside and copied in is stored in pieces and read
        // back whole, which stalls on every curve.
        if (fCurveCount == fCurveCapacity)
            GrowShapeEdges();
        ShapeEdgeRecord& record = fCurves[fCurveCount++];
        record.kind = SHAPE_EDGE_BEZIER;
        record.points[0] = p0;
        record.points[1] = p1;
        record.points[2] = p2;
        record.points[3] = p3;
        record.curve = nullptr;
        record.profile = nullptr;
        record.repeat = 0;
        record.startPercent = 0.0f;
        record.endPercent = 0.0f;
        return;
    }
    AddBezierNow(p0, p1, p2, p3);
}

// Out of line, so storing a curve (nearly every call) needs no stack frame.
void QV_Graphics::AddBezierNow(const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2, const QV_Vector2& p3)
{
    const QV_Vector2 world[4] = {p0, p1, p2, p3};
    QV_Vector4 projected[4];
    bool nearEye = false;
    for (int i = 0; i < 4; ++i) {
        projected[i] = ProjectPoint(world[i].x, world[i].y);
        nearEye = nearEye || projected[i].w < kInFront;
    }
    if (projected[0].w == 1.0f && projected[1].w == 1.0f && projected[2].w == 1.0f && projected[3].w == 1.0f &&
        !fTrackBounds) {
        // Under an affine matrix dividing by w = 1 changes no bit.
        QV_Vector2 pixels[4];
        for (int i = 0; i < 4; ++i) {
            if (!(std::isfinite(projected[i].x) && std::isfinite(projected[i].y)))
                return;
            pixels[i] = QV_Vector2(projected[i].x, projected[i].y);
        }
        AddPixelBezier(pixels);
        return;
    }
    if (!nearEye) {
        const float margin = fPenWidth / 2.0f + (fEdgeNoise ? fNoiseAmplitude : 0);
        QV_Vector2 pixels[4];
        for (int i = 0; i < 4; ++i) {
            if (!DivideByW(projected[i], pixels[i]))
                return;
            TrackDrawnPoint(pixels[i].x, pixels[i].y, margin);
        }
        AddPixelBezier(pixels);
        return;
    }

    // Part of the curve may lie behind the eye: fixed steps, each cut at the eye plane, with
    // the cut points kept so EndShape can close the outline along the plane.
    fShapeClipped = true;
    const int32_t steps = std::max(fMaxCurveSegments, 1);
    QV_Vector4 previous = projected[0];
    for (int32_t k = 1; k <= steps; ++k) {
        const QV_Vector4 current = HomogeneousBezierPoint(projected, static_cast<float>(k) / steps);
        QV_Vector4 a = previous, b = current;
        previous = current;
        const float clipA = ClipValue(a), clipB = ClipValue(b);
        if (clipA * clipB < 0.0f) {
            const QV_Vector4 cut = CutAtEyePlane(a, clipA, b, clipB);
            (clipA > 0.0f ? b : a) = cut;
            QV_Vector2 crossing;
            if (fCrossingCount < kMaxCrossings && DivideByW(cut, crossing))
                fCrossings[fCrossingCount++] = crossing;
        } else if (!(clipA >= kInFront && clipB >= kInFront)) {
            continue;
        }
        QV_Vector2 from, to;
        if (!DivideByW(a, from) || !DivideByW(b, to))
            continue;
        TrackDrawnPoint(from.x, from.y, 0.0f);
        TrackDrawnPoint(to.x, to.y, 0.0f);
        AddPixelEdge(from.x, from.y, to.x, to.y);
    }
}

void QV_Graphics::AddStoredCurves()
{
    const QV_Matrix& matrix = fMatrices[fMatrixLevel];
    // As AddBezier takes a curve with finite points under an affine matrix: w stays 1, nothing
    // is cut, a curve with a point gone infinite is dropped.
    if (!IsAffine(matrix) || fTrackBounds || fEdgeNoise || !fShapeFiller) {
        for (int32_t i = 0; i < fCurveCount; ++i) {
            const QV_Vector2* p = fCurves[i].points;
            AddBezier(p[0], p[1], p[2], p[3]);
        }
        return;
    }
    const CurveProjection projection(matrix);
#if defined(__SSE2__)
    // Most curves of a small shape are two pieces: those stay in registers from the matrix to
    // the rasteriser's fixed point.
    const double shortLimit = BezierShortLimit(fBezierTolerance);
    for (int32_t i = 0; i < fCurveCount; ++i) {
        const QV_Vector2* p = fCurves[i].points;
        __m128 first, second;
        const int projected = projection.Project(p, first, second);
        if (projected < 0) {
            AddBezier(p[0], p[1], p[2], p[3]);
        } else if (projected > 0) {
            if (BezierTwoPiecesAtOnce(first, second, shortLimit)) {
                fShapeFiller->AddTwoPieceBezier(first, second);
                continue;
            }
            QV_Vector2 pixels[4];
            _mm_storeu_ps(&pixels[0].x, first);
            _mm_storeu_ps(&pixels[2].x, second);
            fShapeFiller->AddAntialiasedBezier(pixels, BezierSegmentCount(pixels, fBezierTolerance, fMaxCurveSegments));
        }
    }
#else
    for (int32_t i = 0; i < fCurveCount; ++i) {
        const QV_Vector2* p = fCurves[i].points;
        QV_Vector2 pixels[4];
        bool finite = false;
        if (!projection.Project(p, pixels, finite))
            AddBezier(p[0], p[1], p[2], p[3]);
        else if (finite)
            fShapeFiller->AddAntialiasedBezier(pixels, BezierSegmentCount(pixels, fBezierTolerance, fMaxCurveSegments));
    }
#endif
}

bool QV_Graphics::EndShape()
{
    if (!HasTarget() || !fShapeFiller)
        return true;
    bool closed = true;
    if (fAntialiasedShapes && fCurveCount > 0) {
        ChainShapeEdges(fCurves.get(), fCurveCount);
        fCollectCurves = false;
        AddStoredCurves();
        if (fCrossingCount >= 2) {
            // Cut by the eye plane: the aliased filler closes the cut outline instead.
            const bool smoothing = fSmoothing;
            fSmoothing = true;
            SetAntialiasedShapes(false);
            BeginShape();
            for (int32_t i = 0; i < fCurveCount; ++i) {
                const QV_Vector2* p = fCurves[i].points;
                AddBezier(p[0], p[1], p[2], p[3]);
            }
            closed = EndShape();
            SetAntialiasedShapes(true);
            fSmoothing = smoothing;
            return closed;
        }
    }
    if (fCrossingCount >= 2) {
        for (int32_t i = 0; i + 1 < fCrossingCount; i += 2)
            AddPixelEdge(fCrossings[i].x, fCrossings[i].y, fCrossings[i + 1].x, fCrossings[i + 1].y);
        fShapeClipped = true;
    }
    const QV_PaintState state = PaintState();
    if (!fShapeClipped)
        closed = fShapeFiller->OutlineClosed(state);
    fShapeFiller->Fill(state);
    if (fFillMode == FM_FILL && fAntialiasedShapes && fOutlineCurves && fCurveCount > 0) {
        // Each stroke is a shape of its own and starts by forgetting the stored curves.
        std::vector<ShapeEdgeRecord> curves(fCurves.get(), fCurves.get() + fCurveCount);
        for (const ShapeEdgeRecord& curve : curves) {
            const QV_Vector2* p = curve.points;
            StrokeBezier(p[0], p[1], p[2], p[3], 1.0f, 1.0f, -1.0f, 2.0f);
        }
    }
    return closed;
}

void QV_Graphics::AddPixelEdge(float x0, float y0, float x1, float y1)
{
    if (!HasTarget() || !fShapeFiller)
        return;
    // Anti-aliased edges without noise need no paint state, the per-edge copy of which would
    // cost as much as the edge.
    if (fAntialiasedShapes && !fEdgeNoise)
        fShapeFiller->AddAntialiasedEdge(x0, y0, x1, y1);
    else
        fShapeFiller->AddPixelEdge(PaintState(), x0, y0, x1, y1);
}

void QV_Graphics::AddPixelBezier(const QV_Vector2 points[4])
{
    if (!HasTarget() || !fShapeFiller)
        return;
    const int32_t pieces = BezierSegmentCount(points, fBezierTolerance, fMaxCurveSegments);
    if (fAntialiasedShapes && !fEdgeNoise) {
        // Straight to the rasteriser, as AddPixelEdge does.
        fShapeFiller->AddAntialiasedBezier(points, pieces);
        return;
    }
    const QV_PaintState state = PaintState();
    QV_Vector2 previous = points[0];
    for (int32_t i = 1; i <= pieces; ++i) {
        const QV_Vector2 point = i == pieces ? points[3] : BezierPoint(points, static_cast<float>(i) / pieces);
        fShapeFiller->AddPixelEdge(state, previous.x, previous.y, point.x, point.y);
        previous = point;
    }
}

void QV_Graphics::FillEdgeTable()
{
    FillWith(*this, &QV_ShapeFiller::FillEdgeTable);
}

void QV_Graphics::FillEdgeTableStippled()
{
    FillWith(*this, &QV_ShapeFiller::FillEdgeTableStippled);
}

void QV_Graphics::FillEdgeTableIntoMask()
{
    FillWith(*this, &QV_ShapeFiller::FillEdgeTableIntoMask);
}

void QV_Graphics::FillEdgeTableMasked()
{
    FillWith(*this, &QV_ShapeFiller::FillEdgeTableMasked);
}

bool QV_Graphics::FloodFillStep(int32_t x, int32_t y, const rgb_color& key)
{
    if (!HasTarget())
        return false;
    return QV_FloodFill(fTarget).FillExact(x, y, KeyForm(fTarget.depth, key), ColorForm());
}

bool QV_Graphics::FloodFillMaskStep(int32_t x, int32_t y, int32_t tolerance, const rgb_color& key, int32_t mode)
{
    if (!HasTarget())
        return false;
    QV_PixelBuffer border;
    const bool marks = fFloodToMask && fSelectionMask.GetPixelBuffer(border) == 0;
    return QV_FloodFill(fTarget).FillWithinTolerance(x, y, tolerance, key, mode, marks ? &border : nullptr);
}
