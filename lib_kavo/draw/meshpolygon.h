// The polygon record that textured dabs and image quads hand to the textured polygon filler.
#pragma once

#include <cstdint>

#include "framework/graphics/raster/qv_raster.h"

// The framework's raster polygon under the drawing context's names: a mode byte, a count and
// eight vertices of eleven floats. The filler reads x (slot 0), u (2), v (3) and y (5) of each
// vertex; callers clear the other slots. x and y are view units or world coordinates.
typedef QV_RasterVertex MeshVertex;
typedef QV_RasterPolygon MeshPolygon;

// Fill kinds of MeshPolygon::mode; every other value draws nothing.
enum {
    MP_TEXTURE_COPY = 12,  // texels copied where solid
    MP_TEXTURE_BLEND = 14  // texels blended by their alpha
};
