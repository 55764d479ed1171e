// TextureGrid: lays a texture into a shape through a grid of textured triangles that follows the layer's bones.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/graphics/forward.h"
#include "framework/graphics/raster/qv_raster.h"
#include "lib_kavo/forward.h"

// The grid spans a rectangle of the layer's coordinates, (left, top) down to (left + width,
// top - height), in columns x rows cells of equal parameter steps; the grid parameter (s, t)
// runs from (0, 0) at the top left to (1, 1). Each cell is two triangles sharing the diagonal
// from its top-left to its bottom-right corner.
class TextureGrid {
public:
    // The texture coordinates of a grid point are affine in its parameters, so a whole render
    // shares one mapping: u = uOrigin + uPerS * s + uPerT * t, and v likewise.
    struct Mapping {
        float uOrigin = 0.0f;
        float uPerS = 1.0f;
        float uPerT = 0.0f;
        float vOrigin = 0.0f;
        float vPerS = 0.0f;
        float vPerT = 1.0f;
    };

    // Spans bounds grown about their centre by the factor growth.
    void Cover(const QV_BoundingBox& bounds, float growth);

    // The parent bone layer's skeleton when it bends the layer's points, and the layer's
    // transform at the document's frame to bend through. Nothing for a layer bound to a single
    // bone of its parent, and at frame 0 (the rest pose) only while a bone tool is active.
    void FollowBones(KavoLayer* layer, KavoDoc* document);

    // Projects every grid point with the context's current matrix and draws the cells into the
    // raster, whose target lies at (originX, originY) of the context's target. A cell is left
    // out from the first corner that falls behind the eye. With clipToTexture each triangle is
    // cut to the texture's square (u and v within 0 .. 1), so a texture that does not repeat
    // shows once instead of smearing its edge texels over the rest of the grid.
    void Draw(const XGraphics& graphics, QV_Raster& raster, int32_t originX, int32_t originY) const;

    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    int32_t columns = 40;
    int32_t rows = 40;
    Mapping mapping;
    // The raster's fill mode of every triangle: nearest texels or filtered sampling.
    uint8_t polygonMode = RASTER_TEXTURE_SMOOTH_BLEND;
    bool clipToTexture = false;

private:
    struct Point;
    struct Projection;
    void MakePoint(const Projection& projection, float s, float t, Point& point) const;
    void DrawTriangle(QV_Raster& raster, const Point& a, const Point& b, const Point& c) const;

    // Not owned; set by FollowBones.
    K_Skeleton* fSkeleton = nullptr;
    QV_Matrix fLayerMatrix;
    QV_Matrix fInverseLayerMatrix;
};
