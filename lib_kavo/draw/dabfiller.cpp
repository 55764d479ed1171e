// The dab filler: the textured polygon filler's walk over one quad, and its blended spans.
#include "lib_kavo/draw/dabfiller.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

using namespace polygonsteps;

// Spans up to this long blend texel by texel; longer ones go through the span kernel.
constexpr int32_t kShortSpan = 4;
// A dab's rows handed to the span kernel at once.
constexpr int32_t kWaitingSpans = 32;

// Whether every row starts one stride after the last and every texel's offset fits in 31 bits.
bool EvenRows(const QV_PixelBuffer& texture, uint8_t* const* rows, int32_t& stride)
{
    const int64_t step = texture.height > 1 ? rows[1] - rows[0] : static_cast<int64_t>(texture.width) * 4;
    const int64_t reach = (std::abs(step) + 4) * (static_cast<int64_t>(texture.height) + texture.width);
    if (reach > INT32_MAX)
        return false;
    for (int32_t i = 1; i < texture.height; ++i) {
        if (rows[i] - rows[i - 1] != step)
            return false;
    }
    stride = static_cast<int32_t>(step);
    return true;
}

// EdgeStepper::Setup for an edge of a dab. An edge that ends above the row is passed over
// before any of its rows is drawn, so only its end is set; most edges of a dab a pixel or two
// across pass between two pixel centres.
void SetupEdge(EdgeStepper& edge, const MeshVertex& a, const MeshVertex& b, int32_t row)
{
    edge.endRow = RowOf(b.y + 0.5f);
    if (edge.endRow > row)
        edge.Setup(a, b, row);
}

// The row's pixels between the edges, cut to the target. A few are blended at once (false);
// more are described in span for the span kernel (true).
bool Span(const DabShape& shape, const EdgeStepper& left, const EdgeStepper& right, int32_t row, DabSpan& span)
{
    const int32_t width = shape.target.width;
    const int64_t first = ((static_cast<int64_t>(left.x) - kFixedHalf) >> 16) + 1;
    const int64_t last = (static_cast<int64_t>(right.x) - kFixedHalf) >> 16;
    if (first > last || first >= width || last < 0)
        return false;
    // Both ends lie in 0 .. max, and the pixels between the edges in 0 .. 65535.
    const int32_t leftU = std::clamp(left.u, 0, shape.maxU), rightU = std::clamp(right.u, 0, shape.maxU);
    const int32_t leftV = std::clamp(left.v, 0, shape.maxV), rightV = std::clamp(right.v, 0, shape.maxV);
    const int32_t pixels = static_cast<int32_t>(last - first);
    const int32_t du = pixels ? (rightU - leftU) / pixels : 0;
    const int32_t dv = pixels ? (rightV - leftV) / pixels : 0;
    const int64_t skipped = first < 0 ? -first : 0;
    const int32_t firstPixel = static_cast<int32_t>(first + skipped);
    const int32_t lastPixel = static_cast<int32_t>(std::min<int64_t>(last, width - 1));
    // The coordinates run in unsigned words, as the filler's: a last step may pass the texture
    // without being read.
    uint8_t* pixel = shape.target.PixelAt(firstPixel, row);
    const int32_t count = lastPixel - firstPixel + 1;
    const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(leftU + static_cast<int64_t>(du) * skipped));
    const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(leftV + static_cast<int64_t>(dv) * skipped));
    span = {pixel, count, u, v, static_cast<uint32_t>(du), static_cast<uint32_t>(dv)};
    if (count > kShortSpan)
        return true;
    BlendDabSpanScalar(shape.texels, span);
    return false;
}

void FillDabScalar(const DabShape& shape, const float x[4], const float y[4])
{
    const QV_PixelBuffer& target = shape.target;
    // Only x, y, u and v are read.
    MeshVertex vertices[4];
    VertexBounds bounds;
    for (int32_t i = 0; i < 4; ++i) {
        MeshVertex& vertex = vertices[i];
        vertex.x = shape.centerX + x[i] * shape.centerY;
        vertex.y = shape.centerY - y[i] * shape.centerY;
        vertex.u = shape.u[i];
        vertex.v = shape.v[i];
        if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y))
            return;
        bounds.Include(vertex, i);
    }
    if (bounds.Misses(target.width, target.height))
        return;
    // Longer rows wait for one call of the span kernel; the rows of a dab never share a pixel.
    DabSpan waiting[kWaitingSpans];
    int32_t count = 0;
    SweepPolygon(
        vertices, 4, bounds, target.height,
        [&shape, &waiting, &count](const EdgeStepper& left, const EdgeStepper& right, int32_t row) {
            if (!Span(shape, left, right, row, waiting[count]))
                return;
            if (++count == kWaitingSpans) {
                BlendDabSpansScalar(shape.texels, waiting, count);
                count = 0;
            }
        },
        SetupEdge);
    if (count > 0)
        BlendDabSpansScalar(shape.texels, waiting, count);
}

} // namespace

constexpr float DabFiller::kCornerU[4];
constexpr float DabFiller::kCornerV[4];
constexpr int32_t DabFiller::kKeptDabs;

DabFiller::DabFiller(const TexturedFillState& state, const DabSpanKernels& kernels)
    : fState(state), fKernels(kernels), fDirect(false), fShape{}, fKeptCount(0)
{
    const QV_PixelBuffer& target = state.target;
    const QV_PixelBuffer& texture = state.texture;
    fDirect = target.pixels && target.width > 0 && target.height > 0 && target.bytesPerPixel == 4 && texture.pixels &&
              state.textureRows && texture.width > 0 && texture.height > 0 && texture.bytesPerPixel == 4 &&
              state.fillMode == 1 && !state.bilinear;
    if (!fDirect)
        return;
    fShape.target = target;
    fShape.texels.rows = state.textureRows;
    fShape.texels.first = state.textureRows[0];
    fShape.texels.evenRows = EvenRows(texture, state.textureRows, fShape.texels.stride);
    fShape.centerX = state.centerX;
    fShape.centerY = state.centerY;
    const float textureWidth = static_cast<float>(texture.width);
    const float textureHeight = static_cast<float>(texture.height);
    for (int32_t i = 0; i < 4; ++i) {
        fShape.u[i] = std::clamp(kCornerU[i] * textureWidth, 0.0f, textureWidth - 1.0f);
        fShape.v[i] = std::clamp(kCornerV[i] * textureHeight, 0.0f, textureHeight - 1.0f);
    }
    fShape.maxU =
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(texture.width - 1) * kFixedOne, INT32_MAX));
    fShape.maxV =
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(texture.height - 1) * kFixedOne, INT32_MAX));
}

MeshPolygon DabFiller::Polygon(const float x[4], const float y[4])
{
    MeshPolygon dab;
    dab.mode = MP_TEXTURE_BLEND;
    dab.count = 4;
    for (int32_t i = 0; i < 4; ++i) {
        dab.vertices[i].x = x[i];
        dab.vertices[i].y = y[i];
        dab.vertices[i].u = kCornerU[i];
        dab.vertices[i].v = kCornerV[i];
    }
    return dab;
}

DabFiller::~DabFiller() { Flush(); }

void DabFiller::Fill(const float x[4], const float y[4])
{
    Add(x, y);
    Flush();
}

void DabFiller::Add(const float x[4], const float y[4])
{
    if (!fDirect) {
        MeshPolygon dab = Polygon(x, y);
        TexturedPolygonFiller(fState).Fill(dab);
        return;
    }
    DabCorners& dab = fKept[fKeptCount];
    for (int32_t i = 0; i < 4; ++i) {
        dab.x[i] = x[i];
        dab.y[i] = y[i];
    }
    if (++fKeptCount == kKeptDabs)
        Flush();
}

void DabFiller::Flush()
{
    if (fKeptCount > 0)
        fKernels.fillDabs(fShape, fKept, fKeptCount);
    fKeptCount = 0;
}

void FillDabsScalar(const DabShape& shape, const DabCorners* dabs, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        FillDabScalar(shape, dabs[i].x, dabs[i].y);
}
