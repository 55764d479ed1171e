// Float pixel coordinates to integers: rounding half away from zero and truncation, made safe.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Far-away points stick to the ends of the int32 range and NaN gives 0, so broken or huge
// geometry never makes the conversion undefined.
inline int32_t ClampToInt32(double value)
{
    if (!(value == value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

inline int32_t RoundCoordinate(double value)
{
    return ClampToInt32(std::round(value));
}

inline int32_t TruncateCoordinate(double value)
{
    return ClampToInt32(std::trunc(value));
}

inline int32_t FloorCoordinate(double value)
{
    return ClampToInt32(std::floor(value));
}
