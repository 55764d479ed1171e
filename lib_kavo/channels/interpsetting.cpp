// The default interpolation setting and the rounding of float parameters to whole numbers.
#include "lib_kavo/channels/interpsetting.h"

#include <cmath>

#include "lib_kavo/kavoglobals.h"

InterpSetting DefaultInterpSetting()
{
    return InterpSetting{KavoGlobals::DefaultInterp, 0.1f, 0.5f};
}

int32_t RoundParameter(float value)
{
    if (std::isnan(value))
        return 0;
    double rounded = value > 0 ? static_cast<double>(value) + 0.5 : static_cast<double>(value) - 0.5;
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(rounded);
}
