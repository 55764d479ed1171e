// PhysicsPolygonDef: boxes as polygons.
#include "platform/physics/physicsdefs.h"

#include <cmath>

namespace Platform {

// Writes a box as four corners, counter-clockwise for positive half-sizes; the second form turns
// them about the origin before shifting them to the centre.
void PhysicsPolygonDef::SetAsBox(float hx, float hy)
{
    vertexCount = 4;
    vertices[0] = {-hx, -hy};
    vertices[1] = {hx, -hy};
    vertices[2] = {hx, hy};
    vertices[3] = {-hx, hy};
}

void PhysicsPolygonDef::SetAsBox(float hx, float hy, PhysicsVec2 center, float angle)
{
    SetAsBox(hx, hy);
    float c = std::cos(angle);
    float s = std::sin(angle);
    for (int32_t i = 0; i < vertexCount; ++i) {
        PhysicsVec2 v = vertices[i];
        // A quarter turn with centre (5, 0) takes corner (2, 1) to (4, 2).
        vertices[i] = {center.x + c * v.x - s * v.y, center.y + s * v.x + c * v.y};
    }
}

} // namespace Platform
