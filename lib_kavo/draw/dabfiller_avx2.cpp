// The whole-dab fill in AVX2: the scalar walk's vertices, edges and rows, with both edges of a
// row in one register, stepped together, and the spans of eight rows worked out at once.
#include "lib_kavo/draw/dabspans_avx2.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace {

using namespace polygonsteps;

// Rows kept before their spans are worked out. They are blended in the order they were kept,
// so rows of dabs that overlap blend as one dab after the other.
constexpr int32_t kRowBatch = 32;
constexpr int32_t kShortSpan = 4;

// Four floats clamped and turned to 16.16 as ToFixed does each.
VELMO_AVX2 __m128i ToFixed4(__m128 value)
{
    const __m128 clamped =
        _mm_min_ps(_mm_set1_ps(kFixedLimit), _mm_max_ps(_mm_set1_ps(-kFixedLimit), value));
    return _mm_cvttps_epi32(_mm_mul_ps(clamped, _mm_set1_ps(static_cast<float>(kFixedOne))));
}

VELMO_AVX2 __m256i ToFixed8(__m256 value)
{
    const __m256 clamped =
        _mm256_min_ps(_mm256_set1_ps(kFixedLimit), _mm256_max_ps(_mm256_set1_ps(-kFixedLimit), value));
    return _mm256_cvttps_epi32(_mm256_mul_ps(clamped, _mm256_set1_ps(static_cast<float>(kFixedOne))));
}

// RowOf of four floats.
VELMO_AVX2 __m128i RowOf4(__m128 value)
{
    const __m128 clamped = _mm_min_ps(_mm_set1_ps(kRowLimit), _mm_max_ps(_mm_set1_ps(-kRowLimit), value));
    const __m128i truncated = _mm_cvttps_epi32(clamped);
    return _mm_add_epi32(truncated, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(truncated), clamped)));
}

// The x, u, v lanes of both edges, left in the low half: each stepped as EdgeStepper::Step
// steps it, saturating at the ends of the int range.
VELMO_AVX2 __m256i StepEdges(__m256i value, __m256i step)
{
    const __m256i sum = _mm256_add_epi32(value, step);
    const __m256i overflow = _mm256_and_si256(_mm256_xor_si256(value, sum), _mm256_xor_si256(step, sum));
    const __m256i end = _mm256_xor_si256(_mm256_srai_epi32(step, 31), _mm256_set1_epi32(INT32_MAX));
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(sum), _mm256_castsi256_ps(end), _mm256_castsi256_ps(overflow)));
}

// The dab's corners in pixels and texels, x, u, v, 0 in each, and their rows.
struct Corners {
    __m128 point[4];
    float y[4];
    int32_t endRow[4];
    // 1 / (y[b] - y[a]), or 1 where the two are level, from each corner a: b = a + 1 in the
    // first four, b = a - 1 in the last four.
    float inverse[8];
};

// EdgeStepper::Setup from corner a to b at the row: the x, u, v lanes and their steps.
VELMO_AVX2 void SetupEdge(const Corners& corners, int32_t a, int32_t b, float inverseOf, int32_t row, __m128i& value,
                          __m128i& step)
{
    const __m128 inverse = _mm_set1_ps(inverseOf);
    const __m128 sub = _mm_set1_ps(static_cast<float>(row) + 0.5f - corners.y[a]);
    const __m128 to = _mm_mul_ps(_mm_sub_ps(corners.point[b], corners.point[a]), inverse);
    value = ToFixed4(_mm_add_ps(corners.point[a], _mm_mul_ps(to, sub)));
    step = ToFixed4(to);
}

// One side of the walk: its edge's first row below, the corner it ends at, the turn to the next
// corner (3 back, 1 on) and the edge's x, u, v lanes and steps.
struct Chain {
    int32_t endRow;
    int32_t corner;
    int32_t turn;
    // Where the chain's edges find their inverses in Corners::inverse.
    int32_t inverses;
    __m128i value, step;
};

// The chain's next edges until one reaches below the row, as SweepPolygon takes them; an edge
// that ends above the row sets only its end.
VELMO_AVX2 void TakeEdges(const Corners& corners, Chain& chain, int32_t row, int32_t& remaining)
{
    while (chain.endRow <= row && remaining > 0) {
        const int32_t next = (chain.corner + chain.turn) & 3;
        chain.endRow = corners.endRow[next];
        if (chain.endRow > row)
            SetupEdge(corners, chain.corner, next, corners.inverse[chain.inverses + chain.corner], row, chain.value,
                      chain.step);
        chain.corner = next;
        --remaining;
    }
}

// The kept rows: both edges' x, u, v (left in lanes 0 .. 2, right in 4 .. 6) and the row.
struct RowBatch {
    __m256i edges[kRowBatch];
    int32_t row[kRowBatch];
    int32_t count;
};

// Eight rows of edges, one per register, turned into x, u and v of the left and the right edge
// with a lane per row.
struct RowLanes {
    __m256i leftX, leftU, leftV, rightX, rightU, rightV;
};

VELMO_AVX2 RowLanes Transpose(const __m256i* r)
{
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i x0 = _mm256_unpacklo_epi64(t0, t2), x1 = _mm256_unpacklo_epi64(t4, t6);
    const __m256i u0 = _mm256_unpackhi_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i v0 = _mm256_unpacklo_epi64(t1, t3), v1 = _mm256_unpacklo_epi64(t5, t7);
    return {_mm256_permute2x128_si256(x0, x1, 0x20), _mm256_permute2x128_si256(u0, u1, 0x20),
            _mm256_permute2x128_si256(v0, v1, 0x20), _mm256_permute2x128_si256(x0, x1, 0x31),
            _mm256_permute2x128_si256(u0, u1, 0x31), _mm256_permute2x128_si256(v0, v1, 0x31)};
}

// n / d truncated in eight lanes, d at least 1: the quotient rounded once in double precision
// truncates to the exact one, as n / d is whole or at least 1 / d (d <= 2^16 + 1) from a whole
// number, far more than the rounding.
VELMO_AVX2 __m256i Divide(__m256i n, __m256i d)
{
    const __m128i low = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(n)),
                                                          _mm256_cvtepi32_pd(_mm256_castsi256_si128(d))));
    const __m128i high = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1)),
                                                           _mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1))));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// BlendDabSpanScalar for a texture whose rows lie at one step: each texel found from the first
// row, without reading the row's start.
VELMO_AVX2 void BlendEvenSpan(const DabTexels& texels, const DabSpan& span)
{
    uint8_t* pixel = span.pixel;
    uint32_t u = span.u, v = span.v;
    for (int32_t i = 0; i < span.count; ++i, pixel += 4, u += span.du, v += span.dv) {
        const int32_t offset = static_cast<int32_t>(v >> 16) * texels.stride + static_cast<int32_t>(u >> 16) * 4;
        BlendNearestTexel(pixel, Load32(texels.first + offset));
    }
}

// The spans of up to eight kept rows from first on, as the scalar Span works them out, then
// blended row by row.
VELMO_AVX2 void BlendRows(const DabShape& shape, const RowBatch& batch, int32_t first)
{
    const int32_t rows = std::min(8, batch.count - first);
    __m256i edges[8];
    for (int32_t i = 0; i < 8; ++i)
        edges[i] = i < rows ? batch.edges[first + i] : _mm256_setzero_si256();
    const RowLanes lanes = Transpose(edges);
    const __m256i one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
    // The edge further left is the left one.
    const __m256i swap = _mm256_cmpgt_epi32(lanes.leftX, lanes.rightX);
    const __m256i leftX = _mm256_blendv_epi8(lanes.leftX, lanes.rightX, swap);
    const __m256i rightX = _mm256_blendv_epi8(lanes.rightX, lanes.leftX, swap);
    const __m256i leftU0 = _mm256_blendv_epi8(lanes.leftU, lanes.rightU, swap);
    const __m256i rightU0 = _mm256_blendv_epi8(lanes.rightU, lanes.leftU, swap);
    const __m256i leftV0 = _mm256_blendv_epi8(lanes.leftV, lanes.rightV, swap);
    const __m256i rightV0 = _mm256_blendv_epi8(lanes.rightV, lanes.leftV, swap);
    // ((x - half) >> 16) + 1 and (x - half) >> 16 without leaving 32 bits: bit 15 says whether
    // x passes the pixel's centre.
    const __m256i firstPixel = _mm256_add_epi32(_mm256_srai_epi32(leftX, 16),
                                                _mm256_and_si256(_mm256_srli_epi32(leftX, 15), one));
    const __m256i lastPixel = _mm256_sub_epi32(
        _mm256_add_epi32(_mm256_srai_epi32(rightX, 16), _mm256_and_si256(_mm256_srli_epi32(rightX, 15), one)), one);
    const __m256i width = _mm256_set1_epi32(shape.target.width);
    const __m256i kept = _mm256_cmpgt_epi32(_mm256_set1_epi32(rows), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i lastColumn = _mm256_sub_epi32(width, one);
    const __m256i empty = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpgt_epi32(firstPixel, lastPixel), _mm256_cmpgt_epi32(firstPixel, lastColumn)),
        _mm256_cmpgt_epi32(zero, lastPixel));
    const int32_t drawn = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(empty, kept)));
    if (!drawn)
        return;
    const __m256i maxU = _mm256_set1_epi32(shape.maxU), maxV = _mm256_set1_epi32(shape.maxV);
    const __m256i leftU = _mm256_min_epi32(_mm256_max_epi32(leftU0, zero), maxU);
    const __m256i rightU = _mm256_min_epi32(_mm256_max_epi32(rightU0, zero), maxU);
    const __m256i leftV = _mm256_min_epi32(_mm256_max_epi32(leftV0, zero), maxV);
    const __m256i rightV = _mm256_min_epi32(_mm256_max_epi32(rightV0, zero), maxV);
    const __m256i pixels = _mm256_sub_epi32(lastPixel, firstPixel);
    const __m256i whole = _mm256_cmpgt_epi32(pixels, zero);
    const __m256i divisor = _mm256_max_epi32(pixels, one);
    // Rows of one pixel, most rows of the smallest dabs, step by nothing.
    __m256i du = zero, dv = zero;
    if (!_mm256_testz_si256(whole, kept)) {
        du = _mm256_and_si256(Divide(_mm256_sub_epi32(rightU, leftU), divisor), whole);
        dv = _mm256_and_si256(Divide(_mm256_sub_epi32(rightV, leftV), divisor), whole);
    }
    const __m256i skipped = _mm256_max_epi32(_mm256_sub_epi32(zero, firstPixel), zero);
    const __m256i from = _mm256_max_epi32(firstPixel, zero);
    const __m256i to = _mm256_min_epi32(lastPixel, lastColumn);
    alignas(32) int32_t spanFrom[8], spanCount[8], spanU[8], spanV[8], spanDu[8], spanDv[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(spanFrom), from);
    _mm256_store_si256(reinterpret_cast<__m256i*>(spanCount), _mm256_add_epi32(_mm256_sub_epi32(to, from), one));
    _mm256_store_si256(reinterpret_cast<__m256i*>(spanU), _mm256_add_epi32(leftU, _mm256_mullo_epi32(du, skipped)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(spanV), _mm256_add_epi32(leftV, _mm256_mullo_epi32(dv, skipped)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(spanDu), du);
    _mm256_store_si256(reinterpret_cast<__m256i*>(spanDv), dv);
    for (uint32_t mask = static_cast<uint32_t>(drawn); mask; mask &= mask - 1) {
        const int32_t i = __builtin_ctz(mask);
        const DabSpan span = {shape.target.PixelAt(spanFrom[i], batch.row[first + i]),
                              spanCount[i],
                              static_cast<uint32_t>(spanU[i]),
                              static_cast<uint32_t>(spanV[i]),
                              static_cast<uint32_t>(spanDu[i]),
                              static_cast<uint32_t>(spanDv[i])};
        if (!shape.texels.evenRows)
            BlendDabSpanScalar(shape.texels, span);
        else if (span.count <= kShortSpan)
            BlendEvenSpan(shape.texels, span);
        else
            dab_avx2::BlendSpan(shape.texels, span);
    }
}

VELMO_AVX2 void BlendBatch(const DabShape& shape, RowBatch& batch)
{
    for (int32_t first = 0; first < batch.count; first += 8)
        BlendRows(shape, batch, first);
    batch.count = 0;
}

VELMO_AVX2 void KeepRow(const DabShape& shape, RowBatch& batch, __m256i edges, int32_t row)
{
    batch.edges[batch.count] = edges;
    batch.row[batch.count] = row;
    if (++batch.count == kRowBatch)
        BlendBatch(shape, batch);
}

// Two edges set up as SetupEdge sets each, the first into the low lanes: from a to b with
// inverse at row, and from c to d with inverseCd at rowCd.
VELMO_AVX2 void SetupEdgePair(const Corners& corners, int32_t a, int32_t b, float inverse, int32_t row, int32_t c,
                              int32_t d, float inverseCd, int32_t rowCd, __m256i& value, __m256i& step)
{
    const __m256 from = _mm256_set_m128(corners.point[c], corners.point[a]);
    const __m256 to = _mm256_set_m128(corners.point[d], corners.point[b]);
    const __m256 inverses = _mm256_set_m128(_mm_set1_ps(inverseCd), _mm_set1_ps(inverse));
    const __m256 sub = _mm256_set_m128(_mm_set1_ps(static_cast<float>(rowCd) + 0.5f - corners.y[c]),
                                       _mm_set1_ps(static_cast<float>(row) + 0.5f - corners.y[a]));
    const __m256 change = _mm256_mul_ps(_mm256_sub_ps(to, from), inverses);
    value = ToFixed8(_mm256_add_ps(from, _mm256_mul_ps(change, sub)));
    step = ToFixed8(change);
}

// A dab whose corners beside the top both end no lower than the corner opposite it, as every
// turned square of the stamper does. Then the walk takes, on each side, the edge from the top
// and at its end row the edge on to the bottom, whichever ends first, and draws down to the
// bottom's end row: the same edges at the same rows, set up side by side, with no loop over
// edges.
VELMO_AVX2 void WalkSquare(const DabShape& shape, const Corners& corners, int32_t top, int32_t row, RowBatch& batch)
{
    const int32_t before = (top + 3) & 3, after = (top + 1) & 3, bottom = (top + 2) & 3;
    const int32_t leftTurn = std::max(row, corners.endRow[before]);
    const int32_t rightTurn = std::max(row, corners.endRow[after]);
    __m256i edges, steps, lower, lowerSteps;
    SetupEdgePair(corners, top, before, corners.inverse[4 + top], row, top, after, corners.inverse[top], row, edges,
                  steps);
    SetupEdgePair(corners, before, bottom, corners.inverse[4 + before], leftTurn, after, bottom,
                  corners.inverse[after], rightTurn, lower, lowerSteps);
    const __m256i turns = _mm256_setr_epi32(leftTurn, leftTurn, leftTurn, leftTurn, rightTurn, rightTurn, rightTurn,
                                            rightTurn);
    const int32_t end = std::min(corners.endRow[bottom], shape.target.height);
    for (; row < end; ++row) {
        const __m256i turning = _mm256_cmpeq_epi32(turns, _mm256_set1_epi32(row));
        edges = _mm256_blendv_epi8(edges, lower, turning);
        steps = _mm256_blendv_epi8(steps, lowerSteps, turning);
        if (row >= 0)
            KeepRow(shape, batch, edges, row);
        edges = StepEdges(edges, steps);
    }
}

// One dab's rows into the batch, blended whenever it fills.
VELMO_AVX2 void WalkDab(const DabShape& shape, const float x[4], const float y[4], RowBatch& batch)
{
    const QV_PixelBuffer& target = shape.target;
    const __m128 centerX = _mm_set1_ps(shape.centerX), centerY = _mm_set1_ps(shape.centerY);
    const __m128 pixelX = _mm_add_ps(centerX, _mm_mul_ps(_mm_loadu_ps(x), centerY));
    const __m128 pixelY = _mm_sub_ps(centerY, _mm_mul_ps(_mm_loadu_ps(y), centerY));
    // Every corner finite.
    const __m128 magnitude = _mm_set1_ps(std::numeric_limits<float>::max());
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(INT32_MAX));
    const __m128 finite = _mm_and_ps(_mm_cmple_ps(_mm_and_ps(pixelX, absMask), magnitude),
                                     _mm_cmple_ps(_mm_and_ps(pixelY, absMask), magnitude));
    if (_mm_movemask_ps(finite) != 0xF)
        return;
    Corners corners;
    alignas(16) float px[4];
    _mm_store_ps(px, pixelX);
    _mm_storeu_ps(corners.y, pixelY);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(corners.endRow), RowOf4(_mm_add_ps(pixelY, _mm_set1_ps(0.5f))));
    const __m256 from = _mm256_set_m128(pixelY, pixelY);
    const __m256 dy = _mm256_sub_ps(
        _mm256_set_m128(_mm_shuffle_ps(pixelY, pixelY, _MM_SHUFFLE(2, 1, 0, 3)),
                        _mm_shuffle_ps(pixelY, pixelY, _MM_SHUFFLE(0, 3, 2, 1))),
        from);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 level = _mm256_cmp_ps(dy, _mm256_setzero_ps(), _CMP_EQ_OQ);
    _mm256_storeu_ps(corners.inverse, _mm256_div_ps(one, _mm256_blendv_ps(dy, one, level)));
    for (int32_t i = 0; i < 4; ++i)
        corners.point[i] = _mm_setr_ps(px[i], shape.u[i], shape.v[i], 0.0f);
    const float minX = std::min(std::min(px[0], px[1]), std::min(px[2], px[3]));
    const float maxX = std::max(std::max(px[0], px[1]), std::max(px[2], px[3]));
    const float minY = std::min(std::min(corners.y[0], corners.y[1]), std::min(corners.y[2], corners.y[3]));
    const float maxY = std::max(std::max(corners.y[0], corners.y[1]), std::max(corners.y[2], corners.y[3]));
    if (maxX < 0.0f || maxY < 0.0f || minX >= target.width || minY >= target.height)
        return;
    // The first corner at the top.
    const int32_t top = __builtin_ctz(static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpeq_ps(pixelY, _mm_set1_ps(minY)))));

    // The walk of SweepPolygon over the four corners.
    int32_t row = RowOf(minY - 0.5f) + 1;
    const int32_t bottomEnd = corners.endRow[(top + 2) & 3];
    if (corners.endRow[(top + 3) & 3] <= bottomEnd && corners.endRow[(top + 1) & 3] <= bottomEnd) {
        WalkSquare(shape, corners, top, row, batch);
        return;
    }
    Chain left = {INT32_MIN, top, 3, 4, _mm_setzero_si128(), _mm_setzero_si128()};
    Chain right = {INT32_MIN, top, 1, 0, _mm_setzero_si128(), _mm_setzero_si128()};
    int32_t remaining = 4;
    for (;;) {
        TakeEdges(corners, left, row, remaining);
        TakeEdges(corners, right, row, remaining);
        __m256i edges = _mm256_inserti128_si256(_mm256_castsi128_si256(left.value), right.value, 1);
        const __m256i steps = _mm256_inserti128_si256(_mm256_castsi128_si256(left.step), right.step, 1);
        const int32_t end = std::min(left.endRow, right.endRow);
        for (; row < end; ++row) {
            if (row >= target.height)
                break;
            if (row >= 0)
                KeepRow(shape, batch, edges, row);
            edges = StepEdges(edges, steps);
        }
        left.value = _mm256_castsi256_si128(edges);
        right.value = _mm256_extracti128_si256(edges, 1);
        if (row >= target.height || remaining == 0)
            break;
    }
}

} // namespace

VELMO_AVX2_ENTRY void FillDabsAvx2(const DabShape& shape, const DabCorners* dabs, int32_t count)
{
    RowBatch batch;
    batch.count = 0;
    for (int32_t i = 0; i < count; ++i)
        WalkDab(shape, dabs[i].x, dabs[i].y, batch);
    BlendBatch(shape, batch);
}
