// The rule that turns a cubic Bezier segment into straight pieces, shared by strokes and fills.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/core/values/qv_vector2.h"

// Both are inline: every flattened curve calls them per piece.

// 4.4 segment lengths squared, the bound of BezierSegmentCount's test without roots; 0 (which no
// sum of squares is below) when the length is not above 0.
inline double BezierShortLimit(float segmentLength)
{
    const double limit = static_cast<double>(segmentLength);
    return limit > 0.0 ? 4.4 * limit * limit : 0.0;
}

#if defined(__SSE2__)
// That test for the cubic held as (p0, p1) and (p2, p3) in two registers, with the same
// operations lane by lane: true when it alone settles on 2 pieces.
inline bool BezierTwoPiecesAtOnce(__m128 first, __m128 second, double shortLimit)
{
    const __m128 middle = _mm_mul_ps(_mm_add_ps(_mm_movehl_ps(first, first), second), _mm_set1_ps(0.5f));
    // (p0 - M, p3 - M), squared lane by lane; then x^2 + y^2 of each in lanes 0 and 2.
    const __m128 toEnds = _mm_sub_ps(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 2, 1, 0)), _mm_movelh_ps(middle, middle));
    const __m128 squares = _mm_mul_ps(toEnds, toEnds);
    const __m128 sums = _mm_add_ps(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128d wide = _mm_cvtps_pd(_mm_shuffle_ps(sums, sums, _MM_SHUFFLE(2, 0, 2, 0)));
    return _mm_cvtsd_f64(_mm_add_sd(wide, _mm_unpackhi_pd(wide, wide))) < shortLimit;
}
#endif

// Pieces for the cubic p[0..3]: with M the midpoint of the inner control points,
// n = trunc((|p0 - M| + |p3 - M|) / segmentLength), raised to even, then limited to
// 2 .. maxSegments (2 wins when maxSegments is below it). Broken input (NaN, a length of 0)
// gives maxSegments.
inline int32_t BezierSegmentCount(const QV_Vector2 p[4], float segmentLength, int32_t maxSegments)
{
    const int32_t most = std::max(maxSegments, 2);
    const QV_Vector2 middle = (p[1] + p[2]) * 0.5f;
    const QV_Vector2 toStart = p[0] - middle, toEnd = p[3] - middle;
    const float startSquared = toStart.x * toStart.x + toStart.y * toStart.y;
    const float endSquared = toEnd.x * toEnd.x + toEnd.y * toEnd.y;
    // Since sqrt(a) + sqrt(b) <= sqrt(2(a + b)), squares summing below 4.4 segment lengths
    // squared put the sum of the lengths below 2.97 segment lengths, clear of 3 by far more
    // than rounding: a quotient of at most 2, so the count is 2, without taking any root (most
    // curves of a small shape).
    const double limit = static_cast<double>(segmentLength);
    if (static_cast<double>(startSquared) + static_cast<double>(endSquared) < BezierShortLimit(segmentLength))
        return 2;
    // The lengths as QV_Vector2::Mag works them out, in single precision.
    const double length = static_cast<double>(std::sqrt(startSquared)) + static_cast<double>(std::sqrt(endSquared));
    // Below two segment lengths the count is 2 whichever way the quotient rounds, so short
    // curves skip the division.
    if (length < 2.0 * limit)
        return 2;
    const double pieces = length / static_cast<double>(segmentLength);
    // Also catches NaN and the infinity of a zero segment length.
    if (!(pieces < static_cast<double>(most)))
        return most;
    int32_t count = static_cast<int32_t>(pieces);
    if (count & 1)
        count++;
    return std::min(std::max(count, 2), most);
}

// The Bernstein weights at t: (1 - t)^3, 3t(1 - t)^2, 3t^2(1 - t), t^3. They depend on t
// alone, so a flattening with the same piece count may work them out once for all curves.
struct BezierWeights {
    float w0, w1, w2, w3;
};

inline BezierWeights BezierWeightsAt(float t)
{
    const float u = 1.0f - t;
    return { u * u * u, 3.0f * t * u * u, 3.0f * t * t * u, t * t * t };
}

inline QV_Vector2 BezierPointWith(const QV_Vector2 p[4], const BezierWeights& b)
{
    return QV_Vector2(b.w0 * p[0].x + b.w1 * p[1].x + b.w2 * p[2].x + b.w3 * p[3].x,
                      b.w0 * p[0].y + b.w1 * p[1].y + b.w2 * p[2].y + b.w3 * p[3].y);
}

// The Bernstein form at t: (1 - t)^3 p0 + 3t(1 - t)^2 p1 + 3t^2(1 - t) p2 + t^3 p3.
inline QV_Vector2 BezierPoint(const QV_Vector2 p[4], float t)
{
    return BezierPointWith(p, BezierWeightsAt(t));
}
