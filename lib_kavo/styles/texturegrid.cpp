// TextureGrid: grid points bent by the bones, projected, and drawn as textured triangles.
//
// Design note: the grid lives in the layer's coordinates and is projected through the context,
// which already holds the layer's placement, so the texture moves with the layer. Where a parent
// bone layer bends the layer's points, each grid point is bent the same way while its texture
// coordinates stay those of the unbent point, so the texture bends with the shape. Points are
// worked out once per grid row rather than once per cell corner, since the bones are the costly
// part; the parameters step by adding the step, so neighbouring cells share corners exactly.
#include "lib_kavo/styles/texturegrid.h"

#include <utility>
#include <vector>

#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/draw/xgraphics.h"

// One grid point: its place on the raster's target in normalised units and its texture
// coordinates, or not placed when it projects behind the eye.
struct TextureGrid::Point {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    bool placed = false;
};

// Where the raster's target lies on the context's target, and its size in normalised units.
struct TextureGrid::Projection {
    const XGraphics* graphics = nullptr;
    int32_t originX = 0;
    int32_t originY = 0;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
};

namespace {

// The parameter of each grid line: 0, then the step added count times.
std::vector<float> GridSteps(int32_t count)
{
    const float step = 1.0f / static_cast<float>(count);
    std::vector<float> steps(static_cast<size_t>(count) + 1);
    float value = 0.0f;
    for (float& each : steps) {
        each = value;
        value += step;
    }
    return steps;
}

struct ClipVertex {
    float x, y, u, v;
};

// One Sutherland-Hodgman pass: keeps the part of the polygon where sign * (coordinate - edge)
// is not negative, the coordinate being u (axis 0) or v (axis 1).
int32_t ClipPolygon(const ClipVertex* in, int32_t count, ClipVertex* out, int axis, float edge, float sign)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % count];
        const float da = sign * ((axis == 0 ? a.u : a.v) - edge);
        const float db = sign * ((axis == 0 ? b.u : b.v) - edge);
        if (da >= 0.0f)
            out[kept++] = a;
        if ((da < 0.0f) != (db < 0.0f)) {
            const float k = da / (da - db);
            out[kept++] = {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.u + (b.u - a.u) * k, a.v + (b.v - a.v) * k};
        }
    }
    return kept;
}

} // namespace

void TextureGrid::Cover(const QV_BoundingBox& bounds, float growth)
{
    const float cx = (bounds.fMin.x + bounds.fMax.x) * 0.5f;
    const float cy = (bounds.fMin.y + bounds.fMax.y) * 0.5f;
    width = (bounds.fMax.x - bounds.fMin.x) * growth;
    height = (bounds.fMax.y - bounds.fMin.y) * growth;
    left = cx - width * 0.5f;
    top = cy + height * 0.5f;
}

void TextureGrid::FollowBones(KavoLayer* layer, KavoDoc* document)
{
    fSkeleton = nullptr;
    if (!layer || !document)
        return;
    KavoLayer* parent = layer->Parent();
    if (!parent || (parent->LayerType() != LT_BONE && parent->LayerType() != LT_SWITCH))
        return;
    if (layer->LayerParentBone() != -1)
        return;
    if (document->fCurFrame == 0 && !document->BoneToolActive())
        return;
    fSkeleton = &static_cast<BoneLayer*>(parent)->fSkeleton;
    layer->GetLayerTransform(document->fCurFrame, fLayerMatrix, document);
    fInverseLayerMatrix = fLayerMatrix;
    fInverseLayerMatrix.Invert();
}

void TextureGrid::MakePoint(const Projection& projection, float s, float t, Point& point) const
{
    QV_Vector2 world(left + s * width, top - t * height);
    if (fSkeleton) {
        fLayerMatrix.Transform(world);
        fSkeleton->FlexiTransformPoint(world);
        fInverseLayerMatrix.Transform(world);
    }
    QV_Point pixel;
    point.placed = projection.graphics->WorldToScreen(world, pixel);
    point.x = (static_cast<float>(pixel.x - projection.originX) - projection.halfWidth) / projection.halfHeight;
    point.y = (projection.halfHeight - static_cast<float>(pixel.y - projection.originY)) / projection.halfHeight;
    point.u = mapping.uOrigin + mapping.uPerS * s + mapping.uPerT * t;
    point.v = mapping.vOrigin + mapping.vPerS * s + mapping.vPerT * t;
}

void TextureGrid::DrawTriangle(QV_Raster& raster, const Point& a, const Point& b, const Point& c) const
{
    ClipVertex polygon[QV_RasterPolygon::kMaxVertices] = {{a.x, a.y, a.u, a.v}, {b.x, b.y, b.u, b.v},
                                                          {c.x, c.y, c.u, c.v}};
    int32_t count = 3;
    if (clipToTexture) {
        // Each pass adds at most one corner: 3 + 4 stays within the raster's polygon.
        ClipVertex other[QV_RasterPolygon::kMaxVertices];
        count = ClipPolygon(polygon, count, other, 0, 0.0f, 1.0f);
        count = ClipPolygon(other, count, polygon, 0, 1.0f, -1.0f);
        count = ClipPolygon(polygon, count, other, 1, 0.0f, 1.0f);
        count = ClipPolygon(other, count, polygon, 1, 1.0f, -1.0f);
        if (count < 3)
            return;
    }
    QV_RasterPolygon drawn;
    drawn.mode = polygonMode;
    drawn.count = count;
    for (int32_t i = 0; i < count; ++i) {
        QV_RasterVertex& vertex = drawn.vertices[i];
        vertex.x = polygon[i].x;
        vertex.y = polygon[i].y;
        vertex.u = polygon[i].u;
        vertex.v = polygon[i].v;
        vertex.r = vertex.g = vertex.b = vertex.a = 1.0f;
    }
    raster.DrawPolygonFiltered(drawn);
}

// Each cell is (c00, c11, c10), drawn once those three are placed, then (c00, c11, c01).
void TextureGrid::Draw(const XGraphics& graphics, QV_Raster& raster, int32_t originX, int32_t originY) const
{
    if (columns < 1 || rows < 1)
        return;
    const QV_PixelBuffer& target = raster.Target();
    Projection projection;
    projection.graphics = &graphics;
    projection.originX = originX;
    projection.originY = originY;
    projection.halfWidth = static_cast<float>(target.width) * 0.5f;
    projection.halfHeight = static_cast<float>(target.height) * 0.5f;
    if (!(projection.halfHeight > 0.0f))
        return;

    const std::vector<float> across = GridSteps(columns);
    const std::vector<float> down = GridSteps(rows);
    std::vector<Point> upper(across.size()), lower(across.size());
    for (size_t i = 0; i < across.size(); ++i)
        MakePoint(projection, across[i], 0.0f, upper[i]);
    for (int32_t j = 0; j < rows; ++j) {
        for (size_t i = 0; i < across.size(); ++i)
            MakePoint(projection, across[i], down[j + 1], lower[i]);
        for (int32_t i = 0; i < columns; ++i) {
            const Point& c00 = upper[i];
            const Point& c10 = upper[i + 1];
            const Point& c11 = lower[i + 1];
            const Point& c01 = lower[i];
            if (!c00.placed || !c11.placed || !c10.placed)
                continue;
            DrawTriangle(raster, c00, c11, c10);
            if (c01.placed)
                DrawTriangle(raster, c00, c11, c01);
        }
        std::swap(upper, lower);
    }
}
