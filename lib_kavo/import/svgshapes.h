// The SVG drawing elements: rect, circle, ellipse, line, polyline and polygon, and what every
// element reader shares (the mapping into the mesh, the contour's end, the element's shape).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/rgb_color.h"
#include "lib_kavo/import/svgstyle.h"

struct ShapeBuildOptions;
struct SvgGraphicState;
struct SvgMatrix;

// The shape an element asks for over the curves it drew.
struct SvgShapeRequest {
    int32_t firstCurve;
    int32_t lastCurve;
    bool fillOn;
    bool outlineOn;
    rgb_color fillColor;
    rgb_color lineColor;
    float lineWidthPixels;
};

// What the readers draw into. The shapes are made once every element is drawn: a mesh walks its
// shapes on every point it adds or deletes, so shapes made element by element would make the
// import slow down with every shape already made. Curves of earlier elements keep their indices
// while later ones are drawn, so the requests stay valid.
struct SvgDrawing {
    ShapeBuildOptions* options;
    std::vector<SvgShapeRequest> shapes;
};

// The mesh point of an SVG point: through the matrix, y turned upward.
QV_Vector2 SvgMapPoint(const SvgMatrix& matrix, float x, float y);
// Maps every point from firstPoint on, at the options' frame, in place.
void SvgMapPointsFrom(ShapeBuildOptions* options, const SvgMatrix& matrix, int32_t firstPoint);
// Ends the open contour: open without fill; with fill closed, the closing segment (when the
// close had to add one) switched off so the outline shows no edge the file does not draw.
int32_t SvgFinishContour(ShapeBuildOptions* options, bool fillOn);
// Asks for the element's shape over the curves from firstCurve on, in the state's colours.
void SvgRequestShape(SvgDrawing& drawing, const SvgGraphicState& state, int32_t firstCurve, bool fillOn);
// Makes the requested shapes in order.
void SvgMakeShapes(SvgDrawing& drawing);

// The readers, each within the element's own pushed state: its style attributes are applied to
// the state, the rest read as geometry.
void SvgReadRect(SvgDrawing& drawing, SvgGraphicState& state, const SvgAttributeList& attributes);
void SvgReadCircle(SvgDrawing& drawing, SvgGraphicState& state, const SvgAttributeList& attributes);
void SvgReadEllipse(SvgDrawing& drawing, SvgGraphicState& state, const SvgAttributeList& attributes);
void SvgReadLine(SvgDrawing& drawing, SvgGraphicState& state, const SvgAttributeList& attributes);
// polygon closes its outline; polyline leaves it open.
void SvgReadPoints(SvgDrawing& drawing, SvgGraphicState& state, const SvgAttributeList& attributes, bool polygon);
