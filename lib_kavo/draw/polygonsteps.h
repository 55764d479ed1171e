// The steps the textured polygon filler and the dab filler share: edges in 16.16 fixed point and
// the nearest-texel blend of 32-bit spans.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/draw/meshpolygon.h"

namespace polygonsteps {

constexpr float kFixedLimit = 32760.0f;
constexpr int32_t kFixedOne = 65536;
constexpr int32_t kFixedHalf = 0x8000;
// Rows beyond this stay outside every target and keep the row arithmetic in range.
constexpr float kRowLimit = 65536.0f;

// value clamped to low .. high as std::clamp clamps it: a value that is not a number stays one.
inline float ClampFloat(float value, float low, float high)
{
#if defined(__SSE2__)
    // maxss and minss hand back their second operand when either is not a number.
    return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(high), _mm_max_ss(_mm_set_ss(low), _mm_set_ss(value))));
#else
    return std::min(std::max(value, low), high);
#endif
}

// The truncating conversion of the x86 instruction: a value that is not a number or out of
// range gives INT32_MIN.
inline int32_t TruncateToInt(float value)
{
#if defined(__SSE2__)
    return _mm_cvttss_si32(_mm_set_ss(value));
#else
    return value >= -2147483648.0f && value < 2147483648.0f ? static_cast<int32_t>(value) : INT32_MIN;
#endif
}

// floor(value) clamped to the row limit, as a row; the floor is the truncation less one where
// that passed the value, so no branch depends on it.
inline int32_t RowOf(float value)
{
    const float clamped = ClampFloat(value, -kRowLimit, kRowLimit);
    const int32_t truncated = TruncateToInt(clamped);
    return truncated - (static_cast<float>(truncated) > clamped ? 1 : 0);
}

// Clamped as std::clamp does (a value that is not a number stays one), without branches.
inline int32_t ToFixed(float value)
{
    return TruncateToInt(ClampFloat(value, -kFixedLimit, kFixedLimit) * kFixedOne);
}

// Edges may step past the fixed-point range below their last row; they stop at its ends.
inline int32_t AddSaturating(int32_t value, int32_t step)
{
    int32_t sum;
    if (__builtin_add_overflow(value, step, &sum))
        return step > 0 ? INT32_MAX : INT32_MIN;
    return sum;
}

} // namespace polygonsteps

// One polygon edge while it is scanned: x, u and v with their change per row, in 16.16.
struct EdgeStepper {
    int32_t x, u, v;
    int32_t stepX, stepU, stepV;
    // The first row below the edge.
    int32_t endRow;

    // Starts the edge from vertex a to vertex b (pixels and texels) at a row.
    void Setup(const MeshVertex& a, const MeshVertex& b, int32_t row)
    {
        using namespace polygonsteps;
        float dy = b.y - a.y;
        if (dy == 0.0f)
            dy = 1.0f;
        const float inverse = 1.0f / dy;
        const float sub = static_cast<float>(row) + 0.5f - a.y;
        const float toX = (b.x - a.x) * inverse;
        const float toU = (b.u - a.u) * inverse;
        const float toV = (b.v - a.v) * inverse;
        x = ToFixed(a.x + toX * sub);
        u = ToFixed(a.u + toU * sub);
        v = ToFixed(a.v + toV * sub);
        stepX = ToFixed(toX);
        stepU = ToFixed(toU);
        stepV = ToFixed(toV);
        endRow = RowOf(b.y + 0.5f);
    }

    void Step()
    {
        x = polygonsteps::AddSaturating(x, stepX);
        u = polygonsteps::AddSaturating(u, stepU);
        v = polygonsteps::AddSaturating(v, stepV);
    }
};

namespace polygonsteps {

inline uint32_t Load32(const uint8_t* pixel)
{
    uint32_t value;
    std::memcpy(&value, pixel, 4);
    return value;
}

inline void Store32(uint8_t* pixel, uint32_t value)
{
    std::memcpy(pixel, &value, 4);
}

// Alpha 0 leaves the pixel, alpha 255 replaces it; anything else blends, the pixel's alpha
// growing by the texel's.
inline void BlendTexel(uint8_t* pixel, uint32_t texel)
{
    const uint32_t alpha = texel >> 24;
    if (alpha == 255)
        Store32(pixel, texel);
    else if (alpha != 0)
        BlendPixel32(pixel, SwapRedBlue(texel));
}

// Half alpha is the common soft edge of a brush: each byte halved and summed.
inline void AverageTexel(uint8_t* pixel, uint32_t texel)
{
    const uint32_t value = Load32(pixel);
    const uint32_t colour = ((texel >> 1) & 0x007F7F7Fu) + ((value >> 1) & 0x007F7F7Fu);
    const uint32_t alpha = std::min<uint32_t>(255, (value >> 24) + 128);
    Store32(pixel, colour | (alpha << 24));
}

// A nearest texel of a blend polygon in fill mode 1 over its 32-bit pixel.
inline void BlendNearestTexel(uint8_t* pixel, uint32_t texel)
{
    if ((texel >> 24) == 128)
        AverageTexel(pixel, texel);
    else
        BlendTexel(pixel, texel);
}


// The box of the vertices in pixels and the first vertex at its top.
struct VertexBounds {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    int32_t top = 0;

    void Include(const MeshVertex& vertex, int32_t i)
    {
        if (i == 0 || vertex.x < minX)
            minX = vertex.x;
        if (i == 0 || vertex.x > maxX)
            maxX = vertex.x;
        if (i == 0 || vertex.y < minY) {
            minY = vertex.y;
            top = i;
        }
        if (i == 0 || vertex.y > maxY)
            maxY = vertex.y;
    }
    bool Misses(int32_t width, int32_t height) const
    {
        return maxX < 0.0f || maxY < 0.0f || minX >= width || minY >= height;
    }
};

// One sweep from the top vertex down over vertices in pixels and texels; it reads as one piece
// because the two edge walks share the row counter and the count of edges still to take. The
// left chain walks to lower vertex numbers, the right chain to higher ones; between them they
// take at most count edges, and an edge is current while the row is above its end. span(left,
// right, row) gets every row from 0 down to the last above height, left the edge further left.
// setup(edge, a, b, row) starts each edge as EdgeStepper::Setup does.
template <class Span, class Setup>
inline void SweepPolygon(const MeshVertex* vertices, int32_t count, const VertexBounds& bounds, int32_t height,
                         Span span, Setup setup)
{
    int32_t row = RowOf(bounds.minY - 0.5f) + 1;
    EdgeStepper left{}, right{};
    left.endRow = right.endRow = INT32_MIN;
    int32_t leftVertex = bounds.top, rightVertex = bounds.top;
    int32_t remaining = count;
    for (;;) {
        while (left.endRow <= row && remaining > 0) {
            const int32_t next = leftVertex == 0 ? count - 1 : leftVertex - 1;
            setup(left, vertices[leftVertex], vertices[next], row);
            leftVertex = next;
            --remaining;
        }
        while (right.endRow <= row && remaining > 0) {
            const int32_t next = rightVertex == count - 1 ? 0 : rightVertex + 1;
            setup(right, vertices[rightVertex], vertices[next], row);
            rightVertex = next;
            --remaining;
        }
        for (; row < left.endRow && row < right.endRow; ++row) {
            if (row >= height)
                return;
            if (row >= 0) {
                if (right.x < left.x)
                    span(right, left, row);
                else
                    span(left, right, row);
            }
            left.Step();
            right.Step();
        }
        if (row >= height || remaining == 0)
            return;
    }
}

} // namespace polygonsteps
