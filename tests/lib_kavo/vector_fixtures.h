// Shared by the vector layer tests: shapes built from straight or curved closed curves.
#pragma once

#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <initializer_list>

namespace test {

// A shape over every segment of the curve, in the order given (all segments when empty).
inline K_Shape* ShapeOver(K_Mesh& mesh, K_Curve* curve, bool fill, std::initializer_list<int32_t> segments = {})
{
    K_Shape* shape = new K_Shape;
    int32_t index = mesh.GetCurveID(curve);
    if (segments.size() == 0) {
        for (int32_t s = 0; s < curve->GetNumSegments(); ++s)
            shape->AppendEdge(index, s, 0);
    } else {
        for (int32_t s : segments)
            shape->AppendEdge(index, s, 0);
    }
    shape->fHasFill = fill;
    shape->fHasOutline = true;
    mesh.AddShape(shape);
    return shape;
}

// A closed square of sharp corners, counter-clockwise from its lower left corner.
inline K_Curve* Square(K_Mesh& mesh, float x, float y, float side)
{
    return MakeCurve(mesh, {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, true, K_Curve::PEAKED);
}

} // namespace test
