// A parameter record of a shader building block; what its fields mean is the host's
// building-block format's.
#pragma once

#include "platform/brevik/bstring.h"

#include <cstdint>

struct VTShaderImplementationParam {
    bool fFlag1 = false;
    bool fFlag2 = false;
    BString fText1;
    BString fText2;
    BString fText3;
    uint32_t fWord = 0;
};
