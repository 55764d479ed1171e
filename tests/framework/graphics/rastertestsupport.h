// Polygons for the rasteriser tests, built from pixel positions on a target of a given size.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/graphics/raster/qv_raster.h"

namespace test {

// A white, fully lit vertex at pixel (px, py) of a width x height target, with depth z and
// weight w in clip space (x, y and z multiplied by w, so dividing by w gives the pixel back).
inline QV_RasterVertex VertexAt(float px, float py, int32_t width, int32_t height, float z = 0.0f, float w = 1.0f)
{
    const float halfWidth = width * 0.5f, halfHeight = height * 0.5f;
    QV_RasterVertex vertex{};
    vertex.x = (px - halfWidth) / halfHeight * w;
    vertex.y = (halfHeight - py) / halfHeight * w;
    vertex.z = z * w;
    vertex.w = w;
    vertex.shade = 1.0f;
    vertex.r = vertex.g = vertex.b = vertex.a = 1.0f;
    return vertex;
}

inline QV_RasterPolygon MakePolygon(uint8_t mode, const std::vector<QV_RasterVertex>& vertices)
{
    QV_RasterPolygon polygon;
    polygon.mode = mode;
    polygon.count = static_cast<int32_t>(vertices.size());
    for (size_t i = 0; i < vertices.size() && i < QV_RasterPolygon::kMaxVertices; ++i)
        polygon.vertices[i] = vertices[i];
    return polygon;
}

} // namespace test
