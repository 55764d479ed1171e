// A figure's actor group. 3D layers hold no figures, so every group answers with fixed values.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "lib_kavo/forward.h"

struct GorveActorGroup {
    int32_t CountParameters() const { return 0; }
    const char* ParameterName(int32_t) const { return ""; }
    float ParameterMinVal(int32_t) const { return -1.0f; }
    float ParameterMaxVal(int32_t) const { return 1.0f; }
    AnimVal* Parameter(int32_t, bool) const { return nullptr; }
    int32_t PrimaryParameterID() const { return -1; }

    QV_String fFigureName;
    QV_String fInternalName;
    QV_String fExternalName;
    int32_t fSelectedParameter = 0;
};
