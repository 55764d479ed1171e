// SVG path data: M L H V C S Q T A Z, repeated and relative, into the shape builder.
#pragma once

#include <string_view>

#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/import/svgshapes.h"

// Applies the element's style attributes to the state first (attribute order means nothing in
// XML), then draws its d, makes its shape and maps its points through the state.
void SvgReadPath(SvgDrawing& drawing, SvgGraphicState& state, const SvgAttributeList& attributes);

// The builder steps of the segment types, from the current point p.
void SvgCubicTo(ShapeBuildOptions* options, const QV_Vector2& p, const QV_Vector2& c1, const QV_Vector2& c2,
                const QV_Vector2& e);
void SvgQuadTo(ShapeBuildOptions* options, const QV_Vector2& q1, const QV_Vector2& e);
// angle in degrees; large and sweep are the arc's flags.
void SvgArcTo(ShapeBuildOptions* options, const QV_Vector2& p, float rx, float ry, float angle, bool large,
              bool sweep, const QV_Vector2& e);
