// The vertices a crease edge's polygon corners use once the vertices along the crease are split.
#pragma once

#include "vantor/vantor_export.h"

#include <cstdint>

class VTEdge;

class VANTOR_EXPORT VTCreaseVertexData {
public:
    VTCreaseVertexData() = default;
    // The edge's own vertices on both sides; -1 on the side an open edge lacks.
    explicit VTCreaseVertexData(const VTEdge* edge);

    int32_t fP1V1 = -1;
    int32_t fP1V2 = -1;
    int32_t fP2V1 = -1;
    int32_t fP2V2 = -1;
};
