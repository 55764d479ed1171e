// K_Edge3D: one edge of a 3D model, derived from its faces.
#pragma once

#include <cstdint>

// The two faces that share the edge; the second is -1 while only one face uses it.
struct K_Edge3D {
    int32_t lowPoint = -1;
    int32_t highPoint = -1;
    int32_t firstFace = -1;
    int32_t secondFace = -1;
};
